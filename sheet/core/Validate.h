// The rules a valid document keeps. validateDocument() (SheetDocument.h)
// applies them all at the end of every read; the readers also apply them part
// by part, and the JSON reader field by field, so that an error names the
// place it was found.
#pragma once

#include "SheetDocument.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <limits>

namespace zksheet {

// A range of values: lo..hi, or (lo, hi] when lo itself is not allowed.
// Never holds for NaN or infinity.
struct Range
{
    double lo = 0, hi = 0;
    bool aboveLo = false;

    bool holds(double v) const
    {
        return std::isfinite(v) && (aboveLo ? v > lo : v >= lo) && v <= hi;
    }
    // "0..409" or "(0, 10000]".
    QString bounds() const;
    // "<v> out of range <bounds>".
    QString refusal(double v) const;
};

namespace rules {

inline constexpr Range kFontSize{kMinFontSize, kMaxFontSize};
inline constexpr Range kCols{0, kMaxCols};
inline constexpr Range kRows{0, kMaxRows};
inline constexpr Range kDefaultColWidth{0, kMaxColWidth, true};
inline constexpr Range kDefaultRowHeight{0, kMaxRowHeight, true};
inline constexpr Range kColWidth{0, kMaxColWidth};
inline constexpr Range kRowHeight{0, kMaxRowHeight};
inline constexpr Range kMargin{0, kMaxMargin};
inline constexpr Range kScale{kMinScale, kMaxScale};
inline constexpr Range kTitleRows{0, kMaxRows};
// A cell's number: any finite value.
inline constexpr Range kCellNumber{-std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()};

} // namespace rules

// Empty when `text` is valid Unicode of at most maxBytes UTF-8 bytes; else
// "not valid Unicode (lone surrogate)" or "<n> UTF-8 bytes, more than the
// limit <maxBytes>".
QString textRefusal(const QString& text, int maxBytes);
// Empty when a document may have that many styles or sheets; else why not.
QString styleCountRefusal(size_t count);
QString sheetCountRefusal(size_t count);

// One part of a document: empty when valid, else "<where>: <what>".
QString validateStyle(const Style& st, const QString& where);
QString validateSheetShape(const Sheet& sh, const QString& where);
QString validatePage(const PageSetup& p, const QString& where);

} // namespace zksheet
