/*
 * Joins a locale's short date and its long time into one line of text, after taking the zone
 * letters out of the time format.
 */
#include "app/windows/StatusClock.h"

namespace {

// The locale's long time format with its time-zone fields taken out.
QString LongTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool bQuoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            bQuoted = !bQuoted;
        // A t between quotes is literal text and stays.
        if (!bQuoted && c == u't')
            continue;
        result += c;
    }
    // Dropping the zone can leave a blank: "HH:mm:ss t" becomes "HH:mm:ss".
    return result.simplified();
}

} // namespace

QString FormatStatusDateTime(const QDateTime& when, const QLocale& locale)
{
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(when.time(), LongTimeFormatWithoutZone(locale));
}
