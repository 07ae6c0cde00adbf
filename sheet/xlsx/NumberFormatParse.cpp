// Parsing of format codes: sections, their tokens, conditions and what
// each section shows (a date, a text, digits with grouping or scaling).
#include "NumberFormatParts.h"

#include <algorithm>

namespace zksheet::xlsx::numfmt {

namespace {

// Bounds the work and memory one section can take; parsing stops there and the rest of the
// section's code is dropped.
constexpr int kMaxTokens = 512;

// Takes what follows the dash in [$…-…], either a hexadecimal locale id or a name such as zh-CN.
// Only the low 16 bits of an id are compared, so flags above them do not matter.
bool isChineseLcid(const QString& locale)
{
    bool ok = false;
    const uint lcid = locale.toUInt(&ok, 16) & 0xFFFF;
    if (ok)
        return lcid == 0x0804 || lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1004 ||
               lcid == 0x1404;
    return locale.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
}

// Joins neighbouring literals into one token. formatFraction depends on this: the "16" of "?/16"
// arrives as two characters and must be read as one denominator.
void addLiteral(Section& s, const QString& text)
{
    if (!s.tokens.empty() && s.tokens.back().kind == Token::Literal)
        s.tokens.back().text += text;
    else
        s.tokens.push_back(Token{Token::Literal, text, {}, 0});
}

// Counts how often a letter repeats from i on, in either case. The letter passed in must be lower
// case, or nothing matches.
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

// Handles the text between [ and ], which is a condition, a currency with an optional locale, or
// an elapsed time unit. Anything else leaves the section unchanged.
void parseBracket(Section& s, const QString& inner)
{
    if (inner.isEmpty())
        return;
    const QChar first = inner[0];
    if (first == QLatin1Char('<') || first == QLatin1Char('>') || first == QLatin1Char('=')) {
        // k is the length of the operator, one or two characters: "[>=100]" gives ">=" and 100. If
        // the rest is not a number, no condition is recorded.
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
        // The currency lies between the $ and the dash: "$¥-804" gives "¥" and the locale 804.
        // "$-804" has no currency and only sets the language, and without a dash everything after
        // the $ is the currency.
        const QString currency = inner.mid(1, dash < 0 ? -1 : dash - 1);
        if (!currency.isEmpty())
            addLiteral(s, currency);
        if (dash >= 0 && isChineseLcid(inner.mid(dash + 1)))
            s.chinese = true;
        return;
    }
    const QString low = inner.toLower();
    const QChar u = low[0];
    // Only a run of one and the same letter counts, so [hh] is elapsed hours with width 2 while
    // [hm] is ignored.
    if ((u == QLatin1Char('h') || u == QLatin1Char('m') || u == QLatin1Char('s')) &&
        runLength(low, 0, u) == low.size()) {
        s.tokens.push_back(Token{Token::Elapsed, {}, u, int(low.size())});
        return;
    }
    // Colours, [DBNum…], calendars and the like change nothing in the text.
}

} // namespace

// Cuts the code without interpreting it: quotes, brackets and escapes stay in the pieces for
// parseSection to read. The result has at least one entry, an empty one for an empty code, and
// "0;;" gives three, the last two empty.
QStringList splitSections(const QString& code)
{
    QStringList out;
    QString cur;
    bool quote = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // An open quote is tested first, so a semicolon, bracket or backslash inside quotes is
        // plain text. An unclosed quote or bracket runs to the end of the code.
        if (quote) {
            quote = c != QLatin1Char('"');
        } else if (bracket) {
            bracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            quote = true;
        } else if (c == QLatin1Char('[')) {
            // These three take the next character with them, so an escaped semicolon does not end
            // the section. At the very end of the code they are copied like any other character.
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

// Works in three steps: cut the code into tokens, derive from them what the section shows, then
// rewrite the tokens for a date or for a number. The order of the tests in the loop matters, since
// some letters begin more than one kind of token.
Section parseSection(const QString& code)
{
    Section s;
    qsizetype i = 0;
    while (i < code.size() && int(s.tokens.size()) < kMaxTokens) {
        const QChar c = code[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            // Without a closing quote the rest of the section is the literal; the bracket case
            // below does the same.
            addLiteral(s, code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? code.size() : end + 1;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < code.size())
                addLiteral(s, code.mid(i + 1, 1));
            i += 2;
        } else if (c == QLatin1Char('_')) {
            // The character after _ only names a width in the format, so it is skipped and one
            // space stands for it.
            addLiteral(s, QStringLiteral(" "));
            i += 2;
        } else if (c == QLatin1Char('*')) {
            i += 2;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            parseBracket(s, code.mid(i + 1, end < 0 ? -1 : end - i - 1));
            // This test must come before the single letters, or the "e" inside the word would be
            // read as a year.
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
            // An e is an exponent only with a sign behind it, so this comes before the year test,
            // which takes every other e.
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
            // The marks for the half of the day come before the letter runs, or the m of "am/pm"
            // would be taken for a month or minute. The text is kept as written because formatDate
            // cuts its output from it.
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
            // y and yy give two digits, yyy and longer give four, and e gives four at any length.
            s.tokens.push_back(Token{Token::Year, {}, {}, lc == QLatin1Char('e') || n > 2 ? 4 : 2});
            i += n;
        } else if (lc == QLatin1Char('m')) {
            const int n = runLength(code, i, lc);
            // Which of the two it is depends on the neighbours, some of them not read yet, so the
            // choice waits until all tokens are there. Lengths above 5 count as 5.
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
            // Fewer than three letters are no weekday and fall through to the literal case.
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
    // An @ makes the whole section a text section, even when it holds date letters too.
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
                // Three or more letters can only be a month name. For m and mm the nearest date
                // token on each side decides, skipping literals: in "h:mm" the hour before makes
                // it a minute, in "mm:ss" the second after does, and in "yyyy-mm-dd" neither does,
                // so it is the month.
                if (t.n <= 2) {
                    // Counts down to 0 with an unsigned index, testing before the decrement so
                    // that it never wraps. The scan reads s.tokens, which stay unchanged while out
                    // is built.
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
                // The whole run of zeros is used up so that none is left over as text, but at most
                // three digits are kept: ".0000" shows thousandths.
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
                // Number placeholders mean nothing in a date and show as their own character;
                // kinds with no character of their own here, such as an exponent, add nothing.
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
            // Only the first point, and only ahead of an exponent, separates decimals; later ones
            // are plain text.
            if (seenPoint || seenExp)
                t = Token{Token::Literal, QStringLiteral("."), {}, 0};
            seenPoint = true;
        }
        if (t.kind == Token::Exp)
            seenExp = true;
        // Counted rather than flagged, since a section may hold several percent signs. The token
        // also stays in place for the output.
        if (t.kind == Token::Percent)
            ++s.percent;
        if (t.kind == Token::Comma) {
            const bool afterDigit = !out.empty() && out.back().kind == Token::Digit;
            // j ends up after the whole run of commas, so the choice rests on what follows the run
            // and not on the next comma.
            size_t j = k + 1;
            while (j < n && s.tokens[j].kind == Token::Comma)
                ++j;
            const bool beforeDigit = j < n && s.tokens[j].kind == Token::Digit;
            // In "#,##0" the comma has digits on both sides, so it only switches grouping on and
            // leaves no token. That keeps the placeholders next to each other in out, and further
            // commas of the same run are dropped the same way.
            if (afterDigit && beforeDigit && !seenPoint && !seenExp) {
                s.grouping = true;
                continue;
            }
            if (afterDigit && !beforeDigit) {
                // Each comma in the run counts one thousand: "0,," has k = 1 and j = 3, which adds
                // 2 to scale. Setting k to j - 1 skips the run, as the loop's own step moves on to
                // j.
                s.scale += int(j - k);
                k = j - 1;
                continue;
            }
            t = Token{Token::Literal, QStringLiteral(","), {}, 0};
        }
        // Commas and points turned into text above can now stand beside other literals, so they
        // are joined again.
        if (t.kind == Token::Literal && !out.empty() && out.back().kind == Token::Literal)
            out.back().text += t.text;
        else
            out.push_back(t);
    }
    s.tokens = std::move(out);
    return s;
}

} // namespace zksheet::xlsx::numfmt
