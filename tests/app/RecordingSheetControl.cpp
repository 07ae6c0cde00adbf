/*
 * Writes each logged call as a line of text, so a test can compare a whole sequence with an
 * expected list. Methods build an entry, with Call when there are integer arguments, and hand it
 * to Record, which stores it and then throws if failOn names that call. Besides the log, a little
 * state is kept, such as sheet count, cursor, zoom and editing switches. Where a method sets its
 * state relative to the Record line decides whether the change survives a forced failure.
 */
#include "RecordingSheetControl.h"

#include "SheetDocument.h"

#include <stdexcept>

namespace apptest {

namespace {

// Arguments are joined by commas without spaces, and a bool in the list becomes 0 or 1: name
// "ShowTopLabel" with {1, 0} gives "ShowTopLabel(1,0)".
std::string Call(const char* name, std::initializer_list<int> args)
{
    std::string text = std::string(name) + "(";
    bool bFirst = true;
    for (const int a : args) {
        if (!bFirst)
            text += ",";
        text += std::to_string(a);
        bFirst = false;
    }
    return text + ")";
}

} // namespace

RecordingSheetControl::RecordingSheetControl(QWidget* parent) : QWidget(parent) {}

// Const because the getters log too; calls is mutable for that reason.
void RecordingSheetControl::Record(std::string call) const
{
    // The added "(" demands the full name: failOn "Print" looks for "Print(" and so leaves
    // "PrintSheet(1,0)" alone. This must be worked out before the next line moves the string away.
    const bool bFail = !failOn.empty() && call.starts_with(failOn + "(");
    calls.push_back(std::move(call));
    if (bFail)
        throw std::runtime_error(FailText);
}

void RecordingSheetControl::LocalizeControl(int localeId)
{
    Record(Call("LocalizeControl", {localeId}));
}

int RecordingSheetControl::ReadFromBuffer(const QByteArray& buffer)
{
    // Counts attempts, so a buffer that cannot be read raises it as well.
    ++nReads;
    const zksheet::DocumentResult doc = zksheet::readDocument(buffer);
    // A failed read sets the count to 0 and is logged as "ReadFromBuffer(0 sheets)"; the return
    // value tells it apart from a document without sheets.
    nSheets = doc ? static_cast<int>(doc->sheets.size()) : 0;
    nCursorSheet = 0;
    cursor = QPoint();
    Record("ReadFromBuffer(" + std::to_string(nSheets) + " sheets)");
    return doc ? 1 : 0;
}

int RecordingSheetControl::GetTotalSheets() const
{
    Record("GetTotalSheets()");
    return nSheets;
}

int RecordingSheetControl::GetCurSheet() const
{
    Record("GetCurSheet()");
    return nCursorSheet;
}

void RecordingSheetControl::ShowTopLabel(int show, int sheet)
{
    Record(Call("ShowTopLabel", {show, sheet}));
}

void RecordingSheetControl::ShowSideLabel(int show, int sheet)
{
    Record(Call("ShowSideLabel", {show, sheet}));
}

void RecordingSheetControl::DeleteSheet(int first, int count)
{
    Record(Call("DeleteSheet", {first, count}));
    // Only a range from sheet 0 to the end changes the count. With three sheets, (0,3) gives 0
    // while (1,1) leaves 3.
    if (first == 0 && count >= nSheets)
        nSheets = 0;
}

void RecordingSheetControl::PrintPageSetup()
{
    Record("PrintPageSetup()");
}

void RecordingSheetControl::PrintSheet(int ask, int sheet)
{
    Record(Call("PrintSheet", {ask, sheet}));
}

void RecordingSheetControl::PrintPreview(int sheet)
{
    Record(Call("PrintPreview", {sheet}));
}

void RecordingSheetControl::PrintPara(int p1, int p2, int p3, int p4)
{
    Record(Call("PrintPara", {p1, p2, p3, p4}));
}

int RecordingSheetControl::GetCols(int sheet) const
{
    Record(Call("GetCols", {sheet}));
    return 0;
}

int RecordingSheetControl::GetRows(int sheet) const
{
    Record(Call("GetRows", {sheet}));
    return 0;
}

int RecordingSheetControl::GetCellInput(int col, int row, int sheet) const
{
    Record(Call("GetCellInput", {col, row, sheet}));
    return 0;
}

void RecordingSheetControl::SetCellPrintHide(int col, int row, int sheet, int hide)
{
    Record(Call("SetCellPrintHide", {col, row, sheet, hide}));
}

void RecordingSheetControl::SetAllowCopy(bool allow)
{
    // Set before logging, so AllowCopy reports the new value even when the call is made to throw.
    // The other five switches follow the same order.
    bAllowCopy = allow;
    Record(Call("SetAllowCopy", {allow}));
}

void RecordingSheetControl::SetAllowCut(bool allow)
{
    bAllowCut = allow;
    Record(Call("SetAllowCut", {allow}));
}

void RecordingSheetControl::SetAllowDragChart(bool allow)
{
    bAllowDragChart = allow;
    Record(Call("SetAllowDragChart", {allow}));
}

void RecordingSheetControl::SetAllowDragdrop(bool allow)
{
    bAllowDragdrop = allow;
    Record(Call("SetAllowDragdrop", {allow}));
}

void RecordingSheetControl::SetAllowExtend(bool allow)
{
    bAllowExtend = allow;
    Record(Call("SetAllowExtend", {allow}));
}

void RecordingSheetControl::SetAllowPaste(bool allow)
{
    bAllowPaste = allow;
    Record(Call("SetAllowPaste", {allow}));
}

void RecordingSheetControl::SetVisible(bool visible)
{
    // Logged first, so a forced failure leaves the widget's visibility as it was.
    Record(Call("SetVisible", {visible}));
    setVisible(visible);
}

void RecordingSheetControl::SetPdfOutput(const QString& /*path*/)
{
    Record("SetPdfOutput()");
}

void RecordingSheetControl::setZoom(double zoom)
{
    // Logged as a whole percentage: 1.25 becomes "setZoom(125%)", with no floating-point digits to
    // match.
    Record("setZoom(" + std::to_string(qRound(zoom * 100)) + "%)");
    dZoom = zoom;
    if (zoomListener_)
        zoomListener_(dZoom);
}

void RecordingSheetControl::zoomIn()
{
    Record("zoomIn()");
    dZoom += 0.25;
    if (zoomListener_)
        zoomListener_(dZoom);
}

void RecordingSheetControl::zoomOut()
{
    Record("zoomOut()");
    dZoom -= 0.25;
    if (zoomListener_)
        zoomListener_(dZoom);
}

void RecordingSheetControl::setZoomListener(std::function<void(double)> listener)
{
    zoomListener_ = std::move(listener);
}

bool RecordingSheetControl::showCell(int sheet, int col, int row)
{
    Record(Call("showCell", {sheet, col, row}));
    // Before a successful read nSheets is 0, so every sheet is turned down and the cursor stays
    // put. Column and row are not checked.
    if (sheet < 0 || sheet >= nSheets)
        return false;
    nCursorSheet = sheet;
    cursor = QPoint(col, row);
    return true;
}

bool RecordingSheetControl::findText(const QString& text, bool forward)
{
    Record("findText(" + text.toStdString() + "," + std::to_string(int(forward)) + ")");
    return bFindHits;
}

zksheet::view::PreviewOutcome
RecordingSheetControl::previewJob(const QString& /*jobName*/, const QString& title,
                                  const QPageLayout& /*first*/,
                                  const zksheet::view::PaintJob& /*paint*/)
{
    Record("previewJob(" + title.toStdString() + ")");
    return {};
}

} // namespace apptest
