/*
 * Loads a document into the sheet control and then applies the viewer's settings to it: editing
 * features off, labels shown or hidden. The label functions can also be called alone to change a
 * table already loaded.
 */
#include "app/display/CellSetup.h"

#include "ISheetControl.h"

#include <QByteArray>

void ReadTableIntoCell(ISheetControl& cell, const QByteArray& document, bool showColLabels,
                       bool showRowLabels)
{
    // The document goes in first, because the label steps loop over the sheet count the control
    // reports afterwards; 3 sheets give indexes 0, 1 and 2.
    cell.ReadFromBuffer(document);
    SwitchEditingOff(cell);
    ShowTopLabels(cell, showColLabels);
    ShowSideLabels(cell, showRowLabels);
}

void SwitchEditingOff(ISheetControl& cell)
{
    cell.SetAllowCopy(false);
    cell.SetAllowCut(false);
    cell.SetAllowDragChart(false);
    cell.SetAllowDragdrop(false);
    cell.SetAllowExtend(false);
    cell.SetAllowPaste(false);
}

void ShowTopLabels(ISheetControl& cell, bool show)
{
    const int sheets = cell.GetTotalSheets();
    for (int sheet = 0; sheet < sheets; ++sheet)
        cell.ShowTopLabel(show ? 1 : 0, sheet);
}

void ShowSideLabels(ISheetControl& cell, bool show)
{
    const int sheets = cell.GetTotalSheets();
    for (int sheet = 0; sheet < sheets; ++sheet)
        cell.ShowSideLabel(show ? 1 : 0, sheet);
}
