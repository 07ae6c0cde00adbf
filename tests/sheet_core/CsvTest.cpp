// CSV import: encodings, quoting, newlines, extents and number detection.
#include "CsvImport.h"
#include "SheetDocument.h"

#include <gtest/gtest.h>

using namespace zksheet;

namespace {

// Feeds CSV bytes to the importer and compares the sheet that comes out, cell by cell. cases()
// lists inputs with the cells they must give, each one an Expect, and the parameterised Imports
// test runs each entry and sends the result through writeDocument and through JSON and back. The
// tests after it cover refusals, judged by a part of the message, the row limit from both sides,
// and the choice of encoding by detection or by name.
struct Expect
{
    int col, row;
    const char* text; // UTF-8
    bool isNumber;
    double number;
};

// The cells are compared by count and by index, so an extra entry or another order fails the case.
struct CsvCase
{
    const char* name;
    QByteArray bytes;
    int cols, rows;
    std::vector<Expect> cells; // the whole set of cells, in (row, col) order
};

QByteArray raw(const char* s, size_t n)
{
    return QByteArray(s, qsizetype(n));
}
// sizeof counts the closing zero, hence the - 1, and it needs a literal: a pointer would give its
// own size. Passing the length keeps zero bytes inside the text, which the UTF-16 inputs rely on.
#define RAW(s) raw(s, sizeof(s) - 1)

// An empty field gives no cell but still counts for the extent: the lines "a,,c,", an empty one
// and ",,,,,e" make 6 columns by 3 rows with three cells. A quoted empty field is treated alike. A
// CRLF inside quotes comes out as a single line feed, and of two leading byte order marks only the
// first is dropped.
std::vector<CsvCase> cases()
{
    // A cell keeps its text as typed beside the number found in it: " 12 " keeps its spaces and
    // gives 12, and 007 gives 7. No number comes from 1,234 with its comma, from 0x10, from the
    // full-width １ or from 1e999, which is beyond a double. A hex escape swallows the hex digits
    // after it, so some literals are split before a letter such as a.
    return {
        {"plain",
         RAW("a,b\n1,2\n"),
         2,
         2,
         {{0, 0, "a", false, 0},
          {1, 0, "b", false, 0},
          {0, 1, "1", true, 1},
          {1, 1, "2", true, 2}}},
        {"no_final_newline", RAW("x,y"), 2, 1, {{0, 0, "x", false, 0}, {1, 0, "y", false, 0}}},
        {"empty", QByteArray(), 0, 0, {}},
        {"bom_only", RAW("\xEF\xBB\xBF"), 0, 0, {}},
        {"utf8_bom",
         RAW("\xEF\xBB\xBF\xE5\x90\x8D\xE7\xA7\xB0,"
             "\xE6\x95\xB0\xE9\x87\x8F\r\n\xE8\x8B\xB9\xE6\x9E\x9C,3\r\n"),
         2,
         2,
         {{0, 0, "名称", false, 0},
          {1, 0, "数量", false, 0},
          {0, 1, "苹果", false, 0},
          {1, 1, "3", true, 3}}},
        {"utf8_no_bom_cjk",
         QByteArray("国家,档案\n"),
         2,
         1,
         {{0, 0, "国家", false, 0}, {1, 0, "档案", false, 0}}},
        {"gb18030",
         RAW("\xd6\xd0\xce\xc4,\xca\xfd\xd7\xd6,\x94\x39\xfc\x36,\xa2\xe3\r\n\x95\x32\x82\x36,1."
             "5\r\n"),
         4,
         2,
         {{0, 0, "中文", false, 0},
          {1, 0, "数字", false, 0},
          {2, 0, "😀", false, 0},
          {3, 0, "€", false, 0},
          {0, 1, "𠀀", false, 0},
          {1, 1, "1.5", true, 1.5}}},
        {"gb18030_quoted_multiline",
         RAW("\"\xd6\xd0\r\n\xce\xc4\",\"a\"\"b\"\n"),
         2,
         1,
         {{0, 0, "中\n文", false, 0}, {1, 0, "a\"b", false, 0}}},
        {"quotes",
         RAW("\"a,b\",\"say \"\"hi\"\"\",\"\"\n"),
         3,
         1,
         {{0, 0, "a,b", false, 0}, {1, 0, "say \"hi\"", false, 0}}},
        {"embedded_newlines",
         RAW("\"line1\nline2\",x\r\n\"crlf\r\ninside\",\"\"\"\"\r\n"),
         2,
         2,
         {{0, 0, "line1\nline2", false, 0},
          {1, 0, "x", false, 0},
          {0, 1, "crlf\ninside", false, 0},
          {1, 1, "\"", false, 0}}},
        {"cr_only", RAW("a\rb\r"), 1, 2, {{0, 0, "a", false, 0}, {0, 1, "b", false, 0}}},
        {"ragged_and_empty",
         RAW("a,,c,\n\n,,,,,e\n"),
         6,
         3,
         {{0, 0, "a", false, 0}, {2, 0, "c", false, 0}, {5, 2, "e", false, 0}}},
        {"bom_inside",
         RAW("\xEF\xBB\xBF\xEF\xBB\xBF"
             "a,\xEF\xBB\xBF\n"),
         2,
         1,
         {{0, 0,
           "\xEF\xBB\xBF"
           "a",
           false, 0},
          {1, 0, "\xEF\xBB\xBF", false, 0}}},
        {"text_after_quote",
         RAW("\"ab\"cd,e\n"),
         2,
         1,
         {{0, 0, "abcd", false, 0}, {1, 0, "e", false, 0}}},
        {"numbers",
         RAW(" 12 ,-3.5e2,\"1,234\",007,+5,.5,5.,-,1e999,0x10,1 2,\xEF\xBC\x91\n"),
         12,
         1,
         {{0, 0, " 12 ", true, 12},
          {1, 0, "-3.5e2", true, -350},
          {2, 0, "1,234", false, 0},
          {3, 0, "007", true, 7},
          {4, 0, "+5", true, 5},
          {5, 0, ".5", true, 0.5},
          {6, 0, "5.", true, 5},
          {7, 0, "-", false, 0},
          {8, 0, "1e999", false, 0},
          {9, 0, "0x10", false, 0},
          {10, 0, "1 2", false, 0},
          {11, 0, "１", false, 0}}},
    };
}

class Csv : public ::testing::TestWithParam<CsvCase>
{
};

TEST_P(Csv, Imports)
{
    const CsvCase& c = GetParam();
    DocumentResult d = documentFromCsv(c.bytes, QStringLiteral("表格"));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    ASSERT_EQ(d->sheets.size(), 1u);
    const Sheet& sh = d->sheets[0];
    EXPECT_EQ(sh.name, QStringLiteral("表格"));
    EXPECT_EQ(sh.cols, c.cols);
    EXPECT_EQ(sh.rows, c.rows);
    // Has to stop the test on a mismatch, since the loop indexes both lists by the expected count.
    ASSERT_EQ(sh.cells.size(), c.cells.size());
    for (size_t i = 0; i < c.cells.size(); ++i) {
        const Expect& e = c.cells[i];
        const Cell& got = sh.cells[i];
        EXPECT_EQ(got.col, e.col) << i;
        EXPECT_EQ(got.row, e.row) << i;
        EXPECT_EQ(got.text.toStdString(), std::string(e.text)) << i;
        EXPECT_EQ(got.number.has_value(), e.isNumber) << e.text;
        // The check before does not stop the test, so the number is tested again before it is
        // read.
        if (e.isNumber && got.number) {
            EXPECT_DOUBLE_EQ(*got.number, e.number);
        }
    }
    // The import is a valid document that survives both forms.
    EXPECT_EQ(validateDocument(*d), QString());
    DocumentResult b = readDocument(writeDocument(*d));
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    EXPECT_TRUE(*b == *d);
    DocumentResult j = documentFromJson(documentToJson(*d));
    ASSERT_TRUE(j.ok()) << j.error.toStdString();
    EXPECT_TRUE(*j == *d);
}

INSTANTIATE_TEST_SUITE_P(Cases, Csv, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<CsvCase>& i) {
                             // Becomes part of the test's name, for which GoogleTest takes
                             // letters, digits and underscores and wants no two alike.
                             return std::string(i.param.name);
                         });

TEST(CsvErrors, Refused)
{
    auto err = [](const QByteArray& b) {
        DocumentResult d = documentFromCsv(b, QStringLiteral("x"));
        EXPECT_FALSE(d.ok());
        return d.error.toStdString();
    };
    EXPECT_NE(
        err(RAW("a,\"unclosed\nb\n")).find("quoted field that starts on line 1 is not closed"),
        std::string::npos);
    // The byte order mark settles on UTF-8, so the bad byte is reported with its place and GB18030
    // is not offered. Bytes count from 0 with the mark included: three for the mark and three for
    // "ok," put FF at 6.
    EXPECT_NE(err(RAW("\xEF\xBB\xBF"
                      "ok,\xFF\n"))
                  .find("invalid UTF-8 at byte 6"),
              std::string::npos);
    EXPECT_NE(err(RAW("ok,\xFF\xFF\n")).find("neither UTF-8 nor GB18030"), std::string::npos);
    // 16384 commas separate 16385 fields, one over the limit.
    EXPECT_NE(err(QByteArray(16384, ',')).find("more than 16384 fields"), std::string::npos);
    EXPECT_NE(err(QByteArray(40000, 'x')).find("longer than 32768"), std::string::npos);
}

TEST(CsvErrors, TooManyRows)
{
    // Each newline ends a row, even an empty one, so this is one row too many; one newline fewer
    // passes below.
    QByteArray b(kMaxRows + 1, '\n');
    DocumentResult d = documentFromCsv(b, QStringLiteral("x"));
    ASSERT_FALSE(d.ok());
    EXPECT_NE(d.error.indexOf(QStringLiteral("more than 1048576 rows")), -1)
        << d.error.toStdString();
    DocumentResult ok = documentFromCsv(QByteArray(kMaxRows, '\n'), QStringLiteral("x"));
    ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
    EXPECT_EQ(ok->sheets[0].rows, kMaxRows);
}

TEST(CsvDecode, ReportsTheEncoding)
{
    QString err;
    const char* enc = nullptr;
    EXPECT_TRUE(decodeCsvText(QByteArray("abc"), &err, &enc).has_value());
    EXPECT_STREQ(enc, "UTF-8");
    // D6 opens a two-byte character in UTF-8 but D0 cannot continue one, so detection moves on to
    // GB18030.
    auto s = decodeCsvText(RAW("\xd6\xd0"), &err, &enc);
    ASSERT_TRUE(s.has_value());
    EXPECT_STREQ(enc, "GB18030");
    EXPECT_EQ(*s, QStringLiteral("中"));
}

// A named encoding decodes what detection refuses; a wrong or unknown one
// is refused with the byte where the text stops making sense.
TEST(CsvDecode, NamedEncodings)
{
    // A null text marks a refusal, and says is then looked for in the message. Places count from
    // 0: in the UTF-16LE entry the first two bytes make a character, and the b at byte 2 is left
    // without its other half. Decoding keeps line breaks as they are, so the CRLF of the first
    // entry comes back.
    const struct
    {
        const char* encoding;
        QByteArray bytes;
        const char* text; // UTF-8; null when refused
        const char* says; // part of the refusal
    } cases[] = {
        {"WINDOWS-1252", RAW("Caf\xe9,\x80 5\r\n"), "Café,€ 5\r\n", nullptr},
        {"latin1",
         RAW("Stra\xdf"
             "e,\xe4\xf6\xfc"),
         "Straße,äöü", nullptr},
        {"UTF-16",
         RAW("\xff\xfe"
             "a\0,\0\x2d\x4e"),
         "a,中", nullptr},
        {"UTF-8",
         RAW("\xef\xbb\xbf"
             "x"),
         "x", nullptr},
        {"GB18030", RAW("\xd6\xd0"), "中", nullptr},
        {"ASCII", RAW("ok,\xe9"), nullptr, "not valid ASCII: invalid byte sequence at byte 3"},
        {"UTF-16LE", RAW("a\0b"), nullptr, "incomplete character at the end (byte 2)"},
        {"NO-SUCH-CODE", RAW("a"), nullptr, "the encoding NO-SUCH-CODE is not known"},
        {"UTF-8//IGNORE", RAW("a"), nullptr, "is not an encoding name"},
    };
    for (const auto& c : cases) {
        QString err;
        const std::optional<QString> s = decodeCsvTextAs(c.bytes, c.encoding, &err);
        if (c.text) {
            ASSERT_TRUE(s.has_value()) << c.encoding << ": " << err.toStdString();
            EXPECT_EQ(s->toStdString(), c.text) << c.encoding;
        } else {
            EXPECT_FALSE(s.has_value()) << c.encoding;
            EXPECT_NE(err.toStdString().find(c.says), std::string::npos)
                << c.encoding << ": " << err.toStdString();
        }
    }

    // Detection stays the default: these Windows-1252 bytes are refused (the
    // euro sign is no GB18030) unless the encoding is named.
    const QByteArray latin = RAW("Name,Ort\nM\xfcller,K\xf6ln \x80\n");
    // FC with the c after it has the form of a two-byte GB18030 character, and so has F6 with the
    // l; 80 is what gets the text refused.
    const DocumentResult detected = documentFromCsv(latin, QStringLiteral("x"));
    ASSERT_FALSE(detected.ok());
    EXPECT_NE(detected.error.indexOf("neither UTF-8 nor GB18030"), -1)
        << detected.error.toStdString();
    const DocumentResult d = documentFromCsv(latin, QStringLiteral("x"), nullptr, "CP1252");
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    ASSERT_EQ(d->sheets[0].cells.size(), 4u);
    EXPECT_EQ(d->sheets[0].cells[2].text, QStringLiteral("Müller"));
    EXPECT_EQ(d->sheets[0].cells[3].text, QStringLiteral("Köln €"));
}

} // namespace
