/*
 * Keeps a cursor and an anchor as plain cell positions and works out the selected rectangle from
 * them on demand. Placing and moving end in the same clamping step, which also decides whether the
 * anchor follows. The corners know nothing of merges they cut; the rectangle is widened over those
 * each time it is asked for.
 */
#include "Selection.h"

#include <algorithm>

namespace zksheet::view {

using render::CellRange;

namespace {

bool hasCells(const Sheet& sheet)
{
    return sheet.cols > 0 && sheet.rows > 0;
}

} // namespace

CellRange Selection::range(const Sheet& sheet) const
{
    CellRange r{std::min(anchorCol_, col_), std::min(anchorRow_, row_), std::max(anchorCol_, col_),
                std::max(anchorRow_, row_)};
    // Grow over merges that the rectangle cuts, until stable.
    for (bool grown = true; grown;) {
        grown = false;
        sheet.forEachMergeIn(r.c0, r.r0, r.c1, r.r1, [&](const Merge& m) {
            const CellRange g{std::min(r.c0, m.col), std::min(r.r0, m.row),
                              std::max(r.c1, m.col + m.cols - 1),
                              std::max(r.r1, m.row + m.rows - 1)};
            if (g.c0 != r.c0 || g.r0 != r.r0 || g.c1 != r.c1 || g.r1 != r.r1) {
                r = g;
                // The larger rectangle may touch merges that this pass did not visit, so another
                // pass follows. It ends because the rectangle can only grow.
                grown = true;
            }
        });
    }
    return r;
}

bool Selection::place(const Sheet& sheet, int col, int row, bool extend)
{
    if (!hasCells(sheet))
        return false;
    col_ = std::clamp(col, 0, sheet.cols - 1);
    row_ = std::clamp(row, 0, sheet.rows - 1);
    if (!extend) {
        anchorCol_ = col_;
        anchorRow_ = row_;
    }
    return true;
}

bool Selection::move(const Sheet& sheet, int dc, int dr, bool extend)
{
    if (!hasCells(sheet))
        return false;
    int col = col_, row = row_;
    // Leave a merged block from its far side.
    if (const Merge* m = sheet.mergeAt(col, row)) {
        if (dc > 0)
            col = m->col + m->cols - 1;
        if (dr > 0)
            row = m->row + m->rows - 1;
        if (dc < 0)
            col = m->col;
        if (dr < 0)
            row = m->row;
    }
    // Goes to the wanted index, then on in the same direction past hidden ones: from 3 by 1 with 4
    // and 5 hidden gives 6. If the search ends on a hidden one at the sheet's edge, the position
    // stays at from.
    auto step = [](int from, int delta, int count, auto size) {
        int to = std::clamp(from + delta, 0, count - 1);
        const int dir = delta > 0 ? 1 : -1;
        while (delta != 0 && to > 0 && to < count - 1 && size(to) <= 0)
            to += dir;
        return size(to) > 0 ? to : from;
    };
    if (dc != 0)
        col = step(col, dc, sheet.cols, [&](int c) { return sheet.colWidth(c); });
    if (dr != 0)
        row = step(row, dr, sheet.rows, [&](int r) { return sheet.rowHeight(r); });
    // A plain move settles on the block's first cell; an extending one keeps the cell it reached,
    // and range() takes in the rest of the block.
    if (!extend)
        if (const Merge* m = sheet.mergeAt(col, row)) {
            col = m->col;
            row = m->row;
        }
    return place(sheet, col, row, extend);
}

bool Selection::select(const Sheet& sheet, const CellRange& range)
{
    if (!hasCells(sheet))
        return false;
    anchorCol_ = std::clamp(range.c1, 0, sheet.cols - 1);
    anchorRow_ = std::clamp(range.r1, 0, sheet.rows - 1);
    col_ = std::clamp(range.c0, 0, sheet.cols - 1);
    row_ = std::clamp(range.r0, 0, sheet.rows - 1);
    return true;
}

bool Selection::selectAll(const Sheet& sheet)
{
    // On a sheet without cells this range would end at -1, but select() answers false before using
    // it.
    return select(sheet, CellRange{0, 0, sheet.cols - 1, sheet.rows - 1});
}

bool Selection::pressColumn(const Sheet& sheet, int col, bool extend)
{
    if (!hasCells(sheet))
        return false;
    if (!extend)
        anchorCol_ = col;
    // With the anchor in the last row and the cursor in the first, the full height is selected and
    // a drag has to change just the column.
    anchorRow_ = sheet.rows - 1;
    col_ = col;
    row_ = 0;
    return true;
}

bool Selection::pressRow(const Sheet& sheet, int row, bool extend)
{
    if (!hasCells(sheet))
        return false;
    if (!extend)
        anchorRow_ = row;
    anchorCol_ = sheet.cols - 1;
    col_ = 0;
    row_ = row;
    return true;
}

} // namespace zksheet::view
