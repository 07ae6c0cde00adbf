// CSV import: documentFromCsv() (declared in SheetDocument.h).
#pragma once

#include "SheetDocument.h"

namespace zksheet {

// documentFromCsv() of bytes in the named encoding (any name iconv knows);
// an empty name detects the encoding as the shorter form does.
DocumentResult documentFromCsv(const QByteArray& bytes, const QString& sheetName,
                               const TextMeasure* measure, const QByteArray& encoding);

// Decodes CSV bytes to text: UTF-8 (a BOM is dropped) when the bytes are
// valid UTF-8, GB18030 otherwise. On failure returns nullopt and sets *error.
std::optional<QString> decodeCsvText(const QByteArray& bytes, QString* error,
                                     const char** encoding = nullptr);

// Decodes CSV bytes written in the named encoding (any name iconv knows:
// "WINDOWS-1252", "LATIN1", "UTF-16", …); a leading byte-order mark is
// dropped. On failure returns nullopt and sets *error.
std::optional<QString> decodeCsvTextAs(const QByteArray& bytes, const QByteArray& encoding,
                                       QString* error);

} // namespace zksheet
