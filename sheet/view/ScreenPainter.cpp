/*
 * Paints the viewport from back to front: a grey ground, the scrolling pane, the frozen rows' band
 * with its dividing line, the column labels and last the corner between the labels. Both panes go
 * through the same routine, which works out the visible cells from the scroll position, draws
 * those, and then adds the selection marks and the pane's row labels. Clipping and scaling are
 * undone after each step, so the next one starts again in viewport pixels.
 */
#include "ScreenPainter.h"

#include <QPainter>
#include <QPen>

namespace zksheet::view {

using render::CellRange;
using render::kColumnLabelHeight;
using render::LabelColours;
using render::paintCells;
using render::paintColumnLabels;
using render::PaintOptions;
using render::paintRowLabels;
using render::rowLabelWidth;

namespace {

void paintMarks(QPainter& p, const ScreenGeometry& g, const ScreenMarks& marks)
{
    const CellRange& sel = marks.selection;
    p.save();
    p.setClipRect(g.area);
    const QRectF sr = g.cellRect(sel.c0, sel.r0, sel.c1, sel.r1);
    // A lone unmerged cell gets no tint; a selected merged block spans several cells and does.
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
    // A stroke lies half on each side of its line, so moving the frame in by 1 pixel keeps the
    // 2-pixel pen inside the rectangle.
    p.drawRect(sr.adjusted(1, 1, -1, -1));
    if (cr != sr)
        p.drawRect(cr.adjusted(1, 1, -1, -1));
    if (marks.fillHandle)
        p.fillRect(QRectF(sr.right() - kFillHandle / 2.0, sr.bottom() - kFillHandle / 2.0,
                          kFillHandle, kFillHandle),
                   pen.color());
    p.restore();
}

// One pane of the cells' area: its cells, the marks in it and its row labels.
// g has no frozen rows; its area is the pane.
void paintPane(QPainter& p, const Document& doc, const ScreenGeometry& g, const ScreenMarks& marks)
{
    const Sheet& sh = g.sheet;
    const QRect& area = g.area;
    // The frozen pane has no height when no rows are frozen.
    if (area.isEmpty())
        return;
    const int sx = g.scrollX, sy = g.scrollY;
    const double zoom = g.zoom;
    // The pane's first and last screen lines, in sheet pixels.
    const double y0 = (sy + area.top() - g.top) / zoom;
    const double y1 = (sy + area.top() - g.top + area.height()) / zoom;
    // Rows hidden under the frozen band are skipped, because the pane's own top counts: with
    // scrollY 100, the area starting at 60, labels 20 high and zoom 2, the first line is (100 + 60
    // − 20) / 2 = 70.
    const CellRange visible{sh.colAtX(sx / zoom), sh.rowAtY(y0),
                            sh.colAtX((sx + area.width()) / zoom), sh.rowAtY(y1)};
    const QRectF sheetRect = g.cellRect(0, 0, sh.cols - 1, sh.rows - 1).intersected(area);
    p.fillRect(sheetRect, Qt::white);

    p.save();
    p.setClipRect(area);
    // The translation comes before the scaling so that it counts in screen pixels; the cells are
    // then painted in unscaled sheet coordinates.
    p.translate(g.side - sx, g.top - sy);
    p.scale(zoom, zoom);
    PaintOptions opt;
    opt.grid = sh.showGrid;
    paintCells(p, doc, sh, visible, opt);
    p.restore();

    if (marks.shown)
        paintMarks(p, g, marks);

    if (g.side > 0) {
        const CellRange& sel = marks.selection;
        p.save();
        p.setClipRect(QRect(0, area.top(), g.side, area.height()));
        p.translate(0, g.top - sy);
        p.scale(zoom, zoom);
        // Without marks the highlight runs from -1 to -2, a range that contains no row.
        paintRowLabels(p, sh, visible.r0, visible.r1, 0, rowLabelWidth(sh.rows), LabelColours{},
                       marks.shown ? sel.r0 : -1, marks.shown ? sel.r1 : -2);
        p.restore();
    }
}

} // namespace

void paintScreen(QPainter& p, const QRect& viewport, const Document& doc, const ScreenGeometry& g,
                 const ScreenMarks& marks)
{
    const Sheet& sh = g.sheet;
    const QRect& area = g.area;
    const int sx = g.scrollX;
    const double zoom = g.zoom;
    p.fillRect(viewport, QColor(0xe6, 0xe6, 0xe6));
    if (sh.cols <= 0 || sh.rows <= 0)
        return;

    // The rows below first, then the frozen title rows over their band.
    paintPane(p, doc, g.scrollingPane(), marks);
    const ScreenGeometry frozen = g.frozenPane();
    paintPane(p, doc, frozen, marks);
    if (!frozen.area.isEmpty())
        p.fillRect(QRect(0, frozen.area.bottom(), viewport.width(), 1), QColor(0x8a, 0x99, 0xab));

    const CellRange& sel = marks.selection;
    LabelColours colours;
    if (g.top > 0) {
        p.save();
        // Columns do not freeze, so one strip of labels serves both panes.
        p.setClipRect(QRect(g.side, 0, area.width(), g.top));
        p.translate(g.side - sx, 0);
        p.scale(zoom, zoom);
        paintColumnLabels(p, sh, sh.colAtX(sx / zoom), sh.colAtX((sx + area.width()) / zoom), 0,
                          kColumnLabelHeight, colours, marks.shown ? sel.c0 : -1,
                          marks.shown ? sel.c1 : -2);
        p.restore();
    }
    if (g.top > 0 && g.side > 0)
        p.fillRect(QRect(0, 0, g.side, g.top), colours.background);
}

} // namespace zksheet::view
