// Switching a sheet control into and out of overlay printing ("套打"): the
// fixed form text is left off the paper, so only the filled-in values land
// on the pre-printed form. The one place that knows overlay printing's
// parameters and the order of its steps.
#pragma once

#include "SheetDocument.h"

#include <functional>

class ISheetControl;

// No borders or grid lines, fills and colours, no page numbers, no labels.
inline constexpr zksheet::PrintParams OverlayPrintParams{0, 1, 0, 0};
// What the control prints with again once overlay printing is over.
inline constexpr zksheet::PrintParams NormalPrintParams{1, 1, 0, 0};

// Writes the print-hide flag (1 when hide, else 0) of every input-type-5 cell
// of one sheet; other cells are not touched.
void SetSheetOverlayHide(ISheetControl& control, int sheet, bool hide);

// On: overlay print parameters and the form text of sheets 0 .. sheetCount-1
// hidden. Off: normal parameters and that form text printed again. Off does
// not bring back earlier flags; pass the count that was used to switch on.
void PrepareOverlayPrint(ISheetControl& control, bool on, int sheetCount);

// The table in the control, overlay on for the length of job (a print or a
// preview of it), then off again however job ends: the table on screen never
// stays in overlay state.
void RunOverlaid(ISheetControl& control, const std::function<void()>& job);

// A batch's table in overlay mode: the parameters on, then each sheet's form
// text hidden just before printSheet(sheet) prints it; off again at the end,
// however the printing ends.
void PrintSheetsOverlaid(ISheetControl& control, const std::function<void(int sheet)>& printSheet);
