#include "DateSerial.h"

#include <QDate>
#include <QDateTime>

namespace zksheet::xlsx {

namespace {
// Days from 1899-12-30, the day real dates of the 1900 system count from.
const QDate kBase1900(1899, 12, 30);
const QDate kBase1904(1904, 1, 1);
constexpr long long kMaxSerial1900 = 2958465; // 9999-12-31
} // namespace

std::optional<DateParts> dateOfSerial(long long days, bool date1904)
{
    if (days < 0)
        return std::nullopt;
    DateParts p;
    QDate d;
    if (date1904) {
        if (days > kMaxSerial1900 - 1462)
            return std::nullopt;
        d = kBase1904.addDays(days);
    } else {
        if (days > kMaxSerial1900)
            return std::nullopt;
        if (days == 0) { // 1900-01-00, a Saturday
            p.weekday = 6;
            return p;
        }
        if (days == 60) { // 1900-02-29, a Wednesday after the 28th's Tuesday
            p.month = 2;
            p.day = 29;
            p.weekday = 3;
            return p;
        }
        // Before the phantom leap day the serials are one day ahead.
        d = kBase1900.addDays(days < 60 ? days + 1 : days);
    }
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    p.weekday = d.dayOfWeek() % 7;
    if (!date1904 && days < 60)
        p.weekday = (p.weekday + 6) % 7; // the calendar shifted by the phantom day
    return p;
}

std::optional<double> serialOfIsoDate(const QString& iso, bool date1904)
{
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(iso, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        dt = QDateTime(d, QTime(0, 0));
    }
    const QDate base = date1904 ? kBase1904 : kBase1900;
    long long days = base.daysTo(dt.date());
    if (!date1904 && days < 61)
        days -= 1; // back across the phantom leap day
    if (days < 0)
        return std::nullopt;
    const double secs = dt.time().msecsSinceStartOfDay() / 1000.0;
    return double(days) + secs / 86400.0;
}

} // namespace zksheet::xlsx
