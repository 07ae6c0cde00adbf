// Decimal digits of numbers: rounding to 15 significant digits as
// spreadsheets do, thousands grouping and filling placeholders.
#include "NumberFormatParts.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zksheet::xlsx::numfmt {

// Precision 14 gives one digit before the point and 14 after, 15 in all, so 0.1 + 0.2 yields a 3
// followed by zeros with exponent -1. Zero and non-finite input return the default Significant.
Significant significant(double x)
{
    Significant sg;
    x = std::fabs(x);
    if (x == 0 || !std::isfinite(x))
        return sg;
    char buf[64];
    // to_chars writes no terminator, so one byte is held back for it.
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

// Rounds half up on the 15 decimal digits, not on the binary value: 2.675 to 2 places gives 2.68.
// The whole part carries no leading zeros and is empty below 1; frac has exactly the requested
// number of places.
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
            // A run of nines carries leftwards: 9.99 to 1 place keeps "99", turns it into "00" and
            // gains a 1 in front, giving 10.0. With no digits kept, 0.006 to 2 places still
            // becomes 0.01 this way.
            int k = int(digits.size()) - 1;
            while (k >= 0 && digits[size_t(k)] == '9')
                digits[size_t(k--)] = '0';
            if (k < 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[size_t(k)];
        }
    }
    // Padding guarantees at least one digit before the split, so the subtraction below cannot
    // wrap.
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

// True for an empty string too, which lets formatWith treat a number without decimals as having a
// zero fraction.
bool allZero(const std::string& s)
{
    return s.find_first_not_of('0') == std::string::npos;
}

// A view, not a copy: the string must outlive it.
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
    // "1234" into two placeholders gives "123" and "4", so no digit is lost. With no placeholders
    // at all, the digits are dropped.
    if (left > 0 && !out.empty())
        out[0].insert(0, digits, 0, left);
    return out;
}

} // namespace zksheet::xlsx::numfmt
