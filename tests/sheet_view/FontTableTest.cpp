// The faces that stand in for the fonts documents name: installed, keeping
// the author's metrics (a text that fits its column in a spreadsheet fits on
// paper), the same for column widths, and letters in the PDF's text layer
// rather than ligatures.
#include "FontTable.h"
#include "CellPainter.h"
#include "PdfChecks.h"
#include "PrintToPdf.h"
#include "SharedGlyphs.h"
#include "SheetFixtures.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QFont fontOf(const QString& family, double points = 11)
{
    zksheet::Style st;
    st.fontFamily = family;
    st.fontSize = points;
    return zksheet::render::fontForStyle(st).font;
}

// A face at a size in pixels.
QRawFont rawFace(const QString& family, double pixels)
{
    QFont f;
    f.setFamilies({family});
    f.setPixelSize(64);
    QRawFont raw = QRawFont::fromFont(f);
    raw.setPixelSize(pixels);
    return raw;
}

// A text's advance in the face's own metrics, unkerned, as a spreadsheet
// sets it; `whole`: each character rounded to whole pixels, as it counts
// digit widths.
double spreadsheetWidth(const QRawFont& face, const QString& text, bool whole = false)
{
    const QList<quint32> glyphs = face.glyphIndexesForString(text);
    double w = 0;
    for (const QPointF& a : face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics))
        w += whole ? std::round(a.x()) : a.x();
    return w;
}

} // namespace

TEST(FontTable, StandInFacesAreInstalled)
{
    struct Case
    {
        const char* family;
        const char* latin; // the face that draws Latin letters and digits
        const char* han;   // the face that draws ideographs
    };
    const Case cases[] = {
        {"Calibri", "Carlito", "Noto Sans CJK SC"},
        {"Cambria", "Caladea", "Noto Sans CJK SC"},
        {"Arial", "Liberation Sans", "Noto Sans CJK SC"},
        {"Times New Roman", "Liberation Serif", "Noto Sans CJK SC"},
        {"Courier New", "Liberation Mono", "Noto Sans CJK SC"},
        {"宋体", "Liberation Serif", "Noto Serif CJK SC"},
        {"SimSun", "Liberation Serif", "Noto Serif CJK SC"},
        {"黑体", "Liberation Sans", "Noto Sans CJK SC"},
        {"SimHei", "Liberation Sans", "Noto Sans CJK SC"},
        {"楷体", "AR PL UKai CN", "AR PL UKai CN"},
        {"楷体_GB2312", "AR PL UKai CN", "AR PL UKai CN"},
        {"仿宋", "Liberation Serif", "AR PL UKai CN"},
        {"仿宋_GB2312", "Liberation Serif", "AR PL UKai CN"},
        {"", "DejaVu Sans", "Noto Sans CJK SC"},
        {"A Face Nobody Has", "DejaVu Sans", "Noto Sans CJK SC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const QFont font = fontOf(QString::fromUtf8(c.family));
        EXPECT_EQ(QFontInfo(font).family(), QLatin1String(c.latin));
        EXPECT_EQ(zksheet::render::hanFace(font).familyName(), QLatin1String(c.han));
    }
}

// Column widths count the widest digit the way the stand-in draws it.
TEST(FontTable, DigitWidthsAreTheStandInFaces)
{
    for (const char* family : {"Calibri", "Cambria", "Arial", "Times New Roman", "Courier New"}) {
        const QString face = zksheet::substituteFaces(QString::fromLatin1(family)).value(0);
        SCOPED_TRACE(face.toStdString());
        for (const double pt : {8.0, 9.0, 10.0, 11.0, 12.0, 14.0, 16.0, 20.0, 26.0}) {
            const QRawFont raw = rawFace(face, pt * 96 / 72);
            ASSERT_TRUE(raw.isValid());
            double widest = 0;
            for (char d = '0'; d <= '9'; ++d)
                widest = std::max(widest, spreadsheetWidth(raw, QString(QLatin1Char(d)), true));
            EXPECT_EQ(zksheet::maxDigitWidth(QString::fromLatin1(family), pt), int(widest)) << pt;
        }
    }
    // The widths spreadsheets are known for.
    EXPECT_EQ(zksheet::maxDigitWidth(QStringLiteral("Calibri"), 11), 7);
    EXPECT_EQ(zksheet::maxDigitWidth(QStringLiteral("Arial"), 10), 7);
    EXPECT_EQ(zksheet::maxDigitWidth(QStringLiteral("宋体"), 11), 8);
}

// A name that a spreadsheet shows whole in its column shows and prints
// whole: its glyphs end inside the cell on screen and on paper.
namespace {

struct NameCase
{
    const char* family;
    double points;
    const char* text;
};

void expectFitsOnScreenAndPaper(const std::vector<NameCase>& cases)
{
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString family = QString::fromLatin1(c.family);
        const QString text = QString::fromLatin1(c.text);
        // The narrowest column the spreadsheet shows the text in: whole
        // characters (digit widths) for the text and 5 pixels around it.
        const int digit = zksheet::maxDigitWidth(family, c.points);
        const QRawFont face =
            rawFace(zksheet::substituteFaces(family).value(0), c.points * 96 / 72);
        const double measured = spreadsheetWidth(face, text);
        const int chars = int(std::ceil(measured / digit));
        const double column = chars * digit + 5;

        zksheet::Document doc;
        zksheet::Style st;
        st.fontFamily = family;
        st.fontSize = c.points;
        const uint32_t style = fixtures::addStyle(doc, st);
        zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("names"), 2, 1);
        s.setColWidth(0, column);
        fixtures::put(s, 0, 0, text, style);
        fixtures::put(s, 1, 0, QStringLiteral("|"), style); // no running on
        s.invalidateCaches();
        EXPECT_FALSE(zksheet::render::textIsCut(doc, s, *s.cellAt(0, 0)));

        // Without the stand-in the wider default face would not fit.
        zksheet::Document plain = doc;
        plain.styles[style].fontFamily.clear();
        EXPECT_TRUE(zksheet::render::textIsCut(plain, plain.sheets[0], *s.cellAt(0, 0)));

        // On screen at 100 % the glyphs span the text's measure and end
        // inside the cell.
        QImage screen(int(column) + 40, 30, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::white);
        {
            QPainter p(&screen);
            zksheet::render::PaintOptions opt;
            opt.grid = false;
            zksheet::render::paintCells(p, doc, s, {0, 0, 0, 0}, opt);
        }
        int inked = -1; // the rightmost column of pixels with ink, left of the "|"
        for (int x = 0; x < int(column) + 2; ++x)
            for (int y = 0; y < screen.height(); ++y)
                if (qGray(screen.pixel(x, y)) < 224)
                    inked = x;
        // Its measure, less a side bearing: not set smaller either.
        EXPECT_GE(inked, int(zksheet::kCellPadX + measured) - 2);
        EXPECT_LT(inked, int(column));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("names.pdf"));
        ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false));
        // The sheet starts at the left margin, 19 mm; boxes are in points.
        const double cellRight = (19 / 25.4 + column / 96) * 72;
        double right = 0;
        for (const zktest::PdfWord& w : zktest::PdfWords(pdf))
            if (w.text != QLatin1String("|"))
                right = std::max(right, w.box.right());
        EXPECT_GT(right, 0);
        EXPECT_LE(right, cellRight);
    }
}

} // namespace

TEST(FontTable, TextThatFitsItsColumnInASpreadsheetFitsOnScreenAndPaper)
{
    expectFitsOnScreenAndPaper({{"Calibri", 11, "Maximilian"},
                                {"Arial", 10, "Zhang Jianguo, Manager"},
                                {"Arial", 10, "Westminster"},
                                {"Times New Roman", 12, "Wilhelmina Ward"}});
}

// Set at 15 px instead of 14.67, this name, 0.9 px short of its column's
// text room in the face's metrics, would be cut.
TEST(FontTable, TextFillingItsColumnToAPixelFitsOnScreenAndPaper)
{
    expectFitsOnScreenAndPaper({{"Calibri", 11, "Christopher Wellington"}});
}

// Searching a printed PDF for a word with fi or fl finds it: the text layer
// holds the letters, not ligature characters.
TEST(FontTable, PdfTextHoldsLettersNotLigatures)
{
    const QString words = QStringLiteral("sunflower office affluent fjord");
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("fi"), 1, 0);
    s.setColWidth(0, 400);
    int row = 0;
    for (const char* family : {"", "Calibri", "Cambria", "Arial", "Times New Roman", "宋体"}) {
        for (const bool bold : {false, true}) {
            zksheet::Style st;
            st.fontFamily = QString::fromUtf8(family);
            st.bold = bold;
            fixtures::put(s, 0, row++, words, fixtures::addStyle(doc, st));
        }
    }
    s.rows = row;
    s.invalidateCaches();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fi.pdf"));
    ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false));
    const QString text = zktest::PdfText(pdf);
    EXPECT_EQ(text.count(QStringLiteral("sunflower")), row);
    EXPECT_EQ(text.count(QStringLiteral("office")), row);
    EXPECT_EQ(text.count(QStringLiteral("affluent")), row);
    for (const QChar ch : text)
        EXPECT_FALSE(ch.unicode() >= 0xFB00 && ch.unicode() <= 0xFB06)
            << "U+" << QString::number(ch.unicode(), 16).toStdString();
}
