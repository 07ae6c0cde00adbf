// The workbook's shared string table (xl/sharedStrings.xml).
#pragma once

#include "ImportMemory.h"
#include "XmlPart.h"

#include <QString>

#include <vector>

namespace zksheet::xlsx {

// Reads every <si>, each counted against memory as it is read; refuses more
// than maxStrings items. On failure returns false with the reason in *error.
bool readSharedStrings(XmlPart& xml, int64_t maxStrings, ImportMemory& memory,
                       std::vector<QString>* out, QString* error);

} // namespace zksheet::xlsx
