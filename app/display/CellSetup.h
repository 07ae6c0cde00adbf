// How both windows put a table into the sheet control: the document read,
// the editing features switched off and the label settings applied to every
// sheet, in that order.
#pragma once

class ISheetControl;
class QByteArray;

void ReadTableIntoCell(ISheetControl& cell, const QByteArray& document, bool showColLabels,
                       bool showRowLabels);

// The six editing features off: the viewer only shows and prints tables.
void SwitchEditingOff(ISheetControl& cell);

// Column labels (top) or row labels (side) on or off on every sheet.
void ShowTopLabels(ISheetControl& cell, bool show);
void ShowSideLabels(ISheetControl& cell, bool show);
