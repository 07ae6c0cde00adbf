// Fractions ("# ?/?", "?/8"): the closest fraction under the denominator
// placeholders' limit, or a fixed denominator.
#include "NumberFormatParts.h"

#include <algorithm>
#include <cmath>

namespace zksheet::xlsx::numfmt {

namespace {

// Returns the numerator and stores the denominator in den. maxDen must be at least 1. h1/k1 is the
// latest convergent and h0/k0 the one before it, starting from the formal values 1/0 and 0/1.
long long bestFraction(double f, long long maxDen, long long* den)
{
    // Continued fraction convergents, then the best semiconvergent under maxDen.
    long long h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double x = f;
    for (int it = 0; it < 64; ++it) {
        const double a = std::floor(x);
        // Checked before the conversion, as a larger value might not fit a long long.
        if (a > 1e15)
            break;
        const long long ai = (long long)a;
        const long long h2 = ai * h1 + h0, k2 = ai * k1 + k0;
        if (k2 > maxDen) {
            // The next convergent is too fine, so take the largest step that still fits and keep
            // it only if it is closer. For 0.14159265 and 99: after 1/7 the next denominator is 15
            // * 7 + 1 = 106, so t = 98 / 7 = 14 gives 14/99, which beats 1/7.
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
        // The remainder is as good as zero: the fraction is exact, and going on would divide by
        // nearly nothing.
        if (x - a < 1e-12)
            break;
        x = 1.0 / (x - a);
    }
    // Reached only when f was too large for even the first step; the caller shows such numbers in
    // the General format.
    if (k1 <= 0) {
        *den = 1;
        return 0;
    }
    *den = k1;
    return h1;
}

} // namespace

// Finds the placeholder groups around the bar, computes whole, numerator and denominator, then
// writes the tokens in order. In "# ?/?" the bar has index 3, numFirst is 2, intLast is 1 and
// denEnd is 5.
QString formatFraction(const Section& s, double x, double v, bool minus, size_t slashAt)
{
    const std::vector<Token>& tk = s.tokens;
    size_t numFirst = slashAt;
    while (numFirst > 0 && tk[numFirst - 1].kind == Token::Digit)
        --numFirst;
    size_t intLast = numFirst; // one past the integer placeholders
    while (intLast > 0 && tk[intLast - 1].kind != Token::Digit)
        --intLast;
    // Without integer placeholders the whole value goes into the fraction: 2.5 is "2 1/2" under "#
    // ?/?" but "5/2" under "?/?".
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
        // Nine digits always fit, and the lower bound of 1 rules out a zero denominator. A fixed
        // denominator is not reduced: 0.5 in eighths is 4/8.
        den = std::max(1LL, fixedDen.left(9).toLongLong());
        num = std::llround(f * double(den));
    } else {
        long long maxDen = 1;
        // The limit is the largest number the placeholders can hold, 99 for two; more than seven
        // count as seven.
        for (size_t k = 0; k < denPh.size() && k < 7; ++k)
            maxDen *= 10;
        num = bestFraction(f, std::max(1LL, maxDen - 1), &den);
    }
    // A fraction that rounds up to one is carried: 2.99 under "# ?/?" finds 1/1 and becomes a
    // plain 3.
    if (mixed && num == den) {
        whole += 1;
        num = 0;
    }
    if (!mixed && x >= 1e15)
        return generalNumber(v);
    // Taken after rounding, so a small negative number that shows as zero gets no minus sign.
    const bool nonZero = whole != 0 || num != 0;
    std::vector<QChar> intPh, numPh;
    for (size_t k = 0; k < intLast; ++k)
        if (tk[k].kind == Token::Digit)
            intPh.push_back(tk[k].ch);
    for (size_t k = numFirst; k < slashAt; ++k)
        numPh.push_back(tk[k].ch);
    const Decimal wd = roundDecimal(whole, 0);
    std::vector<std::string> intOut = fillRight(wd.whole, intPh);
    // With both whole and fraction zero, nothing would be visible under "#", so the last integer
    // placeholder shows a 0.
    if (mixed && wd.whole.empty() && num == 0 && !intOut.empty() &&
        intOut.back().find_first_not_of(' ') == std::string::npos)
        intOut.back().assign(1, '0');
    const std::vector<std::string> numOut = fillRight(std::to_string(num), numPh);
    QString denText = QString::number(den);
    if (fixedDen.isEmpty())
        for (size_t k = size_t(denText.size()); k < denPh.size(); ++k)
            if (denPh[k] != QLatin1Char('#'))
                denText += denPh[k] == QLatin1Char('0') ? QLatin1Char('0') : QLatin1Char(' ');
    size_t ii = 0, ni = 0;
    QString out;
    for (size_t k = 0; k < tk.size(); ++k) {
        const Token& t = tk[k];
        QString piece;
        // Denominator placeholders write nothing themselves, because the slash has already written
        // the complete denominator. A fixed one comes from its literal instead.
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
        // A mixed number without a fraction blanks everything from numerator to denominator with
        // spaces of equal width. For a fixed denominator the range includes its literal, where
        // only the digits are blanked: "8 in" keeps its " in".
        if (mixed && num == 0 && k >= numFirst && k < denEnd + (fixedDen.isEmpty() ? 0 : 1)) {
            if (t.kind == Token::Literal && k >= denEnd)
                piece = QString(QLatin1Char(' ')).repeated(fixedDen.size()) +
                        t.text.mid(fixedDen.size());
            else
                piece = QString(QLatin1Char(' ')).repeated(piece.size());
        }
        out += piece;
    }
    return (minus && nonZero ? QStringLiteral("-") : QString()) + out;
}

} // namespace zksheet::xlsx::numfmt
