// Switching a sheet control into and out of overlay printing ("套打"): the
// fixed form text is left off the paper, so only the filled-in values land
// on the pre-printed form.
#pragma once

class ISheetControl;

// Writes the print-hide flag (1 when hide, else 0) of every input-type-5 cell
// of one sheet; other cells are not touched.
void SetSheetOverlayHide(ISheetControl& control, int sheet, bool hide);

// On: overlay print parameters and the form text of sheets 0 .. sheetCount-1
// hidden. Off: normal parameters and that form text printed again. Off does
// not bring back earlier flags; pass the count that was used to switch on.
void PrepareOverlayPrint(ISheetControl& control, bool on, int sheetCount);
