// Internal helpers of zksheet_core: strict UTF-8 and number formatting.
#pragma once

#include "SheetDocument.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace zksheet {

// Number of bytes of the first invalid UTF-8 sequence's start, or -1 when
// all of [p, p+n) is valid UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
std::ptrdiff_t firstInvalidUtf8(const char* p, size_t n);
inline bool isValidUtf8(const char* p, size_t n)
{
    return firstInvalidUtf8(p, n) < 0;
}

// QString from UTF-8 that keeps a leading U+FEFF (QString::fromUtf8 drops
// an initial byte-order mark, which would change cell texts).
QString utf8ToString(const char* p, size_t n);

// UTF-8 byte length of s, or -1 if s holds a lone surrogate.
qsizetype utf8Length(const QString& s);

// Shortest text that reads back as the same double (integers without
// exponent or fraction); d must be finite.
QByteArray formatDouble(double d);

// Parses a plain decimal number ([+-]digits[.digits][e[+-]digits], also
// ".5" and "5."), surrounding spaces allowed; nullopt otherwise or when not
// finite.
bool parseNumber(const QString& s, double* out);

} // namespace zksheet
