// The formatter: picks a format code's section for a value and writes the
// value through its placeholders.
#include "NumberFormatParts.h"

#include <algorithm>
#include <cmath>

namespace zksheet::xlsx {

using namespace numfmt;

NumberFormat::NumberFormat() : NumberFormat(QStringLiteral("General")) {}

// With exactly four sections the fourth is the text section whatever it contains. Otherwise the
// last section marked as text is taken, and if there is none textSection_ keeps its initial value.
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

// Only the first section decides, even if later ones hold date tokens.
bool NumberFormat::isDateTime() const
{
    return !sections_->empty() && (*sections_)[0].isDate;
}

// Text passes through unchanged when the code has no text section. Otherwise the section's
// literals are kept and each text placeholder is replaced by the whole string.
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

// Chooses among the non-text sections by condition or by sign, then hands the value to formatDate
// or formatWith. General is the fallback when no section applies.
QString NumberFormat::formatNumber(double v, bool date1904) const
{
    if (!std::isfinite(v))
        return QStringLiteral("#NUM!");
    // At most three sections can apply to numbers, so a fixed array of pointers does without a
    // heap allocation on each call.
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
        // Sections are tried in code order, and one without a condition accepts any value, so it
        // hides those after it.
        for (const Section* s : nums) {
            if (!s->hasCondition || s->matches(v)) {
                pick = s;
                break;
            }
        }
        if (!pick)
            return generalNumber(v);
        // A section whose condition starts with < is taken to mark negatives itself. With
        // [<0](0);0 the value -5 shows as (5), but with [>100]0;0 it shows as -5.
        showSign = v < 0 && !(pick->hasCondition && pick->condOp.startsWith(QLatin1Char('<')));
    } else if (nums.size() == 1 || v > 0 || (v == 0 && nums.size() == 2)) {
        // A single section serves all values and needs the minus added. With two sections, zero
        // shares the first with the positives.
        pick = nums[0];
        showSign = v < 0;
    } else if (v < 0) {
        pick = nums[1];
    } else {
        // Only zero with three sections gets here, the other cases having been taken above.
        pick = nums[2];
    }
    if (pick->isDate) {
        const QString d = formatDate(*pick, v, date1904);
        return d.isEmpty() ? generalNumber(v) : d;
    }
    return formatWith(*pick, v, date1904, showSign);
}

// Works on the absolute value and puts the minus in front at the end, only if a non-zero digit
// survived rounding: -0.001 in "0.00" shows as 0.00.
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
    // Scaling comes before rounding, so 0.256 in "0%" is rounded as 25.6 and shows as 26%.
    for (int k = 0; k < s.percent; ++k)
        x *= 100;
    for (int k = 0; k < s.scale; ++k)
        x /= 1000;

    const std::vector<Token>& tk = s.tokens;
    // An index equal to tk.size() means the token is absent. Comparisons such as k < pointAt then
    // hold for all tokens, with no separate case.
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
        tk[slashAt - 1].kind == Token::Digit)
        return formatFraction(s, x, v, minus, slashAt);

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
    // Decimal placeholders beyond this cap are filled with '0' below.
    const int places = std::min<int>(int(decPh.size()), kMaxPlaces);

    long long exponent = 0;
    Decimal d;
    if (expAt < tk.size()) {
        // With a # among several integer placeholders the exponent is a multiple of their count.
        // Otherwise the mantissa gets as many whole digits as there are zeros: 12345 in "00.0E+0"
        // is 12.3E+3.
        int step = 1;
        if (hashInInt && intPh.size() > 1)
            step = int(intPh.size());
        if (x != 0) {
            const int e = int(std::floor(std::log10(x)));
            // C++ division truncates towards zero, but the exponent must round down. For 0.00012
            // in "##0E+0", e is -4 and the result -2, so the exponent is -6 and the mantissa 120.
            auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
            int intZeros = 0;
            for (QChar c : intPh)
                intZeros += c == QLatin1Char('0');
            exponent = step > 1 ? floorDiv(e, step) * step : e - std::max(0, intZeros - 1);
            d = roundDecimal(x / std::pow(10.0, double(exponent)), places);
            const size_t allowed = step > 1 ? size_t(step) : size_t(std::max(1, intZeros));
            // 9.96 in "0.0E+0" rounds to 10.0, one digit too many, so it is divided again with the
            // next exponent and shows as 1.0E+1.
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
    // Commas depend on the full run of digits, so the pieces are joined, grouped and put into the
    // first placeholder; the others stay empty but keep their positions.
    if (s.grouping && !intOut.empty()) {
        std::string all;
        for (const std::string& p : intOut)
            all += p;
        intOut.assign(intOut.size(), std::string());
        intOut[0] = group(all);
    }
    std::vector<std::string> decOut(decPh.size());
    bool trailing = true;
    // Runs from the right so that trailing zeros vanish under # or become spaces under ?, up to
    // the first non-zero digit or '0' placeholder: 1.5 in "0.0##" shows as 1.5.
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
        // A zero exponent is passed as no digits, so the placeholders decide its width; if the
        // last one would stay blank, a single 0 is forced.
        if (ed == "0")
            ed.clear();
        expOut = fillRight(ed, expPh);
        if (ed.empty() && !expOut.empty() && expOut.back().empty())
            expOut.back() = "0";
    }

    // Each Digit token takes the next prepared piece of its part. The tests against expAt and
    // pointAt must match those used when collecting the placeholders, or digits would land in the
    // wrong part.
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
            // 12.5 in ".00" shows as 12.50, while 0.5 shows as .50 because its whole part is
            // empty.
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
            // A negative exponent shows its minus in any case; the plus appears only if the code
            // asked for it.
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

} // namespace zksheet::xlsx
