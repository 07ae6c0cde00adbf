// A generated document for benchmarks and tests; not part of the document
// core, which never needs it.
#pragma once

#include "SheetDocument.h"

namespace zksheet {

// One sheet of rows × cols cells, mixed texts and numbers, a few styles, some
// merges; the same document for the same sizes.
Document makeBenchDocument(int rows, int cols);

} // namespace zksheet
