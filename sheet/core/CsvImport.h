// CSV import: documentFromCsv() (declared in SheetDocument.h).
#pragma once

#include "SheetDocument.h"

namespace zksheet {

// Decodes CSV bytes to text: UTF-8 (a BOM is dropped) when the bytes are
// valid UTF-8, GB18030 otherwise. On failure returns nullopt and sets *error.
std::optional<QString> decodeCsvText(const QByteArray& bytes, QString* error,
                                     const char** encoding = nullptr);

} // namespace zksheet
