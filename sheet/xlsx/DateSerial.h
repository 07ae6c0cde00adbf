// Spreadsheet date serials: days since the workbook's epoch with the time of
// day as the fraction. In the 1900 system serial 1 is 1900-01-01 and serial
// 60 is the 29 February 1900 that never was (kept for compatibility with
// the first spreadsheets); in the 1904 system serial 0 is 1904-01-01.
#pragma once

#include <QString>

#include <optional>

namespace zksheet::xlsx {

struct DateParts
{
    int year = 1900, month = 1, day = 0; // day 0 of January 1900 is serial 0
    int weekday = 0;                     // 0 Sunday … 6 Saturday
};

// The calendar date of a whole serial; nullopt outside 0 … 9999-12-31.
std::optional<DateParts> dateOfSerial(long long days, bool date1904);

// The serial of an ISO 8601 date or date-time ("2023-03-15T18:00:00");
// nullopt when it does not parse or lies before the epoch.
std::optional<double> serialOfIsoDate(const QString& iso, bool date1904);

} // namespace zksheet::xlsx
