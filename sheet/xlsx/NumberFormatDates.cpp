// Dates and times of a serial through a date section (Western and Chinese
// month and weekday names, 12-hour clocks, elapsed time, fractions of a second).
#include "DateSerial.h"
#include "NumberFormatParts.h"

#include <algorithm>
#include <cmath>

namespace zksheet::xlsx::numfmt {

namespace {

// Decimal text of v with at least width digits, zeros in front: 7 at width 2 gives "07", 2024 at
// width 2 stays "2024". The sign comes on top of the width, so -5 at width 2 gives "-05".
QString padded(long long v, int width)
{
    char buf[24];
    int n = 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    // Digits are collected last one first and read back in reverse below. The do loop runs at
    // least once, so zero still gives "0". The limit of 22 keeps both loops inside buf.
    do {
        buf[n++] = char('0' + u % 10);
        u /= 10;
    } while (u && n < 22);
    while (n < width && n < 22)
        buf[n++] = '0';
    QString out;
    out.reserve(n + 1);
    if (v < 0)
        out += QLatin1Char('-');
    while (n > 0)
        out += QLatin1Char(buf[--n]);
    return out;
}

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
// Indexed by DateParts::weekday, with 0 for Sunday; kCnDays must keep the same order.
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
const char16_t* const kCnNumerals[] = {u"一", u"二", u"三", u"四", u"五",   u"六",
                                       u"七", u"八", u"九", u"十", u"十一", u"十二"};
const char16_t* const kCnDays[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

} // namespace

// Works in two passes. The first finds how finely the section shows time and whether it uses a
// 12-hour clock; the serial is then rounded once to that precision and cut into its parts, and the
// second pass writes each token from those parts.
QString formatDate(const Section& s, double v, bool date1904)
{
    int sub = 0;
    bool twelve = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Token::SubSecond)
            sub = std::max(sub, t.n);
        // An AM/PM mark changes the hours of the whole section and often stands after them, so it
        // has to be known before any hour is written.
        if (t.kind == Token::AmPm)
            twelve = true;
    }
    // Units per second at the finest fraction shown: 1 without a fraction, 1000 for three digits.
    // The parser caps the digits at 3, which keeps total far from overflowing.
    long long unit = 1;
    for (int k = 0; k < sub; ++k)
        unit *= 10;
    // Written as a negation so that NaN is turned away together with negative values.
    if (!(v >= 0) || v > 2958466.0 * 2)
        return {};
    // Rounding comes before the split so that a carry reaches every part. With no fraction shown,
    // 0.999999 is 86399.91 seconds, rounds to 86400 and becomes 00:00:00 of the next day, never a
    // second of 60.
    const long long total = std::llround(v * 86400.0 * double(unit));
    const long long perDay = 86400LL * unit;
    const long long days = total / perDay;
    const long long inDay = total % perDay;
    const std::optional<DateParts> date = dateOfSerial(days, date1904);
    if (!date)
        return {};
    const long long secs = inDay / unit;
    const long long fraction = inDay % unit;
    const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);
    const long long totalSecs = total / unit;

    QString out;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Year:
            out += t.n == 2 ? padded(date->year % 100, 2) : padded(date->year, 4);
            break;
        case Token::Month:
            // One or two letters give the number. From three on it is a name: "3月" or "三月" in a
            // Chinese section, otherwise "Mar", "March", or the single letter "M" for five.
            if (t.n <= 2)
                out += padded(date->month, t.n);
            else if (s.chinese)
                out += t.n == 3 ? QStringLiteral("%1月").arg(date->month)
                                : QString::fromUtf16(kCnNumerals[date->month - 1]) +
                                      QStringLiteral("月");
            else if (t.n == 3)
                out += QString::fromLatin1(kMonths[date->month - 1]).left(3);
            else if (t.n == 4)
                out += QString::fromLatin1(kMonths[date->month - 1]);
            else
                out += QString::fromLatin1(kMonths[date->month - 1]).left(1);
            break;
        case Token::Day:
            if (t.n <= 2)
                out += padded(date->day, t.n);
            else if (s.chinese)
                out += (t.n == 3 ? QStringLiteral("周") : QStringLiteral("星期")) +
                       QString::fromUtf16(kCnDays[date->weekday]);
            else
                out += t.n == 3 ? QString::fromLatin1(kDays[date->weekday]).left(3)
                                : QString::fromLatin1(kDays[date->weekday]);
            break;
        case Token::WeekdayCn:
            // Three letters give the bare numeral (一), four put 星期 before it.
            out += (t.n == 3 ? QString() : QStringLiteral("星期")) +
                   QString::fromUtf16(kCnDays[date->weekday]);
            break;
        case Token::Hour: {
            int h = hour;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += padded(h, t.n);
            break;
        }
        case Token::Minute:
            out += padded(minute, t.n);
            break;
        case Token::Second:
            out += padded(second, t.n);
            break;
        case Token::SubSecond: {
            // The fraction was taken at the section's finest precision, so a shorter token drops
            // digits from the end: 256 thousandths shown with one digit give ".2". The point is
            // written here because the parser folded it into this token.
            long long f = fraction;
            for (int k = t.n; k < sub; ++k)
                f /= 10;
            out += QLatin1Char('.') + padded(f, t.n);
            break;
        }
        case Token::AmPm: {
            const bool pm = hour >= 12;
            const QString& w = t.text;
            if (w.startsWith(u"上"))
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
            else if (w.size() == 5) // AM/PM, am/pm: as written
                out += pm ? w.mid(3, 2) : w.left(2);
            else
                out += pm ? w.mid(2, 1) : w.left(1);
            break;
        }
        case Token::Elapsed: {
            // Elapsed units count from serial zero and do not wrap at a day: 1.5 shows as 36 under
            // [h] and as 2160 under [m].
            const long long e = t.ch == QLatin1Char('h')   ? totalSecs / 3600
                                : t.ch == QLatin1Char('m') ? totalSecs / 60
                                                           : totalSecs;
            out += padded(e, t.n);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

} // namespace zksheet::xlsx::numfmt
