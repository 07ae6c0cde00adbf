// JSON form: documentFromJson() / documentToJson() (declared in
// SheetDocument.h); the form is described in docs/sheet-format.md. This
// header holds what the reader and the writer share.
#pragma once

#include "SheetDocument.h"

#include <cstddef>

namespace zksheet::json {

inline constexpr const char* kBorderNames[] = {"none",   "thin",   "medium", "thick",
                                               "dashed", "dotted", "double"};
inline constexpr const char* kHNames[] = {"general", "left", "center", "right"};
inline constexpr const char* kVNames[] = {"top", "center", "bottom"};

} // namespace zksheet::json
