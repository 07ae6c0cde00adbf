// TCell: the sheet control. Shows one document read-only (tabs for its
// sheets, labels, cursor, zoom) and prints its sheets. It never edits the
// document: the Allow* properties gate copy, cut, paste, drag and extend,
// and those that would change cells have no effect even when allowed.
#pragma once

#include "CellPainter.h"
#include "ISheetControl.h"
#include "PrintPreview.h"
#include "PrintToPdf.h"
#include "ScreenGeometry.h"
#include "Selection.h"
#include "SheetDocument.h"
#include "SheetTexts.h"

#include <QAbstractScrollArea>
#include <QPageLayout>
#include <QPoint>

#include <map>
#include <memory>
#include <vector>

class QTabBar;

namespace zksheet::view {
class ControlPrinter;
class NoticeOverlay;
} // namespace zksheet::view

class TCell : public QAbstractScrollArea, public ISheetControl
{
    Q_OBJECT

public:
    explicit TCell(QWidget* parent = nullptr);
    ~TCell() override;

    // ---- the control's operations
    void LocalizeControl(int localeId) override;
    int ReadFromBuffer(const QByteArray& buffer) override;
    int GetTotalSheets() const override;
    int GetCurSheet() const override;
    void ShowTopLabel(int show, int sheet) override;
    void ShowSideLabel(int show, int sheet) override;
    void DeleteSheet(int first, int count) override;
    void PrintPageSetup() override;
    void PrintSheet(int ask, int sheet) override;
    void PrintPreview(int sheet) override;
    void PrintPara(int p1, int p2, int p3, int p4) override;
    int GetCols(int sheet) const override;
    int GetRows(int sheet) const override;
    int GetCellInput(int col, int row, int sheet) const override;
    void SetCellPrintHide(int col, int row, int sheet, int hide) override;

    void SetAllowCopy(bool allow) override { allowCopy_ = allow; }
    bool AllowCopy() const override { return allowCopy_; }
    void SetAllowCut(bool allow) override { allowCut_ = allow; }
    bool AllowCut() const override { return allowCut_; }
    void SetAllowDragChart(bool allow) override { allowDragChart_ = allow; }
    bool AllowDragChart() const override { return allowDragChart_; }
    void SetAllowDragdrop(bool allow) override { allowDragdrop_ = allow; }
    bool AllowDragdrop() const override { return allowDragdrop_; }
    void SetAllowExtend(bool allow) override;
    bool AllowExtend() const override { return allowExtend_; }
    void SetAllowPaste(bool allow) override { allowPaste_ = allow; }
    bool AllowPaste() const override { return allowPaste_; }

    void SetVisible(bool visible) override { setVisible(visible); }
    bool IsVisible() const override { return !isHidden(); }
    void SetPdfOutput(const QString& path) override;
    QWidget* widget() override { return this; }

    // ---- view
    const zksheet::Document& document() const { return doc_; }
    void setCurrentSheet(int sheet);
    double zoom() const override { return zoom_; }
    void setZoom(double zoom) override;
    void zoomIn() override;
    void zoomOut() override;
    void setZoomListener(std::function<void(double)> listener) override;
    QPoint cursorCell() const override;
    bool showCell(int sheet, int col, int row) override;
    bool findText(const QString& text, bool forward) override;
    // The selected range of the sheet in view.
    zksheet::render::CellRange selection() const;
    void selectRange(const zksheet::render::CellRange& range);
    // The selection as tab- and newline-separated text.
    QString selectionText() const;
    // The notice shown over the sheet, empty when none.
    QString noticeText() const;
    QTabBar* tabBar() const { return tabs_; }
    // Where a cell of the sheet in view lies on the viewport.
    QRect cellRectInView(int col, int row) const;
    // ---- printing (see ISheetPrinting)
    void setPrintChoices(const zksheet::PrintChoices& choices) override { choices_ = choices; }
    const zksheet::PrintChoices& printChoices() const override { return choices_; }
    zksheet::PageSetup sheetPageSetup(int sheet) const override;
    QString lastPdfFile() const override { return lastPdf_; }
    QString pdfOutput() const override;
    bool printsToPdf() const override;
    // Previews go through the control's printer (see PrintPreview).
    zksheet::view::PreviewOutcome previewJob(const QString& jobName, const QString& title,
                                             const QPageLayout& first,
                                             const zksheet::view::PaintJob& paint) override;
    // A table that would print more pages than this (0: no limit) is printed
    // only when the user agrees: asked once for the table in batch prints
    // (PrintSheet with ask 0), for the sheet otherwise.
    void setPrintPageLimit(int pages) { pageLimit_ = pages; }
    int printPageLimit() const { return pageLimit_; }
    // Pages the last preview showed.
    int lastPreviewPages() const { return previewPages_; }
    void setTableName(const QString& name) override { tableName_ = name; }

    void copySelection();
    void cutSelection();
    void paste();

signals:
    void currentSheetChanged(int sheet);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct ViewState
    {
        zksheet::view::Selection selection;
        int scrollX = 0, scrollY = 0;
    };

    const zksheet::Sheet& shownSheet() const;
    zksheet::Sheet* sheetAt(int sheet);
    const zksheet::Sheet* sheetAt(int sheet) const;
    ViewState& state();
    const ViewState& state() const;
    int topLabelHeight() const;
    int sideLabelWidth() const;
    QRect cellArea() const;
    // The height of the rows that scroll, below any frozen title rows.
    int scrollingHeight() const;
    zksheet::view::ScreenGeometry geometry() const;
    void relayout();
    void rebuildTabs();
    void updateScrollBars();
    void saveScroll();
    void moveCursor(int dc, int dr, bool extend);
    void placeCursor(int col, int row, bool extend);
    void selectAll();
    void ensureCursorVisible();
    void showNotice(const QString& text);
    void showUnreadableNotice();
    QString txt(zksheet::render::Text id) const;
    zksheet::render::SheetPrintOptions printOptions(int sheet) const;
    QString jobName(int sheet) const;
    // False when the job is over the page limit and the user said no.
    bool pagesAgreed(int ask, int sheet);
    void zoomBy(double factor);
    void showMenu(QPoint globalPos, bool forTabs);

    zksheet::Document doc_;
    zksheet::Sheet placeholder_;
    int cur_ = 0;
    std::vector<ViewState> states_;
    ViewState emptyState_;
    double zoom_ = 1.0;
    std::function<void(double)> zoomListener_;
    zksheet::render::Language lang_ = zksheet::render::Language::English;
    QString unreadableDetail_; // why the buffer in the control was refused

    bool allowCopy_ = true, allowCut_ = true, allowDragChart_ = true, allowDragdrop_ = true,
         allowExtend_ = true, allowPaste_ = true;

    std::unique_ptr<zksheet::view::ControlPrinter> printer_;
    std::map<int, QPageLayout> pageSetups_; // per sheet, from the page set-up dialog
    zksheet::PrintChoices choices_;
    QString lastPdf_;
    int previewPages_ = 0;
    QString tableName_;
    int pageLimit_ = zksheet::render::kDefaultMaxPages;
    // The answer about the loaded table's pages, once asked.
    enum class PagesAnswer
    {
        NotAsked,
        Print,
        Skip
    } pagesAnswer_ = PagesAnswer::NotAsked;

    QTabBar* tabs_ = nullptr;
    zksheet::view::NoticeOverlay* notice_ = nullptr;
    bool rebuildingTabs_ = false;
    bool selecting_ = false;
    bool mayDrag_ = false;
    QPoint pressPos_;
    enum class Drag
    {
        None,
        Cells,
        Columns,
        Rows,
        ColumnWidth, // a column label's border: the width, for this view only
        RowHeight
    } dragMode_ = Drag::None;
    int resizing_ = -1;     // the column or row whose far border is dragged
    double resizeFrom_ = 0; // its size when the drag began
    int resizePress_ = 0;   // where the drag began, viewport pixels
    // The column or row whose far border is at `pos` in the label bands, or -1.
    int columnBorderAt(QPoint pos) const;
    int rowBorderAt(QPoint pos) const;
};
