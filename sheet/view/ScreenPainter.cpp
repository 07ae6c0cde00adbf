#include "ScreenPainter.h"

#include <QPainter>
#include <QPen>

namespace zksheet::view {

namespace {

void paintMarks(QPainter& p, const ScreenGeometry& g, const ScreenMarks& marks)
{
    const CellRange& sel = marks.selection;
    p.save();
    p.setClipRect(g.area);
    const QRectF sr = g.cellRect(sel.c0, sel.r0, sel.c1, sel.r1);
    if (sel.c0 != sel.c1 || sel.r0 != sel.r1)
        p.fillRect(sr, QColor(0x1a, 0x73, 0xe8, 40));
    QPen pen(QColor(0x1a, 0x73, 0xe8));
    pen.setWidth(2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPoint cur = marks.cursor;
    const Merge* m = g.sheet.mergeAt(cur.x(), cur.y());
    const QRectF cr = m ? g.cellRect(m->col, m->row, m->col + m->cols - 1, m->row + m->rows - 1)
                        : g.cellRect(cur.x(), cur.y(), cur.x(), cur.y());
    p.drawRect(sr.adjusted(1, 1, -1, -1));
    if (cr != sr)
        p.drawRect(cr.adjusted(1, 1, -1, -1));
    if (marks.fillHandle)
        p.fillRect(QRectF(sr.right() - kFillHandle / 2.0, sr.bottom() - kFillHandle / 2.0,
                          kFillHandle, kFillHandle),
                   pen.color());
    p.restore();
}

} // namespace

void paintScreen(QPainter& p, const QRect& viewport, const Document& doc, const ScreenGeometry& g,
                 const ScreenMarks& marks)
{
    const Sheet& sh = g.sheet;
    const QRect& area = g.area;
    const int sx = g.scrollX, sy = g.scrollY;
    const double zoom = g.zoom;
    p.fillRect(viewport, QColor(0xe6, 0xe6, 0xe6));
    if (sh.cols <= 0 || sh.rows <= 0)
        return;

    const CellRange visible{sh.colAtX(sx / zoom), sh.rowAtY(sy / zoom),
                            sh.colAtX((sx + area.width()) / zoom),
                            sh.rowAtY((sy + area.height()) / zoom)};
    const QRectF sheetRect = g.cellRect(0, 0, sh.cols - 1, sh.rows - 1).intersected(area);
    p.fillRect(sheetRect, Qt::white);

    p.save();
    p.setClipRect(area);
    p.translate(g.side - sx, g.top - sy);
    p.scale(zoom, zoom);
    PaintOptions opt;
    opt.grid = sh.showGrid;
    paintCells(p, doc, sh, visible, opt);
    p.restore();

    if (marks.shown)
        paintMarks(p, g, marks);

    const CellRange& sel = marks.selection;
    LabelColours colours;
    if (g.top > 0) {
        p.save();
        p.setClipRect(QRect(g.side, 0, area.width(), g.top));
        p.translate(g.side - sx, 0);
        p.scale(zoom, zoom);
        paintColumnLabels(p, sh, visible.c0, visible.c1, 0, kColumnLabelHeight, colours,
                          marks.shown ? sel.c0 : -1, marks.shown ? sel.c1 : -2);
        p.restore();
    }
    if (g.side > 0) {
        p.save();
        p.setClipRect(QRect(0, g.top, g.side, area.height()));
        p.translate(0, g.top - sy);
        p.scale(zoom, zoom);
        paintRowLabels(p, sh, visible.r0, visible.r1, 0, rowLabelWidth(sh.rows), colours,
                       marks.shown ? sel.r0 : -1, marks.shown ? sel.r1 : -2);
        p.restore();
    }
    if (g.top > 0 && g.side > 0)
        p.fillRect(QRect(0, 0, g.side, g.top), colours.background);
}

} // namespace zksheet::view
