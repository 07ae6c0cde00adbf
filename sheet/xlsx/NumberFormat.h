// Number format codes ("#,##0.00", "yyyy-mm-dd", "0.0%;[Red]-0.0%", …)
// parsed once and applied to cell values, giving the text a spreadsheet
// shows. Up to four sections (positive; negative; zero; text) and
// conditions such as [>=100]; colours are dropped, fills (*x) too, and a
// padding (_x) becomes one space.
#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace zksheet::xlsx {

class NumberFormat
{
public:
    NumberFormat(); // General
    explicit NumberFormat(const QString& code);

    // The text a number shows in this format. date1904: the workbook's
    // date system.
    QString formatNumber(double v, bool date1904) const;
    // The text a string shows (the text section, if any, applied).
    QString formatText(const QString& s) const;
    // True when a number's first section shows a date or a time.
    bool isDateTime() const;

    struct Token;
    struct Section;

private:
    QString formatWith(const Section& s, double v, bool date1904, bool forceSign) const;
    std::shared_ptr<const std::vector<Section>> sections_; // shared by copies
    int textSection_ = -1;
};

// The code of a built-in format id (0 … 49 and the East Asian ids 27 … 36,
// 50 … 58 as Chinese (PRC) workbooks use them); empty for an unknown id.
QString builtinFormatCode(int id);

// A number as the General format shows it: at most 11 characters (a minus
// sign aside), switching to scientific notation when the number does not
// fit.
QString generalNumber(double v);

} // namespace zksheet::xlsx
