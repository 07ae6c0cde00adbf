/*
 * Converts between cells and viewport pixels by one formula, sheet position × zoom + label size −
 * scroll, in which frozen rows leave out the vertical scroll. The two pane methods return copies
 * that painting can treat as plain sheets.
 */
#include "ScreenGeometry.h"

namespace zksheet::view {

QRectF ScreenGeometry::cellRect(int c0, int r0, int c1, int r1) const
{
    const double ox = side - scrollX;
    const auto rowEdge = [&](int edge, bool frozen) {
        return sheet.rowY(edge) * zoom + top - (frozen ? 0 : scrollY);
    };
    const double x0 = sheet.colX(c0) * zoom + ox, x1 = sheet.colX(c1 + 1) * zoom + ox;
    // Row r1 itself decides whether its bottom edge scrolls: with 2 frozen rows, edge 2 stays put
    // for r1 = 1 although row 2 below it scrolls.
    const double y0 = rowEdge(r0, r0 < frozenRows), y1 = rowEdge(r1 + 1, r1 < frozenRows);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

bool ScreenGeometry::cellAt(QPoint pos, int* col, int* row) const
{
    if (sheet.cols <= 0 || sheet.rows <= 0)
        return false;
    const bool frozen = frozenRows > 0 && pos.y() < top + frozenHeight;
    *col = sheet.colAtX((pos.x() - side + scrollX) / zoom);
    *row = sheet.rowAtY((pos.y() - top + (frozen ? 0 : scrollY)) / zoom);
    return true;
}

ScreenGeometry ScreenGeometry::frozenPane() const
{
    ScreenGeometry pane = *this;
    pane.scrollY = 0;
    pane.frozenRows = 0;
    pane.frozenHeight = 0;
    pane.area.setHeight(frozenRows > 0 ? frozenHeight : 0);
    return pane;
}

ScreenGeometry ScreenGeometry::scrollingPane() const
{
    ScreenGeometry pane = *this;
    pane.frozenRows = 0;
    pane.frozenHeight = 0;
    if (frozenRows > 0)
        pane.area.setTop(area.top() + frozenHeight);
    return pane;
}

} // namespace zksheet::view
