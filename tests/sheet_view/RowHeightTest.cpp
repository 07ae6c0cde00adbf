// Rows that hold their text: a table made from CSV sizes each row for the
// lines of its tallest cell, as the painter sets them; a row whose height its
// author chose keeps it, and text taller than it stays inside its cell.
#include "CellPainter.h"
#include "CellText.h"
#include "PdfChecks.h"
#include "PrintTextMeasure.h"
#include "PrintToPdf.h"
#include "SheetFixtures.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

zksheet::Document fromCsv(const QByteArray& text)
{
    const zksheet::render::PrintTextMeasure measure;
    zksheet::DocumentResult r = zksheet::documentFromCsv(text, QStringLiteral("表"), &measure);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.ok() ? *r : zksheet::Document{};
}

// A cell of n lines, each mixing hanzi, Latin letters, digits and units.
QByteArray linesField(int n)
{
    QByteArray field = "\"";
    for (int k = 1; k <= n; ++k)
        field += (k > 1 ? "\n" : "") + QByteArray("第") + QByteArray::number(k) + "行 line " +
                 QByteArray::number(k) + " 12.5㎡";
    return field + "\"";
}

QString withoutSpaces(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Two word boxes overlap when they share more than a sliver.
bool overlap(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    return i.width() > 0.1 && i.height() > 0.1;
}

} // namespace

TEST(CsvRows, HoldTheLinesOfTheirTallestCell)
{
    QByteArray oneToSix = "项目,内容,备注\n";
    for (int n = 1; n <= 6; ++n)
        oneToSix += "第" + QByteArray::number(n) + "项," + linesField(n) + ",x\n";
    const QByteArray longHanzi =
        "这是一段很长的说明文字，超过了列宽的上限，所以应当在单元格里折行显示，"
        "而不是被截断，也不会让列宽无限增长，每一行都要完整地印在纸上。";
    const QByteArray longLatin =
        "The contractor shall keep the site tidy, store every material under "
        "cover and report each delay to the supervising engineer in writing.";
    struct Case
    {
        const char* name;
        QByteArray csv;
    };
    const Case cases[] = {
        {"a site report", "开工报告,,\n工程名称,示例住宅小区一号楼,\n"
                          "\"准备情况\",\"施工图已会审\n临时设施已搭设\n主要材料已进场\",\n"
                          "项目经理,王建国,\n"},
        {"one to six lines", oneToSix},
        {"wrapped long values", "说明\n\"" + longHanzi + "\"\n\"" + longLatin + "\"\n\"" +
                                    longHanzi + "\n" + longHanzi + "\"\nshort\n"},
        {"tallest cell of a row",
         "a,b\n" + linesField(2) + "," + linesField(5) + "\n" + linesField(4) + ",one line\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zksheet::Document doc = fromCsv(c.csv);
        ASSERT_EQ(doc.sheets.size(), 1u);
        const zksheet::Sheet& sh = doc.sheets[0];
        QStringList values; // every value the paper must show whole
        for (const zksheet::Cell& cell : sh.cells) {
            SCOPED_TRACE(cell.text.toStdString());
            const zksheet::Style& st = doc.style(cell.style);
            const double room = sh.colWidth(cell.col) - 2 * zksheet::kCellPadX;
            const zksheet::render::CellTextLayout laid(cell.text, zksheet::render::fontForStyle(st),
                                                       st.wrap ? room : 0);
            EXPECT_LE(laid.height() + 2 * zksheet::kCellPadY, sh.rowHeight(cell.row));
            EXPECT_LE(laid.width(), room + 0.01);
            EXPECT_FALSE(zksheet::render::textIsCut(doc, sh, cell));
            if (st.wrap) {
                EXPECT_GT(laid.lineCount(), 1);
            } else {
                EXPECT_EQ(laid.lineCount(), cell.text.count(QLatin1Char('\n')) + 1);
            }
            values += cell.text.split(QLatin1Char('\n'));
        }
        // A row of one line of Latin text keeps the default height.
        for (const zksheet::Cell& cell : sh.cells) {
            if (cell.text == QLatin1String("short")) {
                EXPECT_EQ(sh.rowHeight(cell.row), sh.defaultRowHeight);
            }
        }

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rows.pdf"));
        ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false));
        const std::vector<zktest::PdfWord> words = zktest::PdfWords(pdf);
        ASSERT_FALSE(words.empty());
        for (size_t i = 0; i < words.size(); ++i) {
            for (size_t k = i + 1; k < words.size(); ++k) {
                if (words[i].page == words[k].page) {
                    EXPECT_FALSE(overlap(words[i].box, words[k].box))
                        << words[i].text.toStdString() << " and " << words[k].text.toStdString();
                }
            }
        }
        // Each line whole, in the reading order of the page.
        const QString text = withoutSpaces(zktest::PdfText(pdf));
        for (const QString& value : values)
            EXPECT_TRUE(text.contains(withoutSpaces(value))) << value.toStdString();
    }
}

// A row whose height its author set keeps it; its text is cut at the cell's
// edges on screen and paper, and the rows around it stay clean.
TEST(AuthoredRows, TallTextIsClippedInsideItsCell)
{
    zksheet::Document doc;
    zksheet::Style wrapped;
    wrapped.wrap = true;
    const uint32_t wrapStyle = fixtures::addStyle(doc, wrapped);
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("短行"), 3, 5);
    s.defaultColWidth = 120;
    // Rows 1 and 3 stay empty; these make rows 0 … 4 the printed part.
    fixtures::put(s, 0, 0, QStringLiteral("上"));
    fixtures::put(s, 0, 4, QStringLiteral("下"));
    s.setRowHeight(2, 20);
    fixtures::put(s, 1, 2, QStringLiteral("第一行\n第二行 second\n第三行 third\n第四行"));
    fixtures::put(s, 2, 2,
                  QStringLiteral("一段折行的长文字 a long wrapped text that needs many lines"),
                  wrapStyle);
    s.invalidateCaches();
    EXPECT_EQ(s.rowHeight(2), 20);
    for (int col = 1; col <= 2; ++col)
        EXPECT_TRUE(zksheet::render::textIsCut(doc, s, *s.cellAt(col, 2))) << col;

    // Ink in the rows above and below, away from the lines between cells.
    const auto clean = [&](const QImage& image, double scale, const QPointF& origin) {
        for (int row : {1, 3}) {
            const QRectF r(origin.x() + s.colX(0) * scale, origin.y() + s.rowY(row) * scale,
                           s.colX(3) * scale, s.rowHeight(row) * scale);
            EXPECT_GE(fixtures::darkest(image, r.adjusted(2, 2, -2, -2).toRect()), 250)
                << "row " << row;
        }
        // The cut text is there, inside its row.
        const QRectF own(origin.x() + s.colX(1) * scale, origin.y() + s.rowY(2) * scale,
                         s.colWidth(1) * scale, s.rowHeight(2) * scale);
        EXPECT_LT(fixtures::darkest(image, own.toRect()), 128);
    };

    QImage screen(400, 120, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        zksheet::render::PaintOptions opt;
        opt.grid = false;
        zksheet::render::paintCells(p, doc, s, {0, 0, 2, 4}, opt);
    }
    {
        SCOPED_TRACE("screen");
        clean(screen, 1.0, QPointF(0, 0));
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("short.pdf"));
    zksheet::PrintParams noLines{0, 1, 0, 0};
    ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, noLines, false));
    const int dpi = 192;
    const QImage page = zktest::PdfPageImage(pdf, 1, dpi);
    ASSERT_FALSE(page.isNull());
    // The sheet starts at the page's top left margin (19 mm, 25 mm).
    const QPointF origin(19 / 25.4 * dpi, 25 / 25.4 * dpi);
    SCOPED_TRACE("paper");
    clean(page, dpi / 96.0, origin);
}
