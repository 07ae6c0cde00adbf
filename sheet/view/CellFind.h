// Finding text in the cells of a document, as the cells show it.
#pragma once

#include "SheetDocument.h"

#include <QString>

#include <optional>

namespace zksheet::view {

struct CellPlace
{
    int sheet = 0;
    int col = 0;
    int row = 0;
    bool operator==(const CellPlace&) const = default;
};

// The first cell after from (before it, going back) in reading order, sheet
// by sheet, row by row, whose shown text contains text, ignoring case; the
// search wraps round the document once and ends at from itself. Text under a
// merged block, or in hidden rows or columns, does not show, so it is not
// found. None for an empty text or when no cell has it. A from before the
// first cell of its sheet (row -1) starts the search at that sheet's top.
std::optional<CellPlace> findText(const Document& doc, const QString& text, CellPlace from,
                                  bool forward);

} // namespace zksheet::view
