// A sheet control that records every call the windows make, in order, for the
// tests where the sequence of calls is the point.
#pragma once

#include "ISheetControl.h"

#include <QWidget>

#include <string>
#include <vector>

namespace apptest {

class RecordingSheetControl : public QWidget, public ISheetControl
{
    Q_OBJECT

public:
    explicit RecordingSheetControl(QWidget* parent = nullptr);

    // "ReadFromBuffer(2 sheets)", "ShowTopLabel(1,0)", "SetAllowCopy(0)", ...
    mutable std::vector<std::string> calls;
    // What GetTotalSheets answers: the sheets of the last document read.
    int nSheets = 0;
    int nReads = 0;
    // A call of this name throws once it is recorded, as a control refusing it would.
    std::string failOn;
    static constexpr const char* FailText = "表格控件拒绝了这一操作";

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
    void SetAllowCopy(bool allow) override;
    bool AllowCopy() const override { return bAllowCopy; }
    void SetAllowCut(bool allow) override;
    bool AllowCut() const override { return bAllowCut; }
    void SetAllowDragChart(bool allow) override;
    bool AllowDragChart() const override { return bAllowDragChart; }
    void SetAllowDragdrop(bool allow) override;
    bool AllowDragdrop() const override { return bAllowDragdrop; }
    void SetAllowExtend(bool allow) override;
    bool AllowExtend() const override { return bAllowExtend; }
    void SetAllowPaste(bool allow) override;
    bool AllowPaste() const override { return bAllowPaste; }
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return !isHidden(); }
    void SetPdfOutput(const QString& path) override;
    QWidget* widget() override { return this; }

    // The view: setZoom, zoomIn, zoomOut, showCell and findText are recorded
    // ("showCell(1,2,3)", "findText(word,1)"); the zoom steps by a quarter and
    // the listener hears it. findText answers bFindHits and moves nothing.
    double zoom() const override { return dZoom; }
    void setZoom(double zoom) override;
    void zoomIn() override;
    void zoomOut() override;
    void setZoomListener(std::function<void(double)> listener) override;
    QPoint cursorCell() const override { return cursor; }
    bool showCell(int sheet, int col, int row) override;
    bool findText(const QString& text, bool forward) override;
    double dZoom = 1.0;
    QPoint cursor;
    int nCursorSheet = 0;
    bool bFindHits = false;

    // Printing: choices kept as set; no job ever becomes a PDF file here.
    void setPrintChoices(const zksheet::PrintChoices& choices) override { printChoices_ = choices; }
    const zksheet::PrintChoices& printChoices() const override { return printChoices_; }
    zksheet::PageSetup sheetPageSetup(int /*sheet*/) const override { return {}; }
    QString pdfOutput() const override { return {}; }
    bool printsToPdf() const override { return false; }
    QString lastPdfFile() const override { return {}; }
    void setTableName(const QString& /*name*/) override {}
    // Recorded as "previewJob(TITLE)"; nothing is painted.
    zksheet::view::PreviewOutcome previewJob(const QString& jobName, const QString& title,
                                             const QPageLayout& first,
                                             const zksheet::view::PaintJob& paint) override;

private:
    void Record(std::string call) const;
    zksheet::PrintChoices printChoices_;
    std::function<void(double)> zoomListener_;

    bool bAllowCopy = true, bAllowCut = true, bAllowDragChart = true, bAllowDragdrop = true,
         bAllowExtend = true, bAllowPaste = true;
};

} // namespace apptest
