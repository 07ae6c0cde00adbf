#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The text of the status bar's clock: the locale's short date, a blank and its
// long time (without the time-zone name, which the narrow panel has no room
// for); only the date at exactly midnight.
QString FormatStatusDateTime(const QDateTime& when, const QLocale& locale = QLocale::system());
