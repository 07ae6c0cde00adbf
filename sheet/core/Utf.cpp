/*
 * Checks and converts UTF-8 and turns doubles into text and back, without using the locale. The
 * functions share no state and report bad input through their return values: a byte offset, -1 or
 * false.
 */
#include "Utf.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zksheet {

std::ptrdiff_t firstInvalidUtf8(const char* data, size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < n) {
        // ASCII fast path, 8 bytes at a time.
        while (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            // The mask picks the top bit of each byte, so a nonzero result means a non-ASCII byte
            // among the eight; the code below then steps through them singly.
            if (w & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // C0 and C1 could only begin overlong forms, and bytes above F4 only values past U+10FFFF,
        // so neither is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else
            return std::ptrdiff_t(i);
        if (i + len > n)
            return std::ptrdiff_t(i);
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = p[i + k];
            if ((d & 0xC0) != 0x80)
                return std::ptrdiff_t(i);
            cp = (cp << 6) | (d & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 has the right shape but decodes to
        // 0, which is below 0x800 and therefore overlong.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return std::ptrdiff_t(i);
        i += len;
    }
    return -1;
}

QString utf8ToString(const char* p, size_t n)
{
    size_t k = 0;
    // Consumes every leading mark, so that fromUtf8() below finds none to drop; each is put back
    // as one U+FEFF.
    while (n - k >= 3 && std::memcmp(p + k, "\xEF\xBB\xBF", 3) == 0)
        k += 3;
    if (k == 0)
        return QString::fromUtf8(p, qsizetype(n));
    QString s(qsizetype(k / 3), QChar(0xFEFF));
    s += QString::fromUtf8(p + k, qsizetype(n - k));
    return s;
}

qsizetype utf8Length(const QString& s)
{
    qsizetype n = 0;
    const QChar* d = s.constData();
    const qsizetype len = s.size();
    for (qsizetype i = 0; i < len; ++i) {
        char16_t u = d[i].unicode();
        if (u < 0x80)
            n += 1;
        else if (u < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(u)) {
            if (i + 1 < len && QChar::isLowSurrogate(d[i + 1].unicode())) {
                // A surrogate pair is two UTF-16 units but one four-byte sequence, so the low half
                // is skipped.
                n += 4;
                ++i;
            } else
                return -1;
        } else if (QChar::isLowSurrogate(u))
            return -1;
        else
            n += 3;
    }
    return n;
}

QByteArray formatDouble(double d)
{
    char buf[64];
    // Whole numbers go through long long because to_chars on a double may pick an exponent, as in
    // 1e+05 for 100000. Negative zero is kept out, since the integer would lose its sign.
    if (d == std::trunc(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        return QByteArray(buf, int(r.ptr - buf));
    }
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    QByteArray out(buf, int(r.ptr - buf));
    // Only negative zero gets here, as positive zero took the integer branch.
    if (d == 0)
        out = "-0.0";
    return out;
}

bool parseNumber(const QString& s, double* out)
{
    // ASCII only; at most 64 characters (longer texts are not numbers here).
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    if (e - b == 0 || e - b > 64)
        return false;
    char buf[72];
    size_t n = 0;
    for (qsizetype i = b; i < e; ++i) {
        char16_t u = s[i].unicode();
        if (u >= 0x80)
            return false;
        buf[n++] = char(u);
    }
    // The grammar is checked by hand first because from_chars alone would accept "inf" and "nan".
    size_t i = 0;
    if (buf[i] == '+' || buf[i] == '-')
        ++i;
    size_t digits = 0;
    while (i < n && buf[i] >= '0' && buf[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < n && buf[i] == '.') {
        ++i;
        while (i < n && buf[i] >= '0' && buf[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count together, so "5." and ".5" pass while "." fails.
    if (digits == 0)
        return false;
    if (i < n && (buf[i] == 'e' || buf[i] == 'E')) {
        ++i;
        if (i < n && (buf[i] == '+' || buf[i] == '-'))
            ++i;
        size_t ed = 0;
        while (i < n && buf[i] >= '0' && buf[i] <= '9') {
            ++i;
            ++ed;
        }
        if (ed == 0)
            return false;
    }
    if (i != n)
        return false;
    const char* first = buf;
    if (*first == '+')
        ++first; // from_chars does not take '+'
    double v = 0;
    auto r = std::from_chars(first, buf + n, v);
    // Text of valid form can still fail here: "1e999" is out of range for a double. *out is
    // written only on success.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace zksheet
