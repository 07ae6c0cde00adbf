#include "OverlayPrint.h"

#include "ISheetControl.h"
#include "SheetDocument.h"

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
    if (on)
        control.PrintPara(0, 1, 0, 0);
    else
        control.PrintPara(1, 1, 0, 0);
    for (int sheet = 0; sheet < sheetCount; ++sheet)
        SetSheetOverlayHide(control, sheet, on);
}
