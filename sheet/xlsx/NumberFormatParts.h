// The parsed form of a number format code and the helpers its parts share:
// the parser, digit rounding and grouping, dates, fractions and General.
// Private to the number format files.
#pragma once

#include "NumberFormat.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace zksheet::xlsx {

struct NumberFormat::Token
{
    enum Kind
    {
        Literal,
        Digit, // '0', '#', '?' in ch
        Point,
        Comma,
        Percent,
        Exp,   // ch '+' or '-'
        Slash, // fraction bar
        Text,  // @
        General,
        Year,      // n 2 or 4
        Month,     // n 1 … 5
        Minute,    // n 1, 2
        Day,       // n 1 … 4
        Hour,      // n 1, 2
        Second,    // n 1, 2
        SubSecond, // n digits
        AmPm,      // text "AM/PM", "A/P", …
        Elapsed,   // ch 'h', 'm', 's'; n width
        WeekdayCn, // aaa, aaaa
        MonthOrMinute,
    };
    Kind kind = Literal;
    QString text;
    QChar ch;
    int n = 0;
};

struct NumberFormat::Section
{
    std::vector<Token> tokens;
    bool hasCondition = false;
    QString condOp;
    double condValue = 0;
    bool isDate = false;
    bool isText = false;
    bool hasGeneral = false;
    bool hasDigits = false;
    bool grouping = false;
    bool chinese = false;
    int percent = 0;
    int scale = 0; // thousands divided away
    bool matches(double v) const
    {
        if (condOp == QLatin1String("<"))
            return v < condValue;
        if (condOp == QLatin1String("<="))
            return v <= condValue;
        if (condOp == QLatin1String(">"))
            return v > condValue;
        if (condOp == QLatin1String(">="))
            return v >= condValue;
        if (condOp == QLatin1String("<>"))
            return v != condValue;
        return v == condValue;
    }
};

namespace numfmt {

using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

constexpr int kMaxPlaces = 30; // decimal places, exponent digits

// Parsing: the code cut at its unquoted ';' (at most four sections), and
// one section's tokens.
QStringList splitSections(const QString& code);
Section parseSection(const QString& code);

// Decimal digits of |x| rounded half away from zero to `places` decimals,
// working on the 15 significant digits spreadsheets keep.
struct Decimal
{
    std::string whole; // no leading zeros; empty for zero
    std::string frac;  // exactly `places` digits
};

// |x| as 15 significant decimal digits and the exponent of the first.
struct Significant
{
    char digits[15] = {};
    int exp = 0;
    bool zero = true;
};

Significant significant(double x);
Decimal roundDecimal(const Significant& sg, int places);
Decimal roundDecimal(double x, int places);
bool allZero(const std::string& s);
QLatin1StringView latin1(const std::string& s);
// Thousands separators between the digits.
std::string group(const std::string& digits);
// Digits of an integer into placeholders, right-aligned; extra digits go
// to the first placeholder. Plain ASCII strings: short ones need no heap.
std::vector<std::string> fillRight(const std::string& digits, const std::vector<QChar>& ph);

// A date or time section applied to a serial; empty when out of range.
QString formatDate(const Section& s, double v, bool date1904);

// A fraction section ("# ?/?", "?/8") applied to |v| (x, already scaled).
// slashAt: the index of the fraction bar among the section's tokens.
QString formatFraction(const Section& s, double x, double v, bool minus, size_t slashAt);

} // namespace numfmt
} // namespace zksheet::xlsx
