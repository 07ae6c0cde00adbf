// Workbook import: an .xlsx file (Office Open XML spreadsheet, as Excel and
// WPS write it) into a sheet document, every worksheet a sheet, cells with
// the texts the spreadsheet shows. docs/sheet-format.md says what is kept.
#pragma once

#include "SheetDocument.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>

namespace zksheet {

// Bounds of one import (the defaults suit real workbooks; tests lower them).
struct XlsxLimits
{
    int64_t maxPartBytes = int64_t(1) << 30;  // inflated bytes of one part
    int64_t maxTotalBytes = int64_t(2) << 30; // inflated bytes of all parts read
    int64_t ratioFloorBytes = 64 << 20;       // any ratio is accepted below this
    int64_t maxRatio = 400;                   // inflated / compressed bytes above it
    int64_t maxCells = 10'000'000;            // cells, row sizes and merged ranges of all sheets
    int64_t maxSharedStrings = 20'000'000;
    int64_t maxMergesPerSheet = 1'000'000;
    // What the import may hold in memory (strings, cells, merges); 0 for
    // max(512 MB, 32 × the workbook's size).
    int64_t maxMemoryBytes = 0;
};

struct XlsxImport
{
    Document document;
    QStringList notes; // what the reader should know (e.g. formulas without values)
};

// The document of a workbook's bytes, or a refusal with the reason.
Result<XlsxImport> documentFromXlsx(const QByteArray& bytes, const XlsxLimits& limits = {});

} // namespace zksheet
