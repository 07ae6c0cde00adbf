/*
 * Overlay state lives in the control as print parameters plus a hide flag on each form text cell.
 * The two runners set it, do the printing and clear it in a closing step. RunOverlaid prepares all
 * sheets before one job, while PrintSheetsOverlaid prepares each sheet just before its own print.
 */
#include "app/printing/OverlayPrint.h"

#include "ISheetControl.h"
#include "app/errors/GuardedBlock.h"

namespace {

void SetPrintParams(ISheetControl& control, const zksheet::PrintParams& params)
{
    control.PrintPara(params.p1, params.p2, params.p3, params.p4);
}

} // namespace

void SetSheetOverlayHide(ISheetControl& control, int sheet, bool hide)
{
    const int cols = control.GetCols(sheet);
    const int rows = control.GetRows(sheet);
    const int flag = hide ? 1 : 0;
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
            if (control.GetCellInput(col, row, sheet) == zksheet::kInputOverlayText)
                control.SetCellPrintHide(col, row, sheet, flag);
}

void PrepareOverlayPrint(ISheetControl& control, bool on, int sheetCount)
{
    SetPrintParams(control, on ? OverlayPrintParams : NormalPrintParams);
    for (int sheet = 0; sheet < sheetCount; ++sheet)
        SetSheetOverlayHide(control, sheet, on);
}

void RunOverlaid(ISheetControl& control, const std::function<void()>& job)
{
    // Read once, so switching off covers the same sheets as switching on, whatever job does to the
    // control.
    const int sheets = control.GetTotalSheets();
    RunWithClosingStep(
        [&] {
            PrepareOverlayPrint(control, true, sheets);
            job();
        },
        [&] { PrepareOverlayPrint(control, false, sheets); });
}

void PrintSheetsOverlaid(ISheetControl& control, const std::function<void(int sheet)>& printSheet)
{
    const int sheets = control.GetTotalSheets();
    RunWithClosingStep(
        [&] {
            SetPrintParams(control, OverlayPrintParams);
            for (int sheet = 0; sheet < sheets; ++sheet) {
                // Sheets already printed stay hidden until the closing step, which clears sheets 0
                // to sheets-1, including those a failed run never reached.
                SetSheetOverlayHide(control, sheet, true);
                printSheet(sheet);
            }
        },
        [&] { PrepareOverlayPrint(control, false, sheets); });
}
