// One worksheet part (xl/worksheets/sheetN.xml) into a sheet: cells with
// the texts they show, sizes, hidden rows and columns, merges, view flags
// and page set-up.
#pragma once

#include "ImportMemory.h"
#include "SheetDocument.h"
#include "WorkbookStyles.h"
#include "XmlPart.h"

#include <vector>

namespace zksheet::xlsx {

struct WorksheetContext
{
    const WorkbookStyles& styles;
    const std::vector<QString>& sharedStrings;
    bool date1904 = false;
    int64_t cellBudget = 0; // cells, row sizes and merges the workbook may still add
    int64_t maxMerges = 0;  // merged ranges of one sheet
    int64_t formulasWithoutValue = 0;
    QString missingSharedStrings; // the shared-strings part named but not in the archive
    ImportMemory& memory;         // cells, row sizes and merges, counted as they are added
};

// Fills `sheet` (its name already set); false and *error (naming the cell
// where there is one) when the part is malformed or over a limit.
bool readWorksheet(XmlPart& xml, WorksheetContext& ctx, Sheet& sheet, QString* error);

// "B3" → column 1, row 2; false for anything else or beyond the limits.
bool parseCellRef(QStringView ref, int* col, int* row);
// "A1:C2" (or one cell) → a range.
bool parseRange(QStringView ref, int* c0, int* r0, int* c1, int* r1);
// Pixels of a column width in character units at a maximum digit width
// of `digit` pixels, as spreadsheets round it.
double columnPixels(double chars, int digit);

} // namespace zksheet::xlsx
