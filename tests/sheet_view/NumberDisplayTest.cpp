// A number is shown whole or not at all: in a column too narrow for it, a
// General number loses decimals (rounded), and one that still does not fit,
// or a formatted number or date, shows as #### across the cell.
#include "CellPainter.h"
#include "PdfChecks.h"
#include "PrintToPdf.h"
#include "SheetFixtures.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

zksheet::Cell numberCell(const QString& text, double value)
{
    zksheet::Cell c;
    c.text = text;
    c.number = value;
    return c;
}

} // namespace

TEST(NumberDisplay, RoundedToTheDecimalsThatFitElseHashes)
{
    // Every character 7 pixels wide: room for n characters is 7·n.
    const auto advance = [](const QString& t) { return 7.0 * double(t.size()); };
    struct Case
    {
        const char* text;
        double value;
        int room; // characters
        const char* shown;
    };
    const Case cases[] = {
        {"0.362382693", 0.362382693, 11, "0.362382693"}, // fits as written
        {"0.362382693", 0.362382693, 6, "0.3624"},
        {"0.362382693", 0.362382693, 3, "0.4"},
        {"0.362382693", 0.362382693, 1, "0"},
        {"12.5", 12.5, 2, "13"}, // half away from zero
        {"-12.5", -12.5, 3, "-13"},
        {"-0.25", -0.25, 2, "0"}, // no minus on a zero
        {"9.96", 9.96, 2, "10"},
        {"99.96", 99.96, 4, "100"},
        {"1234.5678", 1234.5678, 6, "1234.6"},
        {"0.30049", 0.30049, 4, "0.3"}, // trailing zeros go
        {"123456789", 123456789, 5, "#####"},
        {"12.5", 12.5, 1, "#"},
        {"1.23457E+11", 1.23457e11, 8, "1.23E+11"},
        {"9.99E+05", 9.99e5, 5, "1E+06"},
        {"", 1234567.891, 7, "1234568"},    // no text: the number's own digits
        {"1,234.50", 1234.5, 5, "#####"},   // formatted: whole or not at all
        {"2024-03-18", 45369, 6, "######"}, // a date
        {"12%", 0.12, 2, "##"},
        {"12%", 0.12, 3, "12%"},
        {"  42.75  ", 42.75, 3, "43"},
        {"0.5", 0.5, 0, "#"}, // at least one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.room);
        const zksheet::Cell cell = numberCell(QString::fromUtf8(c.text), c.value);
        EXPECT_EQ(zksheet::render::fittedNumberText(cell, 7.0 * c.room, advance),
                  QString::fromUtf8(c.shown));
    }
}

// On paper and on screen alike: the rounded number or the hashes, never a
// number that has lost its leading digits; the tooltip's test knows it is cut.
TEST(NumberDisplay, NarrowColumnsOnPaperAndScreen)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("数"), 4, 2);
    s.defaultColWidth = 48;
    zksheet::Cell& general = fixtures::put(s, 0, 0, QStringLiteral("0.362382693"));
    general.number = 0.362382693;
    zksheet::Cell& big = fixtures::put(s, 1, 0, QStringLiteral("123456789012"));
    big.number = 123456789012.0;
    zksheet::Cell& date = fixtures::put(s, 2, 0, QStringLiteral("2024-03-18"));
    date.number = 45369;
    zksheet::Cell& fits = fixtures::put(s, 3, 0, QStringLiteral("7.25"));
    fits.number = 7.25;
    fixtures::put(s, 0, 1, QStringLiteral("文字 text that runs on")); // text still runs on
    s.invalidateCaches();

    for (int col = 0; col < 3; ++col)
        EXPECT_TRUE(zksheet::render::textIsCut(doc, s, *s.cellAt(col, 0))) << col;
    EXPECT_FALSE(zksheet::render::textIsCut(doc, s, *s.cellAt(3, 0)));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("numbers.pdf"));
    ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false));
    const QString shown = zktest::PdfText(pdf);
    EXPECT_FALSE(shown.contains(QStringLiteral(".362382693")));
    EXPECT_FALSE(shown.contains(QStringLiteral("3456789012")));
    EXPECT_FALSE(shown.contains(QStringLiteral("03-18")));
    // A few decimals fit 48 px less the padding in the print font; the others hash.
    const QRegularExpression expected(
        QStringLiteral("^0\\.3\\d*\\s+#{3,}\\s+#{3,}\\s+7\\.25\\s+文字 text that runs on\\s*$"));
    EXPECT_TRUE(expected.match(shown).hasMatch()) << shown.toStdString();

    // Every hash stays inside its cell on screen.
    QImage screen(260, 60, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    std::vector<zksheet::render::TextSpan> spans;
    {
        QPainter p(&screen);
        zksheet::render::PaintOptions opt;
        opt.spans = &spans;
        zksheet::render::paintCells(p, doc, s, {0, 0, 3, 1}, opt);
    }
    for (const zksheet::render::TextSpan& t : spans) {
        if (t.row == 0) {
            EXPECT_EQ(t.left, t.col);
            EXPECT_EQ(t.right, t.col);
        }
    }
}
