// The control's keys, mouse and context menu.
#include "TCell.h"

#include "PageLayout.h"
#include "ScreenPainter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using zksheet::Merge;
using zksheet::Sheet;
using zksheet::render::CellRange;
using zksheet::render::Text;

namespace {

// Turns keys, the wheel, mouse actions and the context menu into cursor moves, selections,
// scrolling, zoom and sheet changes for the sheet in view. Cursor changes go through placeCursor
// or moveCursor, which scroll and repaint when the selection reports a change. A mouse press picks
// one mode, held in dragMode_ or mayDrag_; the moves that follow act on that mode, and the release
// clears it. Hit tests take a fresh geometry, so they follow the current scroll position and zoom.
constexpr double kZoomStep = 1.1;
constexpr int kBorderGrip = 3;     // viewport pixels either side of a label border
constexpr double kMinDragSize = 4; // document pixels: a dragged column or row stays visible

} // namespace

QRect TCell::cellRectInView(int col, int row) const
{
    // Rounds outwards to whole pixels so that no part of the cell is lost: edges at 10.4 and 30.2
    // become 10 and 31.
    return geometry().cellRect(col, row, col, row).toAlignedRect();
}

// Finds the column under the pointer, then tests both of its edges, because the grip reaches into
// the columns on either side of a border. Positions outside the top label band, or in the corner,
// give -1.
int TCell::columnBorderAt(QPoint pos) const
{
    const Sheet* sh = sheetAt(cur_);
    const zksheet::view::ScreenGeometry g = geometry();
    int col = 0, row = 0;
    if (!sh || pos.y() >= g.top || pos.x() < g.side || !g.cellAt(pos, &col, &row))
        return -1;
    const QRectF r = g.cellRect(col, 0, col, 0);
    if (std::abs(pos.x() - r.right()) <= kBorderGrip)
        return col;
    // Just past a border the pointer is already in the next column, so the border belongs to the
    // one before. With a border at x = 100, x = 102 hits column 5 but returns 4. Column 0 has no
    // column before it, so its left edge gives -1.
    if (std::abs(pos.x() - r.left()) <= kBorderGrip && col > 0)
        return col - 1;
    return -1;
}

// The same test as columnBorderAt, turned to the side label band: a bottom edge belongs to the row
// itself, a top edge to the row above it.
int TCell::rowBorderAt(QPoint pos) const
{
    const Sheet* sh = sheetAt(cur_);
    const zksheet::view::ScreenGeometry g = geometry();
    int col = 0, row = 0;
    if (!sh || pos.x() >= g.side || pos.y() < g.top || !g.cellAt(pos, &col, &row))
        return -1;
    const QRectF r = g.cellRect(0, row, 0, row);
    if (std::abs(pos.y() - r.bottom()) <= kBorderGrip)
        return row;
    if (std::abs(pos.y() - r.top()) <= kBorderGrip && row > 0)
        return row - 1;
    return -1;
}

bool TCell::viewportEvent(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(e);
    // A cell whose text does not show whole tells it in a tooltip.
    const auto* help = static_cast<QHelpEvent*>(e);
    const Sheet* sh = sheetAt(cur_);
    const zksheet::view::ScreenGeometry g = geometry();
    int col = 0, row = 0;
    if (sh && g.area.contains(help->pos()) && g.cellAt(help->pos(), &col, &row)) {
        // Inside a merge, the cell looked up is the one at the merge's own column and row,
        // wherever the pointer is within it.
        if (const Merge* m = sh->mergeAt(col, row))
            col = m->col, row = m->row;
        const zksheet::Cell* cell = sh->cellAt(col, row);
        if (cell && zksheet::render::textIsCut(doc_, *sh, *cell)) {
            QToolTip::showText(help->globalPos(), zksheet::render::displayText(*cell), viewport());
            e->accept();
            return true;
        }
    }
    // Reached when the pointer is over a label, an empty cell or text that shows whole. A tooltip
    // left from another cell must go, and returning true keeps the base class from handling the
    // event.
    QToolTip::hideText();
    e->ignore();
    return true;
}

// ---------------------------------------------------------------- cursor

void TCell::placeCursor(int col, int row, bool extend)
{
    const Sheet* sh = sheetAt(cur_);
    // place returns false when there is nothing to update, and the view then neither scrolls nor
    // repaints.
    if (sh && state().selection.place(*sh, col, row, extend)) {
        ensureCursorVisible();
        viewport()->update();
    }
}

void TCell::moveCursor(int dc, int dr, bool extend)
{
    const Sheet* sh = sheetAt(cur_);
    if (sh && state().selection.move(*sh, dc, dr, extend)) {
        ensureCursorVisible();
        viewport()->update();
    }
}

void TCell::selectAll()
{
    const Sheet* sh = sheetAt(cur_);
    if (sh && state().selection.selectAll(*sh))
        viewport()->update();
}

// Scrolls by the smallest amount that brings the cursor cell into view, one axis at a time. The
// left and top edges are tested first, so they win when a cell does not fit.
void TCell::ensureCursorVisible()
{
    const QPoint cur = cursorCell();
    const zksheet::view::ScreenGeometry g = geometry();
    const QRectF r = g.cellRect(cur.x(), cur.y(), cur.x(), cur.y());
    const QRect& area = g.area;
    QScrollBar* h = horizontalScrollBar();
    // QRect::right() is the last pixel inside, so the true edge is right() + 1. With an area from
    // 50 that is 100 wide, right() is 149; a cell ending at 162.5 scrolls by ceil(12.5) = 13. A
    // cell wider than the area is not aligned by its far edge, which would push its start out of
    // view.
    QScrollBar* v = verticalScrollBar();
    if (r.left() < area.left())
        h->setValue(h->value() - int(std::ceil(area.left() - r.left())));
    else if (r.right() > area.right() + 1 && r.width() <= area.width())
        h->setValue(h->value() + int(std::ceil(r.right() - area.right() - 1)));
    // A frozen title row is always in view; the others must clear its band.
    if (cur.y() < g.frozenRows)
        return;
    // Rows that scroll are measured against the pane below the frozen rows; the whole area would
    // let the cursor hide behind them.
    const QRect rows = g.scrollingPane().area;
    if (r.top() < rows.top())
        v->setValue(v->value() - int(std::ceil(rows.top() - r.top())));
    else if (r.bottom() > rows.bottom() + 1 && r.height() <= rows.height())
        v->setValue(v->value() + int(std::ceil(r.bottom() - rows.bottom() - 1)));
}

// ---------------------------------------------------------------- input

void TCell::zoomIn()
{
    zoomBy(kZoomStep);
}

void TCell::zoomOut()
{
    zoomBy(1 / kZoomStep);
}

void TCell::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (e->matches(QKeySequence::Cut)) {
        cutSelection();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Ctrl with the equals key is accepted too, because on many keyboards plus is Shift with that
    // key.
    if (e->matches(QKeySequence::ZoomIn) || (ctrl && e->key() == Qt::Key_Equal)) {
        zoomIn();
        return;
    }
    if (e->matches(QKeySequence::ZoomOut)) {
        zoomOut();
        return;
    }
    if (ctrl && e->key() == Qt::Key_0) {
        setZoom(1.0);
        return;
    }
    // Counts a row as 20 document pixels and keeps one row of overlap: a height of 600 gives 29
    // rows at zoom 1 and 14 at zoom 2. At least 1, so that the cursor still moves in a very low
    // window.
    const int pageRows = std::max(1, int(scrollingHeight() / (20 * zoom_)) - 1);
    switch (e->key()) {
    case Qt::Key_PageUp:
        if (ctrl)
            setCurrentSheet(GetCurSheet() - 1);
        else {
            // A page of view and cursor together, as other spreadsheets do.
            verticalScrollBar()->setValue(verticalScrollBar()->value() - scrollingHeight());
            moveCursor(0, -pageRows, shift);
        }
        return;
    case Qt::Key_PageDown:
        if (ctrl)
            setCurrentSheet(GetCurSheet() + 1);
        else {
            // The view scrolls before the cursor moves, because moveCursor then corrects the
            // scroll position if the cursor's new cell is not in view.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + scrollingHeight());
            moveCursor(0, pageRows, shift);
        }
        return;
    case Qt::Key_Left:
        moveCursor(-1, 0, shift);
        return;
    case Qt::Key_Right:
    case Qt::Key_Tab:
        moveCursor(1, 0, shift);
        return;
    case Qt::Key_Up:
        moveCursor(0, -1, shift);
        return;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveCursor(0, 1, shift);
        return;
    case Qt::Key_Home:
        placeCursor(0, ctrl ? 0 : state().selection.row(), shift);
        if (ctrl) // also when row 0 is a frozen title row, which scrolls nothing
            verticalScrollBar()->setValue(0);
        return;
    case Qt::Key_End:
        if (const Sheet* sh = sheetAt(cur_)) {
            // End goes to the last column of the printed range, and Ctrl+End to its last row as
            // well. On a sheet where that range is empty the cursor stays put.
            const CellRange used = zksheet::render::printedRange(doc_, *sh);
            if (!used.isEmpty())
                placeCursor(used.c1, ctrl ? used.r1 : state().selection.row(), shift);
        }
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TCell::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 for one notch of a common wheel. A delta of 240 gives 2 steps and a
        // factor of 1.1 * 1.1 = 1.21; a negative delta zooms out by the same rule.
        const int steps = e->angleDelta().y() / 120;
        if (steps != 0)
            zoomBy(std::pow(kZoomStep, steps));
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

// The order of the tests matters: the fill handle lies over cells, the corner belongs to both
// label bands, and a label border lies within a label that would otherwise be selected. The first
// match decides what the following moves do.
void TCell::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const Sheet* sh = sheetAt(cur_);
    const zksheet::view::ScreenGeometry g = geometry();
    int col = 0, row = 0;
    if (!sh || !g.cellAt(e->pos(), &col, &row))
        return;
    const QPoint pos = e->pos();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool inTop = pos.y() < g.top;
    const bool inSide = pos.x() < g.side;
    pressPos_ = pos;
    mayDrag_ = false;
    const CellRange sel = selection();
    const QRectF sr = g.cellRect(sel.c0, sel.r0, sel.c1, sel.r1);
    // A square centred on the bottom right corner of the selection, reaching kFillHandle pixels to
    // each side.
    const QRectF handle(sr.right() - zksheet::view::kFillHandle,
                        sr.bottom() - zksheet::view::kFillHandle, 2 * zksheet::view::kFillHandle,
                        2 * zksheet::view::kFillHandle);
    if (!inTop && !inSide && handle.contains(pos)) {
        // The fill handle: filling would change cells.
        showNotice(txt(allowExtend_ ? Text::NoticeReadOnly : Text::NoticeExtendRefused));
        return;
    }
    if (inTop && inSide) {
        selectAll();
        return;
    }
    // A label border: resize the column or row in this view (the stored
    // document is never written).
    if (const int c = columnBorderAt(pos); c >= 0) {
        dragMode_ = Drag::ColumnWidth;
        resizing_ = c;
        // Start size and press position are kept so that each move computes the size from the
        // start of the drag, and rounding does not add up.
        resizeFrom_ = sh->colWidth(c);
        resizePress_ = pos.x();
        return;
    }
    if (const int r = rowBorderAt(pos); r >= 0) {
        dragMode_ = Drag::RowHeight;
        resizing_ = r;
        resizeFrom_ = sh->rowHeight(r);
        resizePress_ = pos.y();
        return;
    }
    if (inTop) {
        state().selection.pressColumn(*sh, col, shift);
        dragMode_ = Drag::Columns;
        viewport()->update();
        return;
    }
    if (inSide) {
        state().selection.pressRow(*sh, row, shift);
        dragMode_ = Drag::Rows;
        viewport()->update();
        return;
    }
    // A plain press inside a selection of several cells must not collapse it, since it may be
    // about to be dragged. dragMode_ stays None, and mouseReleaseEvent moves the cursor if no drag
    // came.
    if (!shift && allowDragdrop_ && (sel.c0 != sel.c1 || sel.r0 != sel.r1) &&
        sel.contains(col, row)) {
        mayDrag_ = true; // a drag of the selection may start
        return;
    }
    dragMode_ = Drag::Cells;
    placeCursor(col, row, shift);
    if (!shift)
        if (const Merge* m = sh->mergeAt(col, row))
            placeCursor(m->col, m->row, false);
}

void TCell::mouseMoveEvent(QMouseEvent* e)
{
    Sheet* sh = sheetAt(cur_);
    if (dragMode_ == Drag::ColumnWidth || dragMode_ == Drag::RowHeight) {
        if (!sh || resizing_ < 0)
            return;
        const bool cols = dragMode_ == Drag::ColumnWidth;
        // Pointer travel is in viewport pixels and sizes are in document pixels, hence the
        // division by the zoom: at zoom 2, a width of 64 dragged by 30 becomes 64 + 15 = 79.
        const int moved = (cols ? e->pos().x() : e->pos().y()) - resizePress_;
        const double size = std::clamp(resizeFrom_ + moved / zoom_, kMinDragSize,
                                       cols ? zksheet::kMaxColWidth : zksheet::kMaxRowHeight);
        if (cols)
            sh->setColWidth(resizing_, size);
        else
            sh->setRowHeight(resizing_, size);
        relayout();
        viewport()->update();
        return;
    }
    if (!(e->buttons() & Qt::LeftButton)) {
        // Hovering a label border shows that it can be dragged.
        if (columnBorderAt(e->pos()) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (rowBorderAt(e->pos()) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
        return;
    }
    if (!sh)
        return;
    if (mayDrag_) {
        if ((e->pos() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before anything else, so that a refusal is shown once per press and the release
        // does not move the cursor. With dragMode_ at None, further moves of this press do
        // nothing.
        mayDrag_ = false;
        // Dragging out is a copy, so copying must be allowed too.
        if (!allowCopy_) {
            showNotice(txt(Text::NoticeCopyRefused));
            return;
        }
        auto* mime = new QMimeData; // owned by the drag
        mime->setText(selectionText());
        QDrag* drag = new QDrag(this); // Qt deletes it when done
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        return;
    }
    int col = 0, row = 0;
    if (dragMode_ == Drag::None || !geometry().cellAt(e->pos(), &col, &row))
        return;
    if (dragMode_ == Drag::Columns)
        state().selection.dragColumn(col);
    else if (dragMode_ == Drag::Rows)
        state().selection.dragRow(row);
    else
        placeCursor(col, row, true);
    // Needed for column and row drags, which change the selection directly and not through
    // placeCursor.
    viewport()->update();
}

void TCell::mouseReleaseEvent(QMouseEvent* e)
{
    if (mayDrag_) {
        // A click inside the selection without a drag moves the cursor there.
        mayDrag_ = false;
        int col = 0, row = 0;
        if (geometry().cellAt(e->pos(), &col, &row))
            placeCursor(col, row, false);
    }
    dragMode_ = Drag::None;
    resizing_ = -1;
}

void TCell::contextMenuEvent(QContextMenuEvent* e)
{
    showMenu(e->globalPos(), false);
}

void TCell::showMenu(QPoint globalPos, bool forTabs)
{
    // The menu can live on the stack because exec blocks until it closes.
    QMenu menu(this);
    if (!forTabs) {
        QAction* copy = menu.addAction(txt(Text::MenuCopy), this, &TCell::copySelection);
        copy->setEnabled(allowCopy_ && sheetAt(cur_));
        menu.addAction(txt(Text::MenuSelectAll), this, [this] { selectAll(); });
        menu.addSeparator();
    }
    if (GetTotalSheets() > 0) {
        QMenu* sheets = menu.addMenu(txt(Text::MenuSheets));
        for (int i = 0; i < GetTotalSheets(); ++i) {
            // The loop index serves as both tab and sheet number, so the tabs must be in sheet
            // order. It is captured by value, as each entry needs its own number.
            QAction* a =
                sheets->addAction(tabs_->tabText(i), this, [this, i] { setCurrentSheet(i); });
            a->setCheckable(true);
            a->setChecked(i == GetCurSheet());
        }
        menu.addAction(txt(Text::MenuFirstSheet), this, [this] { setCurrentSheet(0); });
        menu.addAction(txt(Text::MenuLastSheet), this,
                       [this] { setCurrentSheet(GetTotalSheets() - 1); });
        menu.addSeparator();
    }
    menu.addAction(txt(Text::MenuZoomIn), this, &TCell::zoomIn);
    menu.addAction(txt(Text::MenuZoomOut), this, &TCell::zoomOut);
    menu.addAction(txt(Text::MenuZoomReset), this, [this] { setZoom(1.0); });
    menu.exec(globalPos);
}
