// The cursor and the selected range on one sheet: a plain value that the
// control drives from keys and mouse, and tests drive directly. The cursor is
// one corner of the selection, the anchor the other.
#pragma once

#include "CellPainter.h"
#include "SheetDocument.h"

namespace zksheet::view {

class Selection
{
public:
    int col() const { return col_; }
    int row() const { return row_; }

    // The rectangle between anchor and cursor, grown over the merges it cuts.
    render::CellRange range(const Sheet& sheet) const;

    // The operations below do nothing and answer false on a sheet without
    // cells; otherwise they keep cursor and anchor inside the sheet.

    // Cursor to a cell; with `extend` the anchor stays, else it follows.
    bool place(const Sheet& sheet, int col, int row, bool extend);
    // The cursor by dc columns and dr rows: a merged block counts as one cell
    // and hidden columns and rows are stepped over.
    bool move(const Sheet& sheet, int dc, int dr, bool extend);
    // Cursor to the range's first cell, anchor to its last.
    bool select(const Sheet& sheet, const render::CellRange& range);
    bool selectAll(const Sheet& sheet);

    // A press on a column label selects the whole column (from the anchor's
    // column with `extend`); dragging moves the far column.
    bool pressColumn(const Sheet& sheet, int col, bool extend);
    void dragColumn(int col) { col_ = col; }
    // Likewise for row labels.
    bool pressRow(const Sheet& sheet, int row, bool extend);
    void dragRow(int row) { row_ = row; }

private:
    int col_ = 0, row_ = 0;             // cursor
    int anchorCol_ = 0, anchorRow_ = 0; // other corner
};

} // namespace zksheet::view
