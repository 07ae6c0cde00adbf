// The control's operations, its view state and layout. Keys, mouse and menu
// are in TCellInput.cpp.
#include "TCell.h"

#include "CellFind.h"
#include "ClipboardText.h"
#include "ControlPrinter.h"
#include "NoticeOverlay.h"
#include "PageLayout.h"
#include "ScreenPainter.h"
#include "SheetPrinter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <cmath>

using zksheet::Cell;
using zksheet::Document;
using zksheet::Sheet;
using zksheet::render::CellRange;
using zksheet::render::Text;

namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr int kPlaceholderCols = 26;
constexpr int kPlaceholderRows = 100;
// 2 to the power of 30 is 1073741824, about half of what an int holds, so a scroll value plus the
// width or height of the view still fits.
constexpr double kMaxScroll = 1 << 30;

} // namespace

TCell::TCell(QWidget* parent)
    : QAbstractScrollArea(parent), printer_(std::make_unique<zksheet::view::ControlPrinter>())
{
    // Stands in whenever no sheet is loaded, so that layout and painting have a grid to work on.
    // Its caches are built here because no document load will do it.
    placeholder_.cols = kPlaceholderCols;
    placeholder_.rows = kPlaceholderRows;
    placeholder_.buildCaches();

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);              // nothing can be dropped into a read-only table
    viewport()->setMouseTracking(true); // the label borders' resize cursor
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);

    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    tabs_->setFocusPolicy(Qt::NoFocus); // keys stay with the sheet
    // Changes that the control makes itself are ignored through rebuildingTabs_; an index of -1 is
    // what Qt reports once the last tab is gone.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!rebuildingTabs_ && index >= 0)
            setCurrentSheet(index);
    });
    connect(tabs_, &QTabBar::customContextMenuRequested, this,
            [this](const QPoint& pos) { showMenu(tabs_->mapToGlobal(pos), true); });

    // As a child of the viewport the notice lies over the cells and shares the coordinates of
    // cellArea().
    notice_ = new zksheet::view::NoticeOverlay(viewport());

    rebuildTabs();
}

// Destroying printer_ needs the complete type ControlPrinter, which is included here.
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

// Gives layout code a sheet in every case, so it needs no null check. Code that must know whether
// a document is loaded asks sheetAt(cur_) instead.
const Sheet& TCell::shownSheet() const
{
    const Sheet* s = sheetAt(cur_);
    return s ? *s : placeholder_;
}

// The view state of the current sheet, or a spare one when there is none, so that scrolling the
// placeholder has somewhere to write. states_ runs parallel to doc_.sheets; whatever adds or
// removes sheets must change both.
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
    return zksheet::render::text(lang_, id);
}

// ---------------------------------------------------------------- operations

void TCell::LocalizeControl(int localeId)
{
    lang_ = zksheet::render::languageForLocale(localeId);
    // Tabs of sheets without a name carry a translated label, so they are built again.
    rebuildTabs();
    // A lasting notice is composed again in the new language from the stored detail. A passing one
    // is dropped, as its finished text is in the old language.
    if (notice_->hasLasting())
        showUnreadableNotice();
    else
        notice_->clear();
}

// Answers 1 when the table was read and 0 when not. The former document is gone either way: a
// failed read leaves an empty control with a lasting notice that gives the reason.
int TCell::ReadFromBuffer(const QByteArray& buffer)
{
    zksheet::DocumentResult read = zksheet::readDocument(buffer);
    // Page set-ups are keyed by sheet index and would otherwise apply to the new document's
    // sheets; the answer about the page limit likewise belonged to the old table.
    pageSetups_.clear();
    pagesAnswer_ = PagesAnswer::NotAsked;
    cur_ = 0;
    if (!read) {
        doc_ = Document{};
        states_.clear();
        unreadableDetail_ = read.error;
        showUnreadableNotice();
        rebuildTabs();
        relayout();
        return 0;
    }
    doc_ = std::move(*read);
    // The caches and the view states must be ready before the tabs and the layout are rebuilt,
    // since those read the sheet's size and its scroll position.
    for (const Sheet& s : doc_.sheets)
        s.buildCaches();
    states_.assign(doc_.sheets.size(), ViewState{});
    notice_->clear();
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
    // Covers a count larger than the number of sheets, and also a control that holds none.
    if (first == 0 && count >= total) {
        // Emptying the control also ends a notice about an unreadable table.
        doc_ = Document{};
        states_.clear();
        pageSetups_.clear();
        cur_ = 0;
        notice_->clear();
        rebuildTabs();
        relayout();
        return;
    }
    if (first < 0 || first >= total || count <= 0)
        return;
    const int last = std::min(total, first + count); // one past
    doc_.sheets.erase(doc_.sheets.begin() + first, doc_.sheets.begin() + last);
    states_.erase(states_.begin() + first, states_.begin() + last);
    // Set-ups of the deleted sheets are dropped and later ones move down with their sheets.
    // Deleting 2 sheets from index 1 gives last = 3: the set-up of sheet 0 stays, those of 1 and 2
    // go, and that of 3 becomes that of 1.
    std::map<int, QPageLayout> kept;
    for (const auto& [sheet, layout] : pageSetups_) {
        if (sheet < first)
            kept.emplace(sheet, layout);
        else if (sheet >= last)
            kept.emplace(sheet - (last - first), layout);
    }
    pageSetups_ = std::move(kept);
    // The view stays on the same sheet if it survives. Otherwise it goes to the sheet that moved
    // into the gap, or to the new last one when the end was cut off: with 5 sheets, deleting 3 and
    // 4 while 4 is shown leads to 2.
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
    // The dialog starts from the user's earlier choice for this sheet, else from the sheet's own
    // paper, else from a default page set-up when no sheet is loaded.
    const QPageLayout start = it != pageSetups_.end() ? it->second
                              : s                     ? zksheet::render::pageLayoutFor(*s, choices_)
                                  : zksheet::render::pageLayoutFor(zksheet::PageSetup{});
    const std::optional<QPageLayout> chosen = printer_->pageSetup(this, start, lang_);
    // The choice holds for this sheet while the document stays loaded; the
    // stored document is never changed.
    if (chosen && s)
        pageSetups_[cur_] = *chosen;
}

// Collects what one sheet prints with: its parameters, the control's choices and a page layout
// chosen by the user, if there is one. The index is used unchecked, so callers make sure that the
// sheet exists.
zksheet::render::SheetPrintOptions TCell::printOptions(int sheet) const
{
    const Sheet& s = doc_.sheets[size_t(sheet)];
    zksheet::render::SheetPrintOptions options;
    options.params = s.print;
    options.choices = choices_;
    // Overlay printing is this control with the overlay print parameters.
    options.overlayOutput = s.print == zksheet::PrintParams{0, 1, 0, 0};
    if (const auto it = pageSetups_.find(sheet); it != pageSetups_.end())
        options.pageLayout = it->second;
    return options;
}

QString TCell::jobName(int sheet) const
{
    const Sheet& s = doc_.sheets[size_t(sheet)];
    return s.name.isEmpty() ? txt(Text::UntitledSheet).arg(sheet + 1) : s.name;
}

// Decides whether a print may go ahead under the page limit, asking the user if it is exceeded. A
// limit of 0 or less switches the check off, and a Yes holds for every later print until another
// buffer is read.
bool TCell::pagesAgreed(int ask, int sheet)
{
    if (pageLimit_ <= 0 || pagesAnswer_ == PagesAnswer::Print)
        return true;
    // A batch prints the whole table, sheet by sheet: one answer covers it.
    const bool wholeTable = ask == 0;
    // A No is remembered for batches alone; a print with ask set comes to the question again.
    if (wholeTable && pagesAnswer_ == PagesAnswer::Skip)
        return false;
    // Counts the whole table for a batch even though this call prints one sheet. With a limit of
    // 100 and three sheets of 40 pages, a batch asks because of 120 pages, while a single sheet
    // with its 40 goes through.
    long long pages = 0;
    for (int s = 0; s < GetTotalSheets(); ++s)
        if (s == sheet || wholeTable)
            pages += zksheet::render::plannedPageCount(doc_, s, printOptions(s));
    if (pages <= pageLimit_)
        return true;
    const auto answer = QMessageBox::question(this, txt(Text::PagesOverLimitTitle),
                                              txt(Text::PagesOverLimit).arg(pages).arg(pageLimit_),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    pagesAnswer_ = answer == QMessageBox::Yes ? PagesAnswer::Print : PagesAnswer::Skip;
    if (pagesAnswer_ == PagesAnswer::Skip)
        showNotice(txt(Text::NoticeNotPrinted).arg(pages));
    return pagesAnswer_ == PagesAnswer::Print;
}

void TCell::PrintSheet(int ask, int sheet)
{
    if (!sheetAt(sheet))
        return;
    if (!pagesAgreed(ask, sheet)) {
        // lastPdf_ describes the latest print, so a refused one must not leave the file of an
        // earlier print behind.
        lastPdf_.clear();
        return;
    }
    const zksheet::view::ControlPrinter::Outcome out =
        printer_->print(doc_, sheet, ask != 0, printOptions(sheet), jobName(sheet), this);
    lastPdf_ = out.pdfFile;
    // Cancelling was the user's own decision and brings up no notice.
    if (out.cancelled)
        return;
    // A failure is shown with its reason. The name of a PDF file is shown just when pdfOutput() is
    // empty, that is, when the path was not set beforehand.
    if (!out.printed)
        showNotice(txt(Text::NoticePrintFailed).arg(out.error));
    else if (!out.pdfFile.isEmpty() && printer_->pdfOutput().isEmpty())
        showNotice(txt(Text::NoticePrintedToPdf).arg(out.pdfFile));
}

void TCell::PrintPreview(int sheet)
{
    const Sheet* s = sheetAt(sheet);
    if (!s)
        return;
    const zksheet::render::SheetPrintOptions options = printOptions(sheet);
    const QPageLayout first =
        options.pageLayout.value_or(zksheet::render::pageLayoutFor(*s, options.choices));
    const QString title =
        txt(options.overlayOutput ? Text::OverlayPreviewTitle : Text::PreviewTitle)
            .arg(tableName_.isEmpty() ? jobName(sheet) : tableName_);
    // The preview can call this painter several times, so each call starts from a fresh copy of
    // the options and puts the layout chosen in the preview over it. The lambda refers to local
    // variables here and must not be kept after previewJob() returns.
    previewJob(jobName(sheet), title, first,
               [&](zksheet::render::PageWriter& writer, const std::optional<QPageLayout>& layout,
                   zksheet::render::PdfFaces& faces, QString* error) {
                   zksheet::render::SheetPrintOptions o = options;
                   if (layout)
                       o.pageLayout = layout;
                   zksheet::view::addPdfFaces(faces, zksheet::render::pdfFacesFor(doc_));
                   return writer.addSheet(doc_, sheet, o, error);
               });
}

zksheet::view::PreviewOutcome TCell::previewJob(const QString& jobName, const QString& title,
                                                const QPageLayout& first,
                                                const zksheet::view::PaintJob& paint)
{
    const zksheet::view::PreviewOutcome out = printer_->preview(jobName, title, first, paint, this);
    previewPages_ = out.previewPages;
    lastPdf_ = out.pdfFile;
    // The error text decides, not the printed flag: that flag is also false when the user closes
    // the preview without printing.
    if (!out.error.isEmpty())
        showNotice(txt(Text::NoticePrintFailed).arg(out.error));
    return out;
}

// Sets the parameters on the sheets loaded now; a buffer read later brings its own. The values 0,
// 1, 0, 0 make printOptions() treat the job as overlay printing.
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
    // A position inside the sheet may have no stored cell, and it then counts as 0.
    return c ? c->input : 0;
}

void TCell::SetCellPrintHide(int col, int row, int sheet, int hide)
{
    Sheet* s = sheetAt(sheet);
    if (!s || col < 0 || row < 0 || col >= s->cols || row >= s->rows)
        return;
    // Hiding needs a cell that can hold the flag. Clearing does not: where no cell is stored there
    // is no flag to clear.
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

zksheet::PageSetup TCell::sheetPageSetup(int sheet) const
{
    const auto& sheets = doc_.sheets;
    if (sheet < 0 || sheet >= int(sheets.size()))
        return {};
    return sheets[std::size_t(sheet)].page;
}

QString TCell::pdfOutput() const
{
    return printer_->pdfOutput();
}

bool TCell::printsToPdf() const
{
    return printer_->printsToPdf();
}

// ---------------------------------------------------------------- view state

void TCell::setCurrentSheet(int sheet)
{
    // Nothing to switch, but the tab bar may have moved on its own, so it is set back to the sheet
    // in view. The flag keeps its change signal from calling this method again.
    if (!sheetAt(sheet) || sheet == cur_) {
        if (tabs_->currentIndex() != GetCurSheet() && sheetAt(GetCurSheet())) {
            rebuildingTabs_ = true;
            tabs_->setCurrentIndex(GetCurSheet());
            rebuildingTabs_ = false;
        }
        return;
    }
    // Must come before cur_ changes, because state() follows cur_ and the old sheet's position
    // would be stored under the new one. relayout() below then restores the new sheet's position.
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
    // At either limit further zooming ends here, without a new layout or a signal.
    if (std::abs(zoom - zoom_) < 1e-9)
        return;
    // Scroll positions are in screen pixels and grow with the zoom, which keeps the same cells at
    // the top left: going from 1.0 to 2.0 turns a position of 300 into 600.
    const double k = zoom / zoom_;
    // Read before the ranges change, since a smaller range would clamp the values.
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    zoom_ = zoom;
    // The ranges come before the values: a bar cuts a value to the range it has at that moment.
    updateScrollBars();
    horizontalScrollBar()->setValue(int(std::lround(x * k)));
    verticalScrollBar()->setValue(int(std::lround(y * k)));
    // relayout() takes the scroll position from the state, so the new one has to be stored first.
    saveScroll();
    relayout();
    emit zoomChanged(zoom_);
    if (zoomListener_)
        zoomListener_(zoom_);
}

void TCell::setZoomListener(std::function<void(double)> listener)
{
    // Replaces the former listener; an empty function switches it off, as setZoom() tests for one
    // before calling.
    zoomListener_ = std::move(listener);
}

bool TCell::showCell(int sheet, int col, int row)
{
    const zksheet::Sheet* sh = sheetAt(sheet);
    if (!sh || col < 0 || row < 0 || col >= sh->cols || row >= sh->rows)
        return false;
    // A cell covered by a merge is shown through the block's first cell.
    if (const zksheet::Merge* m = sh->mergeAt(col, row)) {
        col = m->col;
        row = m->row;
    }
    // The sheet is switched first because the cursor belongs to the view state of the sheet in
    // view.
    setCurrentSheet(sheet);
    placeCursor(col, row, false);
    ensureCursorVisible();
    return true;
}

bool TCell::findText(const QString& text, bool forward)
{
    // The search sets out from the cursor and may end on another sheet. Without a hit, sheet and
    // cursor stay as they are.
    const QPoint cursor = cursorCell();
    const std::optional<zksheet::view::CellPlace> hit = zksheet::view::findText(
        doc_, text, zksheet::view::CellPlace{cur_, cursor.x(), cursor.y()}, forward);
    if (!hit)
        return false;
    setCurrentSheet(hit->sheet);
    placeCursor(hit->col, hit->row, false);
    ensureCursorVisible();
    return true;
}

void TCell::zoomBy(double factor)
{
    setZoom(zoom_ * factor);
}

QPoint TCell::cursorCell() const
{
    return QPoint(state().selection.col(), state().selection.row());
}

CellRange TCell::selection() const
{
    if (!sheetAt(cur_))
        return CellRange{};
    return state().selection.range(shownSheet());
}

void TCell::selectRange(const CellRange& range)
{
    const Sheet* sh = sheetAt(cur_);
    if (sh && state().selection.select(*sh, range))
        viewport()->update();
}

QString TCell::selectionText() const
{
    const Sheet* sh = sheetAt(cur_);
    return sh ? zksheet::view::clipboardText(*sh, selection()) : QString();
}

QString TCell::noticeText() const
{
    return notice_->text();
}

// ---------------------------------------------------------------- clipboard

void TCell::copySelection()
{
    if (!allowCopy_) {
        showNotice(txt(Text::NoticeCopyRefused));
        return;
    }
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(selectionText());
}

void TCell::cutSelection()
{
    // Cutting puts text on the clipboard and so needs the permission to copy as well; a refused
    // cut is reported first.
    if (!allowCut_) {
        showNotice(txt(Text::NoticeCutRefused));
        return;
    }
    if (!allowCopy_) {
        showNotice(txt(Text::NoticeCopyRefused));
        return;
    }
    // The cells stay: the table is read-only.
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(selectionText());
    showNotice(txt(Text::NoticeReadOnly));
}

void TCell::paste()
{
    // No cell changes in either case; the permission only decides which reason is shown.
    showNotice(txt(allowPaste_ ? Text::NoticeReadOnly : Text::NoticePasteRefused));
}

// ---------------------------------------------------------------- notices

void TCell::showNotice(const QString& text)
{
    notice_->showPassing(text, cellArea());
}

void TCell::showUnreadableNotice()
{
    // The detail is kept apart from the translated sentence so that LocalizeControl() can compose
    // the notice again.
    notice_->showLasting(txt(Text::NoticeUnreadable) + QLatin1Char('\n') + unreadableDetail_,
                         cellArea());
}

// ---------------------------------------------------------------- layout

int TCell::topLabelHeight() const
{
    return shownSheet().showTopLabel ? int(std::lround(zksheet::render::kColumnLabelHeight * zoom_))
                                     : 0;
}

int TCell::sideLabelWidth() const
{
    const Sheet& sh = shownSheet();
    return sh.showSideLabel ? int(std::lround(zksheet::render::rowLabelWidth(sh.rows) * zoom_)) : 0;
}

QRect TCell::cellArea() const
{
    const QRect vp = viewport()->rect();
    // QRect counts its bottom-right point as part of the rectangle. A viewport of 800 × 600 with
    // labels 40 wide and 20 high leaves 760 × 580 for the cells.
    return QRect(QPoint(sideLabelWidth(), topLabelHeight()), vp.bottomRight());
}

int TCell::scrollingHeight() const
{
    return geometry().scrollingPane().area.height();
}

void TCell::rebuildTabs()
{
    // Removing, adding and selecting tabs all send change signals, which would switch sheets
    // halfway through; the flag holds them back until the bar is complete.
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
    // The margin makes room for the tabs below the viewport. The viewport's geometry is read after
    // this, as the margin changes it.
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
    // The farthest scroll puts the sheet's end at the edge of the area: 2600 pixels of columns in
    // an area 760 wide give 1840. A sheet that fits gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    // A page is what the rows below the frozen ones show; stepping by the full area would jump
    // over rows.
    verticalScrollBar()->setPageStep(std::max(1, scrollingHeight()));
    horizontalScrollBar()->setSingleStep(std::max(1, int(20 * zoom_)));
    verticalScrollBar()->setSingleStep(std::max(1, int(20 * zoom_)));
}

void TCell::relayout()
{
    // A copy: new ranges may clamp the bars, and that would overwrite the state.
    const ViewState st = state();
    updateScrollBars();
    // Moving this bar runs scrollContentsBy(), which stores both positions, the vertical one still
    // being the old. The copy keeps the value that the next line needs.
    horizontalScrollBar()->setValue(st.scrollX);
    verticalScrollBar()->setValue(st.scrollY);
    const QRect vp = viewport()->geometry();
    tabs_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(),
                       tabs_->isVisible() ? tabs_->height() : 0);
    notice_->place(cellArea());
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
    // If a smaller range moves a bar, scrollContentsBy() stores the clamped position.
    updateScrollBars();
    notice_->place(cellArea());
}

void TCell::scrollContentsBy(int, int)
{
    saveScroll();
    // Everything is painted again rather than shifted, because labels and frozen rows do not move
    // along with the cells.
    viewport()->update();
}

// ---------------------------------------------------------------- painting

zksheet::view::ScreenGeometry TCell::geometry() const
{
    zksheet::view::ScreenGeometry g{shownSheet(),
                                    zoom_,
                                    horizontalScrollBar()->value(),
                                    verticalScrollBar()->value(),
                                    sideLabelWidth(),
                                    topLabelHeight(),
                                    cellArea()};
    // The rows the sheet's printed pages repeat stay at the top, as long as
    // they leave most of the view to the rest (as on paper).
    if (const Sheet* sh = sheetAt(cur_)) {
        const int titles = zksheet::render::pageFormatFor(*sh, sh->print, choices_).page.titleRows;
        if (titles > 0 && titles < sh->rows) {
            const int height = int(std::lround(sh->rowY(titles) * zoom_));
            // Titles may take up half of the area at most: in an area 580 high, 290 pixels still
            // freeze and 291 scroll like other rows. As the height grows with the zoom, zooming in
            // can release them.
            if (height > 0 && height <= g.area.height() / 2) {
                g.frozenRows = titles;
                g.frozenHeight = height;
            }
        }
    }
    return g;
}

void TCell::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    zksheet::view::ScreenMarks marks;
    // Without a document the placeholder's grid is painted with no selection and no highlighted
    // labels.
    marks.shown = sheetAt(cur_) != nullptr;
    marks.selection = selection();
    marks.cursor = cursorCell();
    marks.fillHandle = allowExtend_;
    zksheet::view::paintScreen(p, viewport()->rect(), doc_, geometry(), marks);
}
