// A worksheet's print settings as the sheet document's page set-up carries
// them: paper, orientation, margins, scale or fit to width, centring, and
// row and column headings on the paper.
#pragma once

#include "SheetDocument.h"
#include "XmlPart.h"

#include <optional>

namespace zksheet::xlsx {

// The paper of a spreadsheet paper-size code (1 Letter, 9 A4, …); nullopt
// for sizes the document cannot name.
std::optional<Paper> paperOfCode(int code);

// Applies one of <pageSetup>, <pageMargins>, <printOptions> or
// <pageSetUpPr> (the current start element) to the sheet.
void applyPageElement(const XmlPart& xml, Sheet& sheet);

} // namespace zksheet::xlsx
