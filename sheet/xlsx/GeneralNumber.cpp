// The General format: at most 11 characters, scientific when a number does
// not fit.
#include "NumberFormatParts.h"

#include <cmath>

namespace zksheet::xlsx {

using namespace numfmt;

QString generalNumber(double v)
{
    if (v == 0 || !std::isfinite(v))
        return QStringLiteral("0");
    const double a = std::fabs(v);
    // Whole numbers below 1e11 have at most 11 digits and fit qint64, so they print exactly. The
    // minus sign is not counted in the 11.
    if (a < 1e11 && a == std::floor(a))
        return QString::number(qint64(v));
    const Significant sg = significant(a);
    const int e = sg.exp;
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    // Without the test for a point, "100" would lose its zeros.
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
        // Nine places after "0." make 11 characters: 0.000123456789 becomes 0.000123457.
        body = stripFraction(fixed(a, 9));
    } else if (e >= -9 && e <= 9) {
        // Twelve places show whether the number fits as it is. If not, 3.14159265359 is cut to 9
        // places, 3.141592654, while 0.0000123456 goes to 1.23456E-05.
        body = stripFraction(fixed(a, 12));
        if (body.size() > 11)
            body = e >= 0 ? stripFraction(fixed(a, 9 - e)) : scientific(a);
    } else if (e == 10) {
        // Eleven whole digits leave no room for decimals, which are cut off, not rounded:
        // 12345678901.7 shows as 12345678901.
        body = QString::fromStdString(roundDecimal(std::trunc(a), 0).whole);
    } else {
        body = scientific(a);
    }
    return sign + body;
}

} // namespace zksheet::xlsx
