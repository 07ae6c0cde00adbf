// Number formats: the text a value shows, over a table of codes and values.
#include "NumberFormat.h"
#include "DateSerial.h"

#include <gtest/gtest.h>

using zksheet::xlsx::builtinFormatCode;
using zksheet::xlsx::generalNumber;
using zksheet::xlsx::NumberFormat;

namespace {

struct Case
{
    const char* code;
    double value;
    const char* shown;
    bool date1904 = false;
};

const Case kNumbers[] = {
    // General: at most 11 characters, a minus sign aside.
    {"General", 0, "0"},
    {"General", 1.0 / 3, "0.333333333"},
    {"General", -1.0 / 3, "-0.333333333"},
    {"General", 1234567.891234, "1234567.891"},
    {"General", 0.000123456789, "0.000123457"},
    {"General", 0.00001, "0.00001"},
    {"General", 0.0000001234567, "1.23457E-07"},
    {"General", 1e-10, "1E-10"},
    {"General", 12345678901, "12345678901"},
    {"General", 123456789012, "1.23457E+11"},
    {"General", 1e20, "1E+20"},
    {"General", 0.1 + 0.2, "0.3"},
    {"General", 999999.9999999, "1000000"},
    // Decimals round half away from zero on 15 significant digits.
    {"0.00", 1.005, "1.01"},
    {"0.00", 2.675, "2.68"},
    {"0.00", -0.001, "0.00"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0.00", 1e15 + 0.3, "1000000000000000.00"},
    {"#.##", 5, "5."},
    {".00", 12.5, "12.50"},
    {"000", 7, "007"},
    {"??0.0?", 3.5, "  3.5 "},
    {"000-00-0000", 123456789, "123-45-6789"},
    // Thousands: grouping and scaling.
    {"#,##0.00", 1234.5, "1,234.50"},
    {"#,##0", -1234567, "-1,234,567"},
    {"#,##0", 12, "12"},
    {"#,", 1234567, "1235"},
    {"0.0,,\"M\"", 1234567, "1.2M"},
    {"#,##0,\"K\"", 98765432, "98,765K"},
    // Percent and scientific.
    {"0%", 0.5, "50%"},
    {"0.0%", 0.125, "12.5%"},
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.00E+00", 0.00012345, "1.23E-04"},
    {"0.00E-00", 12345, "1.23E04"},
    {"##0.0E+0", 12345, "12.3E+3"},
    {"0.00E+00", 0, "0.00E+00"},
    {"0.0E+00", 9.96, "1.0E+01"},
    // Fractions.
    {"# ?/?", 1.25, "1 1/4"},
    {"# ?\?/?\?", 0.5, "  1/2 "},
    {"?/?", 0.5, "1/2"},
    {"# ?/4", 3.75, "3 3/4"},
    {"# ?\?/?\?", 3.14159265, "3 14/99"},
    // Sections, text and literals.
    {"#,##0 ;(#,##0)", 1234, "1,234 "},
    {"#,##0 ;(#,##0)", -1234, "(1,234)"},
    {"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", 0, " - "},
    {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", 1234, " 1,234.00 "},
    {"0;[Red]-0", -5, "-5"},
    {"\"pos \"0;\"neg \"0;\"zero\"", 5, "pos 5"},
    {"\"pos \"0;\"neg \"0;\"zero\"", -5, "neg 5"},
    {"\"pos \"0;\"neg \"0;\"zero\"", 0, "zero"},
    {"0.00;;", -3, ""},
    {"[>50]\"big\";\"small\"", 100, "big"},
    {"[>50]\"big\";\"small\"", 10, "small"},
    {"[<=9999999]###-####;(###) ###-####", 5551234, "555-1234"},
    {"[<=9999999]###-####;(###) ###-####", 8005551234, "(800) 555-1234"},
    {"[$$-409]#,##0.00", 12.5, "$12.50"},
    {"[$€-407] #,##0", 1000, "€ 1,000"},
    {"#,##0.00\"元\"", 1234.5, "1,234.50元"},
    {"[Blue]0.0", 1.25, "1.3"},
    {"\"$\"General", 3.5, "$3.5"},
    {"@", 12, "12"},
    // Dates and times, 1900 system with its phantom 29 February.
    {"yyyy-mm-dd", 1, "1900-01-01"},
    {"yyyy-mm-dd", 59, "1900-02-28"},
    {"yyyy-mm-dd", 60, "1900-02-29"},
    {"yyyy-mm-dd", 61, "1900-03-01"},
    {"yyyy-mm-dd", 0, "1900-01-00"},
    {"dddd", 1, "Sunday"},
    {"dddd", 61, "Thursday"},
    {"yyyy-mm-dd", 45000, "2023-03-15"},
    {"m/d/yyyy", 45000.75, "3/15/2023"},
    {"d-mmm-yy", 45000, "15-Mar-23"},
    {"dddd mmmm d", 45000, "Wednesday March 15"},
    {"mmmmm", 45000, "M"},
    {"h:mm AM/PM", 45000.75, "6:00 PM"},
    {"h:mm am/pm", 0.25, "6:00 am"},
    {"h:mm A/P", 0.5, "12:00 P"},
    {"hh:mm:ss", 0.999994, "23:59:59"},
    {"yyyy-mm-dd hh:mm:ss", 45000.999999, "2023-03-16 00:00:00"},
    {"h:mm", 0.999, "23:58"},
    {"[h]:mm:ss", 1.5, "36:00:00"},
    {"[mm]:ss", 0.0625, "90:00"},
    {"mm:ss.0", 45000.123456, "57:46.6"},
    {"yyyy\"年\"m\"月\"d\"日\"", 45000.5, "2023年3月15日"},
    {"[$-804]yyyy\"年\"m\"月\"d\"日\" aaaa", 45000, "2023年3月15日 星期三"},
    {"[$-804]mmmm ddd", 45000, "三月 周三"},
    {"上午/下午h\"时\"mm\"分\"", 45000.75, "下午6时00分"},
    {"yyyy-mm-dd", -1, "-1"},
    {"yyyy-mm-dd", 3e6, "3000000"},
    // 1904 system: serial 0 is 1904-01-01.
    {"yyyy-mm-dd", 0, "1904-01-01", true},
    {"yyyy-mm-dd hh:mm", 1.5, "1904-01-02 12:00", true},
    {"dddd", 0, "Friday", true},
};

TEST(NumberFormatTest, ShowsValuesAsSpreadsheetsDo)
{
    for (const Case& c : kNumbers) {
        const NumberFormat f(QString::fromUtf8(c.code));
        EXPECT_EQ(f.formatNumber(c.value, c.date1904).toStdString(), c.shown)
            << "format " << c.code << ", value " << c.value << (c.date1904 ? " (1904)" : "");
    }
}

TEST(NumberFormatTest, TextSectionsApplyToStrings)
{
    const struct
    {
        const char* code;
        const char* text;
        const char* shown;
    } cases[] = {
        {"General", "abc", "abc"},
        {"@", "abc", "abc"},
        {"0;-0;0;\"<\"@\">\"", "abc", "<abc>"},
        {"\"t:\"@", "x", "t:x"},
        {"0.00", "not a number", "not a number"},
        {"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", "x", " x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat(QString::fromUtf8(c.code)).formatText(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.shown))
            << c.code;
}

TEST(NumberFormatTest, BuiltInIdsAndDateDetection)
{
    EXPECT_EQ(NumberFormat(builtinFormatCode(14)).formatNumber(45000, false), "3/15/2023");
    EXPECT_EQ(NumberFormat(builtinFormatCode(22)).formatNumber(45000.75, false), "3/15/2023 18:00");
    EXPECT_EQ(NumberFormat(builtinFormatCode(31)).formatNumber(45000, false),
              QString::fromUtf8("2023年3月15日"));
    EXPECT_EQ(NumberFormat(builtinFormatCode(47)).formatNumber(0.5 / 24, false), "3000.0");
    EXPECT_TRUE(builtinFormatCode(200).isEmpty());
    EXPECT_TRUE(NumberFormat(builtinFormatCode(14)).isDateTime());
    EXPECT_FALSE(NumberFormat(builtinFormatCode(4)).isDateTime());
    EXPECT_FALSE(NumberFormat(QStringLiteral("\"day\"0")).isDateTime());
}

// Codes that are odd or broken still give some text and never fail.
TEST(NumberFormatTest, MalformedCodesStillShowSomething)
{
    const char* codes[] = {"",
                           "\"unclosed",
                           "[",
                           "[>",
                           "0.0.0",
                           "E+",
                           "#/",
                           "/",
                           "0;0;0;0;0;0",
                           "????????\?/?????????",
                           "0.000000000000000000000000000000000000000000000",
                           "[h",
                           "\\",
                           "_",
                           "*",
                           "yyyyyyyyyyyy mmmmmmmmmm"};
    for (const char* code : codes) {
        const NumberFormat f(QString::fromUtf8(code));
        for (double v : {0.0, -1.5, 123456.789, 1e300, -1e-300, 0.5})
            (void)f.formatNumber(v, false);
        (void)f.formatText(QStringLiteral("x"));
    }
}

TEST(DateSerialTest, IsoDatesBecomeSerials)
{
    using zksheet::xlsx::serialOfIsoDate;
    EXPECT_EQ(serialOfIsoDate(QStringLiteral("2023-03-15T18:00:00"), false), 45000.75);
    EXPECT_EQ(serialOfIsoDate(QStringLiteral("1900-01-01"), false), 1.0);
    EXPECT_EQ(serialOfIsoDate(QStringLiteral("1900-03-01"), false), 61.0);
    EXPECT_EQ(serialOfIsoDate(QStringLiteral("1904-01-02"), true), 1.0);
    EXPECT_FALSE(serialOfIsoDate(QStringLiteral("1899-01-01"), false));
    EXPECT_FALSE(serialOfIsoDate(QStringLiteral("yesterday"), false));
}

} // namespace
