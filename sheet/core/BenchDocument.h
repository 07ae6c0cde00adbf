// makeBenchDocument(rows, cols) (declared in SheetDocument.h): a generated
// document for benchmarks and view tests.
#pragma once

#include "SheetDocument.h"
