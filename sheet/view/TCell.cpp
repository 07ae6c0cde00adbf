#include "TCell.h"

#include "ControlPrinter.h"
#include "PageLayout.h"
#include "SheetPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using zksheet::Cell;
using zksheet::Document;
using zksheet::Merge;
using zksheet::Sheet;
using zksheet::view::CellRange;
using zksheet::view::Text;

namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.1;
constexpr int kNoticeMs = 5000;
constexpr int kPlaceholderCols = 26;
constexpr int kPlaceholderRows = 100;
constexpr int kFillHandle = 6;
constexpr double kMaxScroll = 1 << 30;

QString quoteField(const QString& s)
{
    if (!s.contains(QLatin1Char('\t')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('"')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

TCell::TCell(QWidget* parent)
    : QAbstractScrollArea(parent), printer_(std::make_unique<zksheet::view::ControlPrinter>())
{
    placeholder_.cols = kPlaceholderCols;
    placeholder_.rows = kPlaceholderRows;
    placeholder_.buildCaches();

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false); // nothing can be dropped into a read-only table
    viewport()->setMouseTracking(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);

    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs_->setFocusPolicy(Qt::NoFocus); // keys stay with the sheet
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!rebuildingTabs_ && index >= 0)
            setCurrentSheet(index);
    });
    connect(tabs_, &QTabBar::customContextMenuRequested, this,
            [this](const QPoint& pos) { showMenu(tabs_->mapToGlobal(pos), true); });

    notice_ = new QLabel(viewport());
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setAutoFillBackground(true);
    notice_->setMargin(8);
    notice_->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff4ce; color: #3b2f00; border: 1px solid #e0c060; }"));
    notice_->hide();
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, this, [this] {
        if (persistent_ == Persistent::None)
            notice_->hide();
        else
            refreshPersistentNotice();
    });

    rebuildTabs();
}

TCell::~TCell() = default;

// ---------------------------------------------------------------- document access

const Sheet* TCell::sheetAt(int sheet) const
{
    if (sheet < 0 || sheet >= int(doc_.sheets.size()))
        return nullptr;
    return &doc_.sheets[size_t(sheet)];
}

Sheet* TCell::sheetAt(int sheet)
{
    if (sheet < 0 || sheet >= int(doc_.sheets.size()))
        return nullptr;
    return &doc_.sheets[size_t(sheet)];
}

const Sheet& TCell::shownSheet() const
{
    const Sheet* s = sheetAt(cur_);
    return s ? *s : placeholder_;
}

TCell::ViewState& TCell::state()
{
    return cur_ >= 0 && cur_ < int(states_.size()) ? states_[size_t(cur_)] : emptyState_;
}

const TCell::ViewState& TCell::state() const
{
    return cur_ >= 0 && cur_ < int(states_.size()) ? states_[size_t(cur_)] : emptyState_;
}

QString TCell::txt(Text id) const
{
    return zksheet::view::text(lang_, id);
}

// ---------------------------------------------------------------- operations

void TCell::LocalizeControl(int localeId)
{
    lang_ = zksheet::view::languageForLocale(localeId);
    rebuildTabs();
    if (persistent_ != Persistent::None)
        refreshPersistentNotice();
    else
        notice_->hide();
}

int TCell::ReadFromBuffer(const QByteArray& buffer)
{
    zksheet::DocumentResult read = zksheet::readDocument(buffer);
    pageSetups_.clear();
    cur_ = 0;
    if (!read) {
        doc_ = Document{};
        states_.clear();
        persistent_ = Persistent::Unreadable;
        persistentDetail_ = read.error;
        refreshPersistentNotice();
        rebuildTabs();
        relayout();
        return 0;
    }
    doc_ = std::move(*read);
    for (const Sheet& s : doc_.sheets)
        s.buildCaches();
    states_.assign(doc_.sheets.size(), ViewState{});
    clearNotice();
    rebuildTabs();
    relayout();
    return 1;
}

int TCell::GetTotalSheets() const
{
    return int(doc_.sheets.size());
}

int TCell::GetCurSheet() const
{
    return sheetAt(cur_) ? cur_ : 0;
}

void TCell::ShowTopLabel(int show, int sheet)
{
    if (Sheet* s = sheetAt(sheet)) {
        s->showTopLabel = show != 0;
        if (sheet == cur_)
            relayout();
    }
}

void TCell::ShowSideLabel(int show, int sheet)
{
    if (Sheet* s = sheetAt(sheet)) {
        s->showSideLabel = show != 0;
        if (sheet == cur_)
            relayout();
    }
}

void TCell::DeleteSheet(int first, int count)
{
    const int total = GetTotalSheets();
    if (first == 0 && count >= total) {
        // Emptying the control also ends a notice about an unreadable table.
        doc_ = Document{};
        states_.clear();
        pageSetups_.clear();
        cur_ = 0;
        clearNotice();
        rebuildTabs();
        relayout();
        return;
    }
    if (first < 0 || first >= total || count <= 0)
        return;
    const int last = std::min(total, first + count); // one past
    doc_.sheets.erase(doc_.sheets.begin() + first, doc_.sheets.begin() + last);
    states_.erase(states_.begin() + first, states_.begin() + last);
    std::map<int, QPageLayout> kept;
    for (const auto& [sheet, layout] : pageSetups_) {
        if (sheet < first)
            kept.emplace(sheet, layout);
        else if (sheet >= last)
            kept.emplace(sheet - (last - first), layout);
    }
    pageSetups_ = std::move(kept);
    if (cur_ >= last)
        cur_ -= last - first;
    else if (cur_ >= first)
        cur_ = std::min(first, GetTotalSheets() - 1);
    cur_ = std::max(cur_, 0);
    rebuildTabs();
    relayout();
}

void TCell::PrintPageSetup()
{
    const Sheet* s = sheetAt(cur_);
    const auto it = pageSetups_.find(cur_);
    const QPageLayout start = it != pageSetups_.end() ? it->second
                              : s                     ? zksheet::view::pageLayoutFor(s->page)
                                  : zksheet::view::pageLayoutFor(zksheet::PageSetup{});
    const std::optional<QPageLayout> chosen = printer_->pageSetup(this, start, lang_);
    // The choice holds for this sheet while the document stays loaded; the
    // stored document is never changed.
    if (chosen && s)
        pageSetups_[cur_] = *chosen;
}

void TCell::PrintSheet(int ask, int sheet)
{
    const Sheet* s = sheetAt(sheet);
    if (!s)
        return;
    zksheet::view::SheetPrintOptions options;
    options.params = s->print;
    if (const auto it = pageSetups_.find(sheet); it != pageSetups_.end())
        options.pageLayout = it->second;
    const QString name = s->name.isEmpty() ? txt(Text::UntitledSheet).arg(sheet + 1) : s->name;
    const zksheet::view::ControlPrinter::Outcome out =
        printer_->print(doc_, sheet, ask != 0, options, name, this);
    lastPdf_ = out.pdfFile;
    if (out.cancelled)
        return;
    if (!out.printed)
        showNotice(txt(Text::NoticePrintFailed).arg(out.error), false);
    else if (!out.pdfFile.isEmpty() && printer_->pdfOutput().isEmpty())
        showNotice(txt(Text::NoticePrintedToPdf).arg(out.pdfFile), false);
}

void TCell::PrintPara(int p1, int p2, int p3, int p4)
{
    for (Sheet& s : doc_.sheets)
        s.print = zksheet::PrintParams{p1, p2, p3, p4};
}

int TCell::GetCols(int sheet) const
{
    const Sheet* s = sheetAt(sheet);
    return s ? s->cols : 0;
}

int TCell::GetRows(int sheet) const
{
    const Sheet* s = sheetAt(sheet);
    return s ? s->rows : 0;
}

int TCell::GetCellInput(int col, int row, int sheet) const
{
    const Sheet* s = sheetAt(sheet);
    if (!s || col < 0 || row < 0 || col >= s->cols || row >= s->rows)
        return 0;
    const Cell* c = s->cellAt(col, row);
    return c ? c->input : 0;
}

void TCell::SetCellPrintHide(int col, int row, int sheet, int hide)
{
    Sheet* s = sheetAt(sheet);
    if (!s || col < 0 || row < 0 || col >= s->cols || row >= s->rows)
        return;
    if (hide != 0)
        s->cellRef(col, row).printHide = true;
    else if (Cell* c = s->cellAt(col, row))
        c->printHide = false;
}

void TCell::SetAllowExtend(bool allow)
{
    allowExtend_ = allow;
    viewport()->update();
}

void TCell::SetPdfOutput(const QString& path)
{
    printer_->setPdfOutput(path);
}

// ---------------------------------------------------------------- view state

void TCell::setCurrentSheet(int sheet)
{
    if (!sheetAt(sheet) || sheet == cur_) {
        if (tabs_->currentIndex() != GetCurSheet() && sheetAt(GetCurSheet())) {
            rebuildingTabs_ = true;
            tabs_->setCurrentIndex(GetCurSheet());
            rebuildingTabs_ = false;
        }
        return;
    }
    saveScroll();
    cur_ = sheet;
    rebuildingTabs_ = true;
    tabs_->setCurrentIndex(sheet);
    rebuildingTabs_ = false;
    relayout();
    emit currentSheetChanged(sheet);
}

void TCell::setZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - zoom_) < 1e-9)
        return;
    const double k = zoom / zoom_;
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    zoom_ = zoom;
    updateScrollBars();
    horizontalScrollBar()->setValue(int(std::lround(x * k)));
    verticalScrollBar()->setValue(int(std::lround(y * k)));
    saveScroll();
    relayout();
}

void TCell::zoomBy(double factor)
{
    setZoom(zoom_ * factor);
}

QPoint TCell::cursorCell() const
{
    return QPoint(state().col, state().row);
}

CellRange TCell::normalized(int c0, int r0, int c1, int r1) const
{
    const Sheet& sh = shownSheet();
    CellRange r{std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)};
    // Grow over merges that the rectangle cuts, until stable.
    for (bool grown = true; grown;) {
        grown = false;
        sh.forEachMergeIn(r.c0, r.r0, r.c1, r.r1, [&](const Merge& m) {
            const CellRange g{std::min(r.c0, m.col), std::min(r.r0, m.row),
                              std::max(r.c1, m.col + m.cols - 1),
                              std::max(r.r1, m.row + m.rows - 1)};
            if (g.c0 != r.c0 || g.r0 != r.r0 || g.c1 != r.c1 || g.r1 != r.r1) {
                r = g;
                grown = true;
            }
        });
    }
    return r;
}

CellRange TCell::selection() const
{
    if (!sheetAt(cur_))
        return CellRange{};
    const ViewState& st = state();
    return normalized(st.anchorCol, st.anchorRow, st.col, st.row);
}

void TCell::selectRange(const CellRange& range)
{
    const Sheet* sh = sheetAt(cur_);
    if (!sh || sh->cols <= 0 || sh->rows <= 0)
        return;
    ViewState& st = state();
    st.anchorCol = std::clamp(range.c1, 0, sh->cols - 1);
    st.anchorRow = std::clamp(range.r1, 0, sh->rows - 1);
    st.col = std::clamp(range.c0, 0, sh->cols - 1);
    st.row = std::clamp(range.r0, 0, sh->rows - 1);
    viewport()->update();
}

QString TCell::selectionText() const
{
    const Sheet* sh = sheetAt(cur_);
    if (!sh)
        return {};
    CellRange sel = selection();
    // Trailing empty rows and columns add nothing.
    int lastCol = -1, lastRow = -1;
    sh->forEachCellIn(sel.c0, sel.r0, sel.c1, sel.r1, [&](const Cell& c) {
        if (!zksheet::view::displayText(c).isEmpty()) {
            lastCol = std::max(lastCol, c.col);
            lastRow = std::max(lastRow, c.row);
        }
    });
    if (lastCol < 0)
        return {};
    sel.c1 = lastCol;
    sel.r1 = lastRow;
    QStringList rows;
    QStringList fields;
    int row = sel.r0;
    fields.fill(QString(), sel.c1 - sel.c0 + 1);
    auto flush = [&]() {
        rows << fields.join(QLatin1Char('\t'));
        fields.fill(QString(), sel.c1 - sel.c0 + 1);
    };
    sh->forEachCellIn(sel.c0, sel.r0, sel.c1, sel.r1, [&](const Cell& c) {
        while (row < c.row) {
            flush();
            ++row;
        }
        const Merge* m = sh->mergeAt(c.col, c.row);
        if (m && (m->col != c.col || m->row != c.row))
            return;
        fields[c.col - sel.c0] = quoteField(zksheet::view::displayText(c));
    });
    while (row <= sel.r1) {
        flush();
        ++row;
    }
    return rows.join(QLatin1Char('\n'));
}

QString TCell::noticeText() const
{
    return notice_->isHidden() ? QString() : notice_->text();
}

// ---------------------------------------------------------------- clipboard

void TCell::copySelection()
{
    if (!allowCopy_) {
        showNotice(txt(Text::NoticeCopyRefused), false);
        return;
    }
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(selectionText());
}

void TCell::cutSelection()
{
    if (!allowCut_) {
        showNotice(txt(Text::NoticeCutRefused), false);
        return;
    }
    if (!allowCopy_) {
        showNotice(txt(Text::NoticeCopyRefused), false);
        return;
    }
    // The cells stay: the table is read-only.
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(selectionText());
    showNotice(txt(Text::NoticeReadOnly), false);
}

void TCell::paste()
{
    showNotice(txt(allowPaste_ ? Text::NoticeReadOnly : Text::NoticePasteRefused), false);
}

// ---------------------------------------------------------------- notices

void TCell::showNotice(const QString& text, bool persistent)
{
    notice_->setText(text);
    const QRect area = cellArea();
    const int w = std::min(area.width() - 16, 520);
    notice_->setFixedWidth(std::max(w, 120));
    notice_->adjustSize();
    notice_->move(area.left() + (area.width() - notice_->width()) / 2, area.top() + 12);
    notice_->show();
    notice_->raise();
    if (persistent)
        noticeTimer_->stop();
    else
        noticeTimer_->start(kNoticeMs);
}

void TCell::clearNotice()
{
    persistent_ = Persistent::None;
    persistentDetail_.clear();
    noticeTimer_->stop();
    notice_->hide();
}

void TCell::refreshPersistentNotice()
{
    if (persistent_ == Persistent::Unreadable)
        showNotice(txt(Text::NoticeUnreadable) + QLatin1Char('\n') + persistentDetail_, true);
}

// ---------------------------------------------------------------- layout

int TCell::topLabelHeight() const
{
    return shownSheet().showTopLabel ? int(std::lround(zksheet::view::kColumnLabelHeight * zoom_))
                                     : 0;
}

int TCell::sideLabelWidth() const
{
    const Sheet& sh = shownSheet();
    return sh.showSideLabel ? int(std::lround(zksheet::view::rowLabelWidth(sh.rows) * zoom_)) : 0;
}

QRect TCell::cellArea() const
{
    const QRect vp = viewport()->rect();
    return QRect(QPoint(sideLabelWidth(), topLabelHeight()), vp.bottomRight());
}

void TCell::rebuildTabs()
{
    rebuildingTabs_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(tabs_->count() - 1);
    for (int i = 0; i < GetTotalSheets(); ++i) {
        const QString& name = doc_.sheets[size_t(i)].name;
        tabs_->addTab(name.isEmpty() ? txt(Text::UntitledSheet).arg(i + 1) : name);
    }
    if (tabs_->count() > 0)
        tabs_->setCurrentIndex(GetCurSheet());
    rebuildingTabs_ = false;
    const bool show = tabs_->count() > 0;
    const int h = show ? tabs_->sizeHint().height() : 0;
    setViewportMargins(0, 0, 0, h);
    tabs_->setVisible(show);
    const QRect vp = viewport()->geometry();
    tabs_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
}

void TCell::updateScrollBars()
{
    const Sheet& sh = shownSheet();
    const QRect area = cellArea();
    // Scroll bars count in ints; a sheet of a million very tall rows would not fit.
    const int w = int(std::min(std::ceil(sh.totalWidth() * zoom_), kMaxScroll));
    const int h = int(std::min(std::ceil(sh.totalHeight() * zoom_), kMaxScroll));
    horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    verticalScrollBar()->setPageStep(std::max(1, area.height()));
    horizontalScrollBar()->setSingleStep(std::max(1, int(20 * zoom_)));
    verticalScrollBar()->setSingleStep(std::max(1, int(20 * zoom_)));
}

void TCell::relayout()
{
    // A copy: new ranges may clamp the bars, and that would overwrite the state.
    const ViewState st = state();
    updateScrollBars();
    horizontalScrollBar()->setValue(st.scrollX);
    verticalScrollBar()->setValue(st.scrollY);
    const QRect vp = viewport()->geometry();
    tabs_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(),
                       tabs_->isVisible() ? tabs_->height() : 0);
    if (!notice_->isHidden())
        showNotice(notice_->text(), persistent_ != Persistent::None);
    viewport()->update();
}

void TCell::saveScroll()
{
    ViewState& st = state();
    st.scrollX = horizontalScrollBar()->value();
    st.scrollY = verticalScrollBar()->value();
}

void TCell::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect vp = viewport()->geometry();
    tabs_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), tabs_->sizeHint().height());
    updateScrollBars();
    if (!notice_->isHidden())
        showNotice(notice_->text(), persistent_ != Persistent::None);
}

void TCell::scrollContentsBy(int, int)
{
    saveScroll();
    viewport()->update();
}

// ---------------------------------------------------------------- painting

QRectF TCell::cellRectOnScreen(int c0, int r0, int c1, int r1) const
{
    const Sheet& sh = shownSheet();
    const double ox = sideLabelWidth() - horizontalScrollBar()->value();
    const double oy = topLabelHeight() - verticalScrollBar()->value();
    const double x0 = sh.colX(c0) * zoom_ + ox, x1 = sh.colX(c1 + 1) * zoom_ + ox;
    const double y0 = sh.rowY(r0) * zoom_ + oy, y1 = sh.rowY(r1 + 1) * zoom_ + oy;
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void TCell::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const Sheet& sh = shownSheet();
    const QRect area = cellArea();
    const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
    const int side = sideLabelWidth(), top = topLabelHeight();
    p.fillRect(viewport()->rect(), QColor(0xe6, 0xe6, 0xe6));
    if (sh.cols <= 0 || sh.rows <= 0)
        return;

    const CellRange visible{sh.colAtX(sx / zoom_), sh.rowAtY(sy / zoom_),
                            sh.colAtX((sx + area.width()) / zoom_),
                            sh.rowAtY((sy + area.height()) / zoom_)};
    const QRectF sheetRect = cellRectOnScreen(0, 0, sh.cols - 1, sh.rows - 1).intersected(area);
    p.fillRect(sheetRect, Qt::white);

    p.save();
    p.setClipRect(area);
    p.translate(side - sx, top - sy);
    p.scale(zoom_, zoom_);
    zksheet::view::PaintOptions opt;
    opt.grid = sh.showGrid;
    zksheet::view::paintCells(p, doc_, sh, visible, opt);
    p.restore();

    const bool hasDoc = sheetAt(cur_) != nullptr;
    const CellRange sel = selection();
    if (hasDoc) {
        p.save();
        p.setClipRect(area);
        const QRectF sr = cellRectOnScreen(sel.c0, sel.r0, sel.c1, sel.r1);
        if (sel.c0 != sel.c1 || sel.r0 != sel.r1)
            p.fillRect(sr, QColor(0x1a, 0x73, 0xe8, 40));
        QPen pen(QColor(0x1a, 0x73, 0xe8));
        pen.setWidth(2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPoint cur = cursorCell();
        const Merge* m = sh.mergeAt(cur.x(), cur.y());
        const QRectF cr =
            m ? cellRectOnScreen(m->col, m->row, m->col + m->cols - 1, m->row + m->rows - 1)
              : cellRectOnScreen(cur.x(), cur.y(), cur.x(), cur.y());
        p.drawRect(sr.adjusted(1, 1, -1, -1));
        if (cr != sr)
            p.drawRect(cr.adjusted(1, 1, -1, -1));
        if (allowExtend_)
            p.fillRect(QRectF(sr.right() - kFillHandle / 2.0, sr.bottom() - kFillHandle / 2.0,
                              kFillHandle, kFillHandle),
                       pen.color());
        p.restore();
    }

    zksheet::view::LabelColours colours;
    if (top > 0) {
        p.save();
        p.setClipRect(QRect(side, 0, area.width(), top));
        p.translate(side - sx, 0);
        p.scale(zoom_, zoom_);
        zksheet::view::paintColumnLabels(p, sh, visible.c0, visible.c1, 0,
                                         zksheet::view::kColumnLabelHeight, colours,
                                         hasDoc ? sel.c0 : -1, hasDoc ? sel.c1 : -2);
        p.restore();
    }
    if (side > 0) {
        p.save();
        p.setClipRect(QRect(0, top, side, area.height()));
        p.translate(0, top - sy);
        p.scale(zoom_, zoom_);
        zksheet::view::paintRowLabels(p, sh, visible.r0, visible.r1, 0,
                                      zksheet::view::rowLabelWidth(sh.rows), colours,
                                      hasDoc ? sel.r0 : -1, hasDoc ? sel.r1 : -2);
        p.restore();
    }
    if (top > 0 && side > 0)
        p.fillRect(QRect(0, 0, side, top), colours.background);
}

// ---------------------------------------------------------------- cursor

void TCell::placeCursor(int col, int row, bool extend)
{
    const Sheet* sh = sheetAt(cur_);
    if (!sh || sh->cols <= 0 || sh->rows <= 0)
        return;
    ViewState& st = state();
    st.col = std::clamp(col, 0, sh->cols - 1);
    st.row = std::clamp(row, 0, sh->rows - 1);
    if (!extend) {
        st.anchorCol = st.col;
        st.anchorRow = st.row;
    }
    ensureCursorVisible();
    viewport()->update();
}

void TCell::moveCursor(int dc, int dr, bool extend)
{
    const Sheet* sh = sheetAt(cur_);
    if (!sh || sh->cols <= 0 || sh->rows <= 0)
        return;
    const ViewState& st = state();
    int col = st.col, row = st.row;
    // Step over a merged block as one cell, and over hidden columns and rows.
    if (const Merge* m = sh->mergeAt(col, row)) {
        if (dc > 0)
            col = m->col + m->cols - 1;
        if (dr > 0)
            row = m->row + m->rows - 1;
        if (dc < 0)
            col = m->col;
        if (dr < 0)
            row = m->row;
    }
    auto step = [](int from, int delta, int count, auto size) {
        int to = std::clamp(from + delta, 0, count - 1);
        const int dir = delta > 0 ? 1 : -1;
        while (delta != 0 && to > 0 && to < count - 1 && size(to) <= 0)
            to += dir;
        return size(to) > 0 ? to : from;
    };
    if (dc != 0)
        col = step(col, dc, sh->cols, [&](int c) { return sh->colWidth(c); });
    if (dr != 0)
        row = step(row, dr, sh->rows, [&](int r) { return sh->rowHeight(r); });
    if (!extend)
        if (const Merge* m = sh->mergeAt(col, row)) {
            col = m->col;
            row = m->row;
        }
    placeCursor(col, row, extend);
}

void TCell::ensureCursorVisible()
{
    const QPoint cur = cursorCell();
    const QRectF r = cellRectOnScreen(cur.x(), cur.y(), cur.x(), cur.y());
    const QRect area = cellArea();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (r.left() < area.left())
        h->setValue(h->value() - int(std::ceil(area.left() - r.left())));
    else if (r.right() > area.right() + 1 && r.width() <= area.width())
        h->setValue(h->value() + int(std::ceil(r.right() - area.right() - 1)));
    if (r.top() < area.top())
        v->setValue(v->value() - int(std::ceil(area.top() - r.top())));
    else if (r.bottom() > area.bottom() + 1 && r.height() <= area.height())
        v->setValue(v->value() + int(std::ceil(r.bottom() - area.bottom() - 1)));
}

bool TCell::cellAtPoint(QPoint pos, int* col, int* row) const
{
    const Sheet& sh = shownSheet();
    if (sh.cols <= 0 || sh.rows <= 0)
        return false;
    const double x = (pos.x() - sideLabelWidth() + horizontalScrollBar()->value()) / zoom_;
    const double y = (pos.y() - topLabelHeight() + verticalScrollBar()->value()) / zoom_;
    *col = sh.colAtX(x);
    *row = sh.rowAtY(y);
    return true;
}

// ---------------------------------------------------------------- input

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
        const Sheet* sh = sheetAt(cur_);
        if (sh)
            selectRange(CellRange{0, 0, sh->cols - 1, sh->rows - 1});
        return;
    }
    if (e->matches(QKeySequence::ZoomIn) || (ctrl && e->key() == Qt::Key_Equal)) {
        zoomBy(kZoomStep);
        return;
    }
    if (e->matches(QKeySequence::ZoomOut)) {
        zoomBy(1 / kZoomStep);
        return;
    }
    if (ctrl && e->key() == Qt::Key_0) {
        setZoom(1.0);
        return;
    }
    const int pageRows = std::max(1, int(cellArea().height() / (20 * zoom_)) - 1);
    switch (e->key()) {
    case Qt::Key_PageUp:
        if (ctrl)
            setCurrentSheet(GetCurSheet() - 1);
        else {
            // A page of view and cursor together, as other spreadsheets do.
            verticalScrollBar()->setValue(verticalScrollBar()->value() - cellArea().height());
            moveCursor(0, -pageRows, shift);
        }
        return;
    case Qt::Key_PageDown:
        if (ctrl)
            setCurrentSheet(GetCurSheet() + 1);
        else {
            verticalScrollBar()->setValue(verticalScrollBar()->value() + cellArea().height());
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
        placeCursor(0, ctrl ? 0 : state().row, shift);
        return;
    case Qt::Key_End:
        if (const Sheet* sh = sheetAt(cur_)) {
            const CellRange used = zksheet::view::printedRange(doc_, *sh);
            if (!used.isEmpty())
                placeCursor(used.c1, ctrl ? used.r1 : state().row, shift);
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
        const int steps = e->angleDelta().y() / 120;
        if (steps != 0)
            zoomBy(std::pow(kZoomStep, steps));
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

void TCell::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const Sheet* sh = sheetAt(cur_);
    int col = 0, row = 0;
    if (!sh || !cellAtPoint(e->pos(), &col, &row))
        return;
    const QPoint pos = e->pos();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool inTop = pos.y() < topLabelHeight();
    const bool inSide = pos.x() < sideLabelWidth();
    pressPos_ = pos;
    mayDrag_ = false;
    const CellRange sel = selection();
    const QRectF sr = cellRectOnScreen(sel.c0, sel.r0, sel.c1, sel.r1);
    const QRectF handle(sr.right() - kFillHandle, sr.bottom() - kFillHandle, 2 * kFillHandle,
                        2 * kFillHandle);
    if (!inTop && !inSide && handle.contains(pos)) {
        // The fill handle: filling would change cells.
        showNotice(txt(allowExtend_ ? Text::NoticeReadOnly : Text::NoticeExtendRefused), false);
        return;
    }
    if (inTop && inSide) {
        selectRange(CellRange{0, 0, sh->cols - 1, sh->rows - 1});
        return;
    }
    if (inTop) {
        ViewState& st = state();
        if (!shift)
            st.anchorCol = col;
        st.anchorRow = sh->rows - 1;
        st.col = col;
        st.row = 0;
        dragMode_ = Drag::Columns;
        viewport()->update();
        return;
    }
    if (inSide) {
        ViewState& st = state();
        if (!shift)
            st.anchorRow = row;
        st.anchorCol = sh->cols - 1;
        st.col = 0;
        st.row = row;
        dragMode_ = Drag::Rows;
        viewport()->update();
        return;
    }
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
    const Sheet* sh = sheetAt(cur_);
    if (!sh || !(e->buttons() & Qt::LeftButton))
        return;
    if (mayDrag_) {
        if ((e->pos() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return;
        mayDrag_ = false;
        // Dragging out is a copy, so copying must be allowed too.
        if (!allowCopy_) {
            showNotice(txt(Text::NoticeCopyRefused), false);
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
    if (dragMode_ == Drag::None || !cellAtPoint(e->pos(), &col, &row))
        return;
    ViewState& st = state();
    if (dragMode_ == Drag::Columns)
        st.col = col;
    else if (dragMode_ == Drag::Rows)
        st.row = row;
    else
        placeCursor(col, row, true);
    viewport()->update();
}

void TCell::mouseReleaseEvent(QMouseEvent* e)
{
    if (mayDrag_) {
        // A click inside the selection without a drag moves the cursor there.
        mayDrag_ = false;
        int col = 0, row = 0;
        if (cellAtPoint(e->pos(), &col, &row))
            placeCursor(col, row, false);
    }
    dragMode_ = Drag::None;
}

void TCell::contextMenuEvent(QContextMenuEvent* e)
{
    showMenu(e->globalPos(), false);
}

void TCell::showMenu(QPoint globalPos, bool forTabs)
{
    QMenu menu(this);
    if (!forTabs) {
        QAction* copy = menu.addAction(txt(Text::MenuCopy), this, &TCell::copySelection);
        copy->setEnabled(allowCopy_ && sheetAt(cur_));
        menu.addAction(txt(Text::MenuSelectAll), this, [this] {
            if (const Sheet* sh = sheetAt(cur_))
                selectRange(CellRange{0, 0, sh->cols - 1, sh->rows - 1});
        });
        menu.addSeparator();
    }
    if (GetTotalSheets() > 0) {
        QMenu* sheets = menu.addMenu(txt(Text::MenuSheets));
        for (int i = 0; i < GetTotalSheets(); ++i) {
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
    menu.addAction(txt(Text::MenuZoomIn), this, [this] { zoomBy(kZoomStep); });
    menu.addAction(txt(Text::MenuZoomOut), this, [this] { zoomBy(1 / kZoomStep); });
    menu.addAction(txt(Text::MenuZoomReset), this, [this] { setZoom(1.0); });
    menu.exec(globalPos);
}
