#include "NumberFormat.h"
#include "DateSerial.h"

#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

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

namespace {

using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

constexpr int kMaxTokens = 512;
constexpr int kMaxPlaces = 30; // decimal places, exponent digits

QStringList splitSections(const QString& code)
{
    QStringList out;
    QString cur;
    bool quote = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quote) {
            quote = c != QLatin1Char('"');
        } else if (bracket) {
            bracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            quote = true;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
        } else if ((c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) &&
                   i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
            continue;
        } else if (c == QLatin1Char(';')) {
            out.append(cur);
            cur.clear();
            if (out.size() == 4)
                return out; // a fifth section is never used
            continue;
        }
        cur += c;
    }
    out.append(cur);
    return out;
}

bool isChineseLcid(const QString& locale)
{
    bool ok = false;
    const uint lcid = locale.toUInt(&ok, 16) & 0xFFFF;
    if (ok)
        return lcid == 0x0804 || lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1004 ||
               lcid == 0x1404;
    return locale.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
}

void addLiteral(Section& s, const QString& text)
{
    if (!s.tokens.empty() && s.tokens.back().kind == Token::Literal)
        s.tokens.back().text += text;
    else
        s.tokens.push_back(Token{Token::Literal, text, {}, 0});
}

int runLength(const QString& code, qsizetype i, QChar lower)
{
    int n = 0;
    while (i + n < code.size() && code[i + n].toLower() == lower)
        ++n;
    return n;
}

bool startsWithCi(const QString& code, qsizetype i, QLatin1StringView what)
{
    return QStringView(code).mid(i).startsWith(what, Qt::CaseInsensitive);
}

void parseBracket(Section& s, const QString& inner)
{
    if (inner.isEmpty())
        return;
    const QChar first = inner[0];
    if (first == QLatin1Char('<') || first == QLatin1Char('>') || first == QLatin1Char('=')) {
        qsizetype k = 1;
        if (k < inner.size() && (inner[k] == QLatin1Char('=') || inner[k] == QLatin1Char('>')))
            ++k;
        bool ok = false;
        const double v = inner.mid(k).trimmed().toDouble(&ok);
        if (ok) {
            s.hasCondition = true;
            s.condOp = inner.left(k);
            s.condValue = v;
        }
        return;
    }
    if (first == QLatin1Char('$')) {
        const qsizetype dash = inner.indexOf(QLatin1Char('-'));
        const QString currency = inner.mid(1, dash < 0 ? -1 : dash - 1);
        if (!currency.isEmpty())
            addLiteral(s, currency);
        if (dash >= 0 && isChineseLcid(inner.mid(dash + 1)))
            s.chinese = true;
        return;
    }
    const QString low = inner.toLower();
    const QChar u = low[0];
    if ((u == QLatin1Char('h') || u == QLatin1Char('m') || u == QLatin1Char('s')) &&
        runLength(low, 0, u) == low.size()) {
        s.tokens.push_back(Token{Token::Elapsed, {}, u, int(low.size())});
        return;
    }
    // Colours, [DBNum…], calendars and the like change nothing in the text.
}

Section parseSection(const QString& code)
{
    Section s;
    qsizetype i = 0;
    while (i < code.size() && int(s.tokens.size()) < kMaxTokens) {
        const QChar c = code[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            addLiteral(s, code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? code.size() : end + 1;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < code.size())
                addLiteral(s, code.mid(i + 1, 1));
            i += 2;
        } else if (c == QLatin1Char('_')) {
            addLiteral(s, QStringLiteral(" "));
            i += 2;
        } else if (c == QLatin1Char('*')) {
            i += 2;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            parseBracket(s, code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? code.size() : end + 1;
        } else if (startsWithCi(code, i, QLatin1StringView("general"))) {
            s.tokens.push_back(Token{Token::General, {}, {}, 0});
            i += 7;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            s.tokens.push_back(Token{Token::Digit, {}, c, 0});
            ++i;
        } else if (c == QLatin1Char('.')) {
            s.tokens.push_back(Token{Token::Point, {}, {}, 0});
            ++i;
        } else if (c == QLatin1Char(',')) {
            s.tokens.push_back(Token{Token::Comma, {}, {}, 0});
            ++i;
        } else if (c == QLatin1Char('%')) {
            s.tokens.push_back(Token{Token::Percent, {}, {}, 0});
            ++i;
        } else if (lc == QLatin1Char('e') && i + 1 < code.size() &&
                   (code[i + 1] == QLatin1Char('+') || code[i + 1] == QLatin1Char('-'))) {
            s.tokens.push_back(Token{Token::Exp, {}, code[i + 1], 0});
            i += 2;
        } else if (c == QLatin1Char('@')) {
            s.tokens.push_back(Token{Token::Text, {}, {}, 0});
            ++i;
        } else if (c == QLatin1Char('/')) {
            s.tokens.push_back(Token{Token::Slash, {}, {}, 0});
            ++i;
        } else if (startsWithCi(code, i, QLatin1StringView("am/pm"))) {
            s.tokens.push_back(Token{Token::AmPm, code.mid(i, 5), {}, 0});
            i += 5;
        } else if (startsWithCi(code, i, QLatin1StringView("a/p"))) {
            s.tokens.push_back(Token{Token::AmPm, code.mid(i, 3), {}, 0});
            i += 3;
        } else if (QStringView(code).mid(i).startsWith(u"上午/下午")) {
            s.tokens.push_back(Token{Token::AmPm, code.mid(i, 5), {}, 0});
            i += 5;
        } else if (lc == QLatin1Char('y') || lc == QLatin1Char('e')) {
            const int n = runLength(code, i, lc);
            s.tokens.push_back(Token{Token::Year, {}, {}, lc == QLatin1Char('e') || n > 2 ? 4 : 2});
            i += n;
        } else if (lc == QLatin1Char('m')) {
            const int n = runLength(code, i, lc);
            s.tokens.push_back(Token{Token::MonthOrMinute, {}, {}, std::min(n, 5)});
            i += n;
        } else if (lc == QLatin1Char('d')) {
            const int n = runLength(code, i, lc);
            s.tokens.push_back(Token{Token::Day, {}, {}, std::min(n, 4)});
            i += n;
        } else if (lc == QLatin1Char('h')) {
            const int n = runLength(code, i, lc);
            s.tokens.push_back(Token{Token::Hour, {}, {}, std::min(n, 2)});
            i += n;
        } else if (lc == QLatin1Char('s')) {
            const int n = runLength(code, i, lc);
            s.tokens.push_back(Token{Token::Second, {}, {}, std::min(n, 2)});
            i += n;
        } else if (lc == QLatin1Char('a') && runLength(code, i, lc) >= 3) {
            const int n = runLength(code, i, lc);
            s.tokens.push_back(Token{Token::WeekdayCn, {}, {}, std::min(n, 4)});
            i += n;
        } else if (lc == QLatin1Char('b') && i + 1 < code.size() &&
                   (code[i + 1] == QLatin1Char('1') || code[i + 1] == QLatin1Char('2'))) {
            i += 2; // calendar choice
        } else {
            addLiteral(s, QString(c));
            ++i;
        }
    }

    auto isDateToken = [](Token::Kind k) {
        return k == Token::Year || k == Token::Month || k == Token::Minute || k == Token::Day ||
               k == Token::Hour || k == Token::Second || k == Token::AmPm || k == Token::Elapsed ||
               k == Token::WeekdayCn || k == Token::MonthOrMinute;
    };
    for (const Token& t : s.tokens) {
        s.isDate = s.isDate || isDateToken(t.kind);
        s.isText = s.isText || t.kind == Token::Text;
        s.hasGeneral = s.hasGeneral || t.kind == Token::General;
    }
    if (s.isText)
        s.isDate = false;

    std::vector<Token> out;
    if (s.isDate) {
        // m/mm is the minute after an hour or before a second; '.0…' after
        // seconds is a fraction of the second; everything else is text.
        const size_t n = s.tokens.size();
        for (size_t k = 0; k < n; ++k) {
            Token t = s.tokens[k];
            if (t.kind == Token::MonthOrMinute) {
                bool minute = false;
                if (t.n <= 2) {
                    for (size_t j = k; j-- > 0;) {
                        const Token::Kind pk = s.tokens[j].kind;
                        if (isDateToken(pk)) {
                            minute = pk == Token::Hour ||
                                     (pk == Token::Elapsed && s.tokens[j].ch == QLatin1Char('h'));
                            break;
                        }
                    }
                    for (size_t j = k + 1; j < n && !minute; ++j) {
                        const Token::Kind nk = s.tokens[j].kind;
                        if (isDateToken(nk)) {
                            minute = nk == Token::Second ||
                                     (nk == Token::Elapsed && s.tokens[j].ch == QLatin1Char('s'));
                            break;
                        }
                    }
                }
                t.kind = minute ? Token::Minute : Token::Month;
                out.push_back(t);
            } else if (t.kind == Token::Point && k + 1 < n &&
                       s.tokens[k + 1].kind == Token::Digit &&
                       s.tokens[k + 1].ch == QLatin1Char('0')) {
                int digits = 0;
                while (k + 1 < n && s.tokens[k + 1].kind == Token::Digit &&
                       s.tokens[k + 1].ch == QLatin1Char('0')) {
                    ++digits;
                    ++k;
                }
                out.push_back(Token{Token::SubSecond, {}, {}, std::min(digits, 3)});
            } else if (isDateToken(t.kind) || t.kind == Token::Literal) {
                out.push_back(t);
            } else {
                const QString lit = t.kind == Token::Digit     ? QString(t.ch)
                                    : t.kind == Token::Point   ? QStringLiteral(".")
                                    : t.kind == Token::Comma   ? QStringLiteral(",")
                                    : t.kind == Token::Percent ? QStringLiteral("%")
                                    : t.kind == Token::Slash   ? QStringLiteral("/")
                                                               : QString();
                if (!out.empty() && out.back().kind == Token::Literal)
                    out.back().text += lit;
                else
                    out.push_back(Token{Token::Literal, lit, {}, 0});
            }
        }
        s.tokens = std::move(out);
        return s;
    }

    // Number section: commas between integer digits group thousands, commas
    // right after digits divide by a thousand each, others are text.
    const size_t n = s.tokens.size();
    bool seenPoint = false, seenExp = false;
    for (size_t k = 0; k < n; ++k) {
        Token t = s.tokens[k];
        if (t.kind == Token::Digit)
            s.hasDigits = true;
        if (t.kind == Token::Point) {
            if (seenPoint || seenExp)
                t = Token{Token::Literal, QStringLiteral("."), {}, 0};
            seenPoint = true;
        }
        if (t.kind == Token::Exp)
            seenExp = true;
        if (t.kind == Token::Percent)
            ++s.percent;
        if (t.kind == Token::Comma) {
            const bool afterDigit = !out.empty() && out.back().kind == Token::Digit;
            size_t j = k + 1;
            while (j < n && s.tokens[j].kind == Token::Comma)
                ++j;
            const bool beforeDigit = j < n && s.tokens[j].kind == Token::Digit;
            if (afterDigit && beforeDigit && !seenPoint && !seenExp) {
                s.grouping = true;
                continue;
            }
            if (afterDigit && !beforeDigit) {
                s.scale += int(j - k);
                k = j - 1;
                continue;
            }
            t = Token{Token::Literal, QStringLiteral(","), {}, 0};
        }
        if (t.kind == Token::Literal && !out.empty() && out.back().kind == Token::Literal)
            out.back().text += t.text;
        else
            out.push_back(t);
    }
    s.tokens = std::move(out);
    return s;
}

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

Significant significant(double x)
{
    Significant sg;
    x = std::fabs(x);
    if (x == 0 || !std::isfinite(x))
        return sg;
    char buf[64];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::scientific, 14);
    *r.ptr = '\0';
    int n = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && n < 15)
            sg.digits[n++] = *p;
    sg.exp = *p ? std::atoi(p + 1) : 0;
    sg.zero = false;
    return sg;
}

Decimal roundDecimal(const Significant& sg, int places)
{
    Decimal d;
    if (sg.zero) {
        d.frac.assign(size_t(places), '0');
        return d;
    }
    // Digit i has the place value 10^(exp - i).
    const int keep = sg.exp + 1 + places;
    std::string digits;
    if (keep >= 15) {
        digits.assign(sg.digits, 15);
        digits.append(size_t(keep - 15), '0');
    } else if (keep >= 0) {
        digits.assign(sg.digits, size_t(keep));
        if (sg.digits[keep] >= '5') {
            int k = int(digits.size()) - 1;
            while (k >= 0 && digits[size_t(k)] == '9')
                digits[size_t(k--)] = '0';
            if (k < 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[size_t(k)];
        }
    }
    if (int(digits.size()) < places + 1)
        digits.insert(0, size_t(places + 1 - int(digits.size())), '0');
    const size_t split = digits.size() - size_t(places);
    size_t nz = 0;
    while (nz < split && digits[nz] == '0')
        ++nz;
    d.whole.assign(digits, nz, split - nz);
    d.frac.assign(digits, split, std::string::npos);
    return d;
}

Decimal roundDecimal(double x, int places)
{
    return roundDecimal(significant(x), places);
}

bool allZero(const std::string& s)
{
    return s.find_first_not_of('0') == std::string::npos;
}

QLatin1StringView latin1(const std::string& s)
{
    return QLatin1StringView(s.data(), qsizetype(s.size()));
}

std::string group(const std::string& digits)
{
    // Spaces from '?' stay in front; commas go between the digits.
    size_t first = 0;
    while (first < digits.size() && !(digits[first] >= '0' && digits[first] <= '9'))
        ++first;
    std::string out = digits.substr(0, first);
    const size_t n = digits.size() - first;
    for (size_t k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0)
            out += ',';
        out += digits[first + k];
    }
    return out;
}

// Digits of an integer into placeholders, right-aligned; extra digits go
// to the first placeholder. Plain ASCII strings: short ones need no heap.
std::vector<std::string> fillRight(const std::string& digits, const std::vector<QChar>& ph)
{
    std::vector<std::string> out(ph.size());
    size_t left = digits.size();
    for (size_t j = ph.size(); j-- > 0;) {
        if (left > 0)
            out[j] = std::string(1, digits[--left]);
        else if (ph[j] == QLatin1Char('0'))
            out[j] = "0";
        else if (ph[j] == QLatin1Char('?'))
            out[j] = " ";
    }
    if (left > 0 && !out.empty())
        out[0].insert(0, digits, 0, left);
    return out;
}

QString padded(long long v, int width)
{
    char buf[24];
    int n = 0;
    unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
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
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};
const char16_t* const kCnNumerals[] = {u"一", u"二", u"三", u"四", u"五",   u"六",
                                       u"七", u"八", u"九", u"十", u"十一", u"十二"};
const char16_t* const kCnDays[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

QString formatDate(const Section& s, double v, bool date1904)
{
    int sub = 0;
    bool twelve = false;
    for (const Token& t : s.tokens) {
        if (t.kind == Token::SubSecond)
            sub = std::max(sub, t.n);
        if (t.kind == Token::AmPm)
            twelve = true;
    }
    long long unit = 1;
    for (int k = 0; k < sub; ++k)
        unit *= 10;
    if (!(v >= 0) || v > 2958466.0 * 2)
        return {};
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
            out += (t.n == 3 ? QString() : QStringLiteral("星期")) +
                   QString::fromUtf16(kCnDays[date->weekday]);
            break;
        case Token::Hour: {
            int h = hour;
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

long long bestFraction(double f, long long maxDen, long long* den)
{
    // Continued fraction convergents, then the best semiconvergent under maxDen.
    long long h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double x = f;
    for (int it = 0; it < 64; ++it) {
        const double a = std::floor(x);
        if (a > 1e15)
            break;
        const long long ai = (long long)a;
        const long long h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        if (k2 > maxDen) {
            const long long t = k1 > 0 ? (maxDen - k0) / k1 : 0;
            const long long hs = t * h1 + h0, ks = t * k1 + k0;
            if (ks > 0 && k1 > 0 &&
                std::fabs(f - double(hs) / double(ks)) < std::fabs(f - double(h1) / double(k1))) {
                *den = ks;
                return hs;
            }
            break;
        }
        h0 = h1;
        h1 = h2;
        k0 = k1;
        k1 = k2;
        if (x - a < 1e-12)
            break;
        x = 1.0 / (x - a);
    }
    if (k1 <= 0) {
        *den = 1;
        return 0;
    }
    *den = k1;
    return h1;
}

} // namespace

QString generalNumber(double v)
{
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    const double a = std::fabs(v);
    if (a < 1e11 && a == std::floor(a))
        return QString::number(qint64(v));
    const Significant sg = significant(a);
    const int e = sg.exp;
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    auto stripFraction = [](QString s) {
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    };
    auto fixed = [&sg](double, int places) {
        const Decimal d = roundDecimal(sg, places);
        QString s = d.whole.empty() ? QStringLiteral("0") : QString::fromStdString(d.whole);
        if (places > 0)
            s += QLatin1Char('.') + QString::fromStdString(d.frac);
        return s;
    };
    auto scientific = [&](double x) {
        int ex = e;
        Decimal m = roundDecimal(x / std::pow(10.0, ex), 5);
        if (m.whole.size() > 1) { // 9.999995 rounded up to 10
            ++ex;
            m = roundDecimal(x / std::pow(10.0, ex), 5);
        }
        QString s = stripFraction(QString::fromStdString(m.whole.empty() ? "0" : m.whole) +
                                  QLatin1Char('.') + QString::fromStdString(m.frac));
        s += ex < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        s += QStringLiteral("%1").arg(std::abs(ex), 2, 10, QLatin1Char('0'));
        return s;
    };
    QString body;
    if (e >= -4 && e <= -1) {
        body = stripFraction(fixed(a, 9));
    } else if (e >= -9 && e <= 9) {
        body = stripFraction(fixed(a, 12));
        if (body.size() > 11)
            body = e >= 0 ? stripFraction(fixed(a, 9 - e)) : scientific(a);
    } else if (e == 10) {
        body = QString::fromStdString(roundDecimal(std::trunc(a), 0).whole);
    } else {
        body = scientific(a);
    }
    return sign + body;
}

NumberFormat::NumberFormat() : NumberFormat(QStringLiteral("General")) {}

NumberFormat::NumberFormat(const QString& code)
{
    auto sections = std::make_shared<std::vector<Section>>();
    for (const QString& p : splitSections(code))
        sections->push_back(parseSection(p));
    if (sections->size() == 4)
        textSection_ = 3;
    else
        for (size_t i = 0; i < sections->size(); ++i)
            if ((*sections)[i].isText)
                textSection_ = int(i);
    sections_ = std::move(sections);
}

bool NumberFormat::isDateTime() const
{
    return !sections_->empty() && (*sections_)[0].isDate;
}

QString NumberFormat::formatText(const QString& s) const
{
    if (textSection_ < 0)
        return s;
    QString out;
    for (const Token& t : (*sections_)[size_t(textSection_)].tokens) {
        if (t.kind == Token::Text)
            out += s;
        else if (t.kind == Token::Literal)
            out += t.text;
    }
    return out;
}

QString NumberFormat::formatNumber(double v, bool date1904) const
{
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    struct
    {
        const Section* at[3];
        size_t count = 0;
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        const Section* operator[](size_t i) const { return at[i]; }
        const Section* const* begin() const { return at; }
        const Section* const* end() const { return at + count; }
    } nums;
    for (size_t i = 0; i < sections_->size() && nums.count < 3; ++i)
        if (int(i) != textSection_ && !(*sections_)[i].isText)
            nums.at[nums.count++] = &(*sections_)[i];
    if (nums.empty())
        return generalNumber(v);

    bool conditional = false;
    for (const Section* s : nums)
        conditional = conditional || s->hasCondition;
    const Section* pick = nullptr;
    bool showSign = false; // minus in front of the section's text
    if (conditional) {
        for (const Section* s : nums) {
            if (!s->hasCondition || s->matches(v)) {
                pick = s;
                break;
            }
        }
        if (!pick)
            return generalNumber(v);
        showSign = v < 0 && !(pick->hasCondition && pick->condOp.startsWith(QLatin1Char('<')));
    } else if (nums.size() == 1 || v > 0 || (v == 0 && nums.size() == 2)) {
        pick = nums[0];
        showSign = v < 0;
    } else if (v < 0) {
        pick = nums[1];
    } else {
        pick = nums[2];
    }
    if (pick->isDate) {
        const QString d = formatDate(*pick, v, date1904);
        return d.isEmpty() ? generalNumber(v) : d;
    }
    return formatWith(*pick, v, date1904, showSign);
}

QString NumberFormat::formatWith(const Section& s, double v, bool, bool minus) const
{
    double x = std::fabs(v);
    if (s.hasGeneral && !s.hasDigits) {
        QString out;
        for (const Token& t : s.tokens) {
            if (t.kind == Token::General)
                out += generalNumber(x);
            else if (t.kind == Token::Literal)
                out += t.text;
        }
        return (minus && x != 0 ? QStringLiteral("-") : QString()) + out;
    }
    for (int k = 0; k < s.percent; ++k)
        x *= 100;
    for (int k = 0; k < s.scale; ++k)
        x /= 1000;

    const std::vector<Token>& tk = s.tokens;
    size_t expAt = tk.size(), slashAt = tk.size(), pointAt = tk.size();
    for (size_t k = 0; k < tk.size(); ++k) {
        if (tk[k].kind == Token::Exp && expAt == tk.size())
            expAt = k;
        if (tk[k].kind == Token::Slash && slashAt == tk.size())
            slashAt = k;
        if (tk[k].kind == Token::Point && pointAt == tk.size())
            pointAt = k;
    }

    QString out;
    bool nonZero = false;

    // A fraction: [integer placeholders, text,] numerator / denominator.
    if (slashAt < tk.size() && expAt == tk.size() && slashAt > 0 &&
        tk[slashAt - 1].kind == Token::Digit) {
        size_t numFirst = slashAt;
        while (numFirst > 0 && tk[numFirst - 1].kind == Token::Digit)
            --numFirst;
        size_t intLast = numFirst; // one past the integer placeholders
        while (intLast > 0 && tk[intLast - 1].kind != Token::Digit)
            --intLast;
        const bool mixed = intLast > 0;
        std::vector<QChar> denPh;
        QString fixedDen;
        size_t denEnd = slashAt + 1;
        while (denEnd < tk.size() && tk[denEnd].kind == Token::Digit)
            denPh.push_back(tk[denEnd++].ch);
        if (denPh.empty() && denEnd < tk.size() && tk[denEnd].kind == Token::Literal) {
            const QString& lit = tk[denEnd].text;
            qsizetype d = 0;
            while (d < lit.size() && lit[d].isDigit())
                ++d;
            fixedDen = lit.left(d);
        }
        long long den = 1, num = 0;
        double whole = mixed ? std::floor(x) : 0;
        const double f = x - whole;
        if (!fixedDen.isEmpty()) {
            den = std::max(1LL, fixedDen.left(9).toLongLong());
            num = std::llround(f * double(den));
        } else {
            long long maxDen = 1;
            for (size_t k = 0; k < denPh.size() && k < 7; ++k)
                maxDen *= 10;
            num = bestFraction(f, std::max(1LL, maxDen - 1), &den);
        }
        if (mixed && num == den) {
            whole += 1;
            num = 0;
        }
        if (!mixed && x >= 1e15)
            return generalNumber(v);
        nonZero = whole != 0 || num != 0;
        std::vector<QChar> intPh, numPh;
        for (size_t k = 0; k < intLast; ++k)
            if (tk[k].kind == Token::Digit)
                intPh.push_back(tk[k].ch);
        for (size_t k = numFirst; k < slashAt; ++k)
            numPh.push_back(tk[k].ch);
        const Decimal wd = roundDecimal(whole, 0);
        std::vector<std::string> intOut = fillRight(wd.whole, intPh);
        if (mixed && wd.whole.empty() && num == 0 && !intOut.empty() &&
            intOut.back().find_first_not_of(' ') == std::string::npos)
            intOut.back() = "0";
        const std::vector<std::string> numOut = fillRight(std::to_string(num), numPh);
        QString denText = QString::number(den);
        if (fixedDen.isEmpty())
            for (size_t k = size_t(denText.size()); k < denPh.size(); ++k)
                if (denPh[k] != QLatin1Char('#'))
                    denText += denPh[k] == QLatin1Char('0') ? QLatin1Char('0') : QLatin1Char(' ');
        size_t ii = 0, ni = 0;
        QString fracPart;
        for (size_t k = 0; k < tk.size(); ++k) {
            const Token& t = tk[k];
            QString piece;
            if (t.kind == Token::Digit)
                piece = QString::fromLatin1(k < intLast   ? intOut[ii++]
                                            : k < slashAt ? numOut[ni++]
                                                          : std::string());
            else if (t.kind == Token::Slash)
                piece = QStringLiteral("/") + (fixedDen.isEmpty() ? denText : QString());
            else if (t.kind == Token::Literal)
                piece = t.text;
            else if (t.kind == Token::Percent)
                piece = QStringLiteral("%");
            if (mixed && num == 0 && k >= numFirst && k < denEnd + (fixedDen.isEmpty() ? 0 : 1)) {
                if (t.kind == Token::Literal && k >= denEnd)
                    piece = QString(QLatin1Char(' ')).repeated(fixedDen.size()) +
                            t.text.mid(fixedDen.size());
                else
                    piece = QString(QLatin1Char(' ')).repeated(piece.size());
            }
            out += piece;
        }
        (void)fracPart;
        return (minus && nonZero ? QStringLiteral("-") : QString()) + out;
    }

    // Placeholders of the mantissa: integer part, then decimals.
    const size_t mantEnd = expAt;
    std::vector<QChar> intPh, decPh, expPh;
    bool hashInInt = false;
    for (size_t k = 0; k < mantEnd; ++k) {
        if (tk[k].kind != Token::Digit)
            continue;
        if (k < pointAt) {
            intPh.push_back(tk[k].ch);
            hashInInt = hashInInt || tk[k].ch == QLatin1Char('#');
        } else {
            decPh.push_back(tk[k].ch);
        }
    }
    for (size_t k = expAt; k < tk.size(); ++k)
        if (tk[k].kind == Token::Digit)
            expPh.push_back(tk[k].ch);
    const int places = std::min<int>(int(decPh.size()), kMaxPlaces);

    long long exponent = 0;
    Decimal d;
    if (expAt < tk.size()) {
        int step = 1;
        if (hashInInt && intPh.size() > 1)
            step = int(intPh.size());
        if (x != 0) {
            const int e = int(std::floor(std::log10(x)));
            auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
            int intZeros = 0;
            for (QChar c : intPh)
                intZeros += c == QLatin1Char('0');
            exponent = step > 1 ? floorDiv(e, step) * step : e - std::max(0, intZeros - 1);
            d = roundDecimal(x / std::pow(10.0, double(exponent)), places);
            const size_t allowed = step > 1 ? size_t(step) : size_t(std::max(1, intZeros));
            if (d.whole.size() > allowed) { // rounding carried into a new digit
                exponent += step;
                d = roundDecimal(x / std::pow(10.0, double(exponent)), places);
            }
        } else {
            d = roundDecimal(0, places);
        }
    } else {
        d = roundDecimal(x, places);
    }
    nonZero = !d.whole.empty() || !allZero(d.frac);

    std::vector<std::string> intOut = fillRight(d.whole, intPh);
    if (s.grouping && !intOut.empty()) {
        std::string all;
        for (const std::string& p : intOut)
            all += p;
        intOut.assign(intOut.size(), std::string());
        intOut[0] = group(all);
    }
    std::vector<std::string> decOut(decPh.size());
    bool trailing = true;
    for (size_t j = decPh.size(); j-- > 0;) {
        const char digit = j < size_t(places) ? d.frac[j] : '0';
        if (trailing && digit == '0' && decPh[j] != QLatin1Char('0')) {
            decOut[j] = decPh[j] == QLatin1Char('?') ? " " : "";
            continue;
        }
        trailing = false;
        decOut[j] = std::string(1, digit);
    }
    std::vector<std::string> expOut;
    if (expAt < tk.size()) {
        std::string ed = std::to_string(exponent < 0 ? -exponent : exponent);
        if (ed == "0")
            ed.clear();
        expOut = fillRight(ed, expPh);
        if (ed.empty() && !expOut.empty() && expOut.back().empty())
            expOut.back() = "0";
    }

    size_t ii = 0, di = 0, ei = 0;
    bool wholeShown = !intPh.empty();
    for (size_t k = 0; k < tk.size(); ++k) {
        const Token& t = tk[k];
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Digit:
            if (k > expAt) {
                if (ei < expOut.size())
                    out += latin1(expOut[ei++]);
            } else if (k < pointAt) {
                if (ii < intOut.size())
                    out += latin1(intOut[ii++]);
            } else if (di < decOut.size()) {
                out += latin1(decOut[di++]);
            }
            break;
        case Token::Point:
            if (!wholeShown) { // ".00": the whole part still shows
                out += QString::fromStdString(d.whole);
                wholeShown = true;
            }
            out += QLatin1Char('.');
            break;
        case Token::Percent:
            out += QLatin1Char('%');
            break;
        case Token::Exp:
            out += QLatin1Char('E');
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (t.ch == QLatin1Char('+'))
                out += QLatin1Char('+');
            break;
        case Token::Slash:
            out += QLatin1Char('/');
            break;
        case Token::General:
            out += generalNumber(x);
            break;
        default:
            break;
        }
    }
    return (minus && nonZero ? QStringLiteral("-") : QString()) + out;
}

QString builtinFormatCode(int id)
{
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
    case 6:
        return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
    case 7:
        return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
    case 8:
        return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/?\?");
    // 14 and 22 follow the short date of the (US English) system, as
    // spreadsheet programs show them.
    case 14:
        return QStringLiteral("m/d/yyyy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yyyy h:mm");
    case 27:
    case 36:
    case 50:
    case 52:
    case 57:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28:
    case 29:
    case 51:
    case 53:
    case 54:
    case 58:
        return QStringLiteral("m\"月\"d\"日\"");
    case 30:
        return QStringLiteral("m-d-yy");
    case 31:
        return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32:
        return QStringLiteral("h\"时\"mm\"分\"");
    case 33:
        return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34:
    case 55:
        return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35:
    case 56:
        return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41:
        return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42:
        return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43:
        return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44:
        return QStringLiteral(
            "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mmss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return {};
    }
}

} // namespace zksheet::xlsx
