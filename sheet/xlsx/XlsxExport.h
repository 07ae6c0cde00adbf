// Workbook export: a sheet document written as an .xlsx workbook (through
// libxlsxwriter) that Excel and WPS open showing the texts the document
// shows, laid out and set up for printing as the document is.
// docs/sheet-format.md says what is kept and what a workbook cannot hold.
#pragma once

#include "SheetDocument.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zksheet {

// What a document holds that the workbook cannot, one kind each.
enum class XlsxLoss
{
    SheetNames,        // names made valid and unique
    Paper16K,          // written as JIS B5
    Paper8K,           // written as JIS B4
    HiddenLabels,      // row and column labels always show
    PrintWithoutLines, // print parameter 1 off
    PrintWithoutFills, // print parameter 2 off
    InputTypes,
    PrintHide,
    CoveredTexts,   // texts under merged ranges
    UnshownNumbers, // numbers no format shows as their text: written as text
    Transparency,   // colours written opaque
    LongTexts,      // cut at 32,767 bytes
    WideColumns,    // narrowed to 1,790 pixels
    TallRows,       // lowered to 409 points
    LongFontNames,  // over 127 bytes: the default font instead
};

// What the loss is, in English, for the command line.
QString xlsxLossText(XlsxLoss loss);

// Writes `doc` as a workbook at `path` (a file there is overwritten: callers
// write to a temporary name and rename it). The same document always gives
// the same bytes. On success, the value lists what the workbook could not
// hold, each kind once, in the enumeration's order; a document that breaks
// the model's rules is refused before anything is written.
Result<std::vector<XlsxLoss>> writeXlsxFile(const Document& doc, const QString& path);

namespace xlsx {

// The worksheet names of the document's sheets, in order: at most 31
// characters, none of [ ] : * ? / \, not starting or ending with an
// apostrophe, never empty, unique without regard to case.
QStringList workbookSheetNames(const Document& doc);

// A number format code that shows `value` exactly as `text` ("" for
// General), or nullopt when none of the usual codes does.
std::optional<QString> formatShowing(double value, const QString& text);

// The number a text is written as: set when the General format shows that
// number back as exactly the same text (18650.5, -3; not 0012 or 1,234.50).
std::optional<double> generalValueOf(const QString& text);

} // namespace xlsx
} // namespace zksheet
