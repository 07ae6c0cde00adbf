// The text that copying a range of cells puts on the clipboard.
#pragma once

#include "CellPainter.h"
#include "SheetDocument.h"

#include <QString>

namespace zksheet::view {

// Rows joined by newlines, cells by tabs, each cell as it shows (see
// displayText()). A field holding a tab, line break or quote is quoted, with
// quotes doubled. A merged block gives its text once, at its first cell.
// Trailing empty rows and columns are left off; an empty range gives "".
QString clipboardText(const Sheet& sheet, const render::CellRange& range);

} // namespace zksheet::view
