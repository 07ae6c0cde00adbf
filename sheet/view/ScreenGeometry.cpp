#include "ScreenGeometry.h"

namespace zksheet::view {

QRectF ScreenGeometry::cellRect(int c0, int r0, int c1, int r1) const
{
    const double ox = side - scrollX;
    const double oy = top - scrollY;
    const double x0 = sheet.colX(c0) * zoom + ox, x1 = sheet.colX(c1 + 1) * zoom + ox;
    const double y0 = sheet.rowY(r0) * zoom + oy, y1 = sheet.rowY(r1 + 1) * zoom + oy;
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

bool ScreenGeometry::cellAt(QPoint pos, int* col, int* row) const
{
    if (sheet.cols <= 0 || sheet.rows <= 0)
        return false;
    *col = sheet.colAtX((pos.x() - side + scrollX) / zoom);
    *row = sheet.rowAtY((pos.y() - top + scrollY) / zoom);
    return true;
}

} // namespace zksheet::view
