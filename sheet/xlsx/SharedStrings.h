// The workbook's shared string table (xl/sharedStrings.xml).
#pragma once

#include "XmlPart.h"

#include <QString>

#include <vector>

namespace zksheet::xlsx {

// Reads every <si>; refuses more than maxStrings items. On failure returns
// false with the reason in *error.
bool readSharedStrings(XmlPart& xml, int64_t maxStrings, std::vector<QString>* out, QString* error);

} // namespace zksheet::xlsx
