// The run's page set-up on paper: title rows and page numbers on every page,
// paper sizes, overlay offsets; and CSV tables whose columns fit their values
// in the font they print in.
#include "PdfChecks.h"
#include "PrintTextMeasure.h"
#include "PrintToPdf.h"
#include "SheetFixtures.h"
#include "SheetPrinter.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The PDF helpers give sizes and positions in points, 72 to the inch, so millimetres are
// multiplied by 72 / 25.4: 210 mm becomes about 595.3.
constexpr double kPtPerMm = 72.0 / 25.4;

// Parses with a text measure so that the columns are fitted to the printing font. A parse error is
// recorded but the test goes on with an empty document, because an ASSERT cannot leave a function
// that returns a value; check that a sheet exists before indexing one.
zksheet::Document csv(const QByteArray& text)
{
    const zksheet::render::PrintTextMeasure measure;
    zksheet::DocumentResult r = zksheet::documentFromCsv(text, QStringLiteral("表"), &measure);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.ok() ? *r : zksheet::Document{};
}

} // namespace

TEST(CsvWidths, TheWidestValueFitsInTheFontItPrintsIn)
{
    const zksheet::render::PrintTextMeasure measure;
    struct Case
    {
        const char* name;
        QByteArray csv;
    };
    // The widest text sits somewhere else each time: in a value, in the bold header, in one line
    // of a several-line cell, and in a value too long for the 320 cap, which has to wrap.
    const Case cases[] = {
        {"latin and digits", "Name,Qty\nWWWWWWWW,1\niiii,123456789.25\n"},
        {"hanzi", "项目名称,单位\n钢筋混凝土工程,立方米\n人工,工日\n"},
        {"header widest", "一个很长很长的表头,b\nx,y\n"},
        {"mixed and newline", "备注\n\"第一行 first line\n二\"\nC30 混凝土 @@@ %%%\n"},
        {"beyond the cap",
         "说明,n\n" +
             QByteArray("这是一段很长的说明文字，超过了列宽的上限，所以应当在单元格里折行显示，"
                        "而不是被截断，也不会让列宽无限增长。") +
             ",1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zksheet::Document doc = csv(c.csv);
        ASSERT_EQ(doc.sheets.size(), 1u);
        const zksheet::Sheet& sh = doc.sheets[0];
        EXPECT_EQ(sh.page.titleRows, 1);
        for (const zksheet::Cell& cell : sh.cells) {
            const zksheet::Style& st = doc.style(cell.style);
            SCOPED_TRACE(cell.text.toStdString());
            if (cell.row == 0) {
                EXPECT_TRUE(st.bold);
                EXPECT_EQ(st.h, zksheet::HAlign::Center);
            } else {
                // Numbers keep the general alignment, which sets them right.
                EXPECT_EQ(st.h, zksheet::HAlign::General);
            }
            // The text gets the column less the padding on both sides; comparing with the full
            // column width would miss a text that touches the borders.
            const double room = sh.colWidth(cell.col) - 2 * zksheet::kCellPadX;
            // A column has to hold the longest single line, not the whole text, so a cell with a
            // newline is measured line by line.
            for (const QString& line : cell.text.split(QLatin1Char('\n'))) {
                const double w = measure.width(line, st);
                // The shortcut that skips measuring never undercuts the real width.
                EXPECT_GE(measure.widthBound(line, st), w);
                // A wrapped cell's unbroken line may be wider than its column; the checks after
                // the loop cover it instead.
                if (st.wrap)
                    continue;
                EXPECT_LE(w, room);
            }
            if (st.wrap) {
                // Only a value that reached the cap may wrap, so its column is exactly 320. A
                // height above 1.5 times that of a lone x shows that the text really broke onto a
                // second line.
                EXPECT_EQ(sh.colWidth(cell.col), 320);
                EXPECT_GT(measure.textHeight(cell.text, st, room),
                          measure.textHeight(QStringLiteral("x"), st, room) * 1.5);
            }
            // Every line fits its row, wrapped or broken.
            EXPECT_GE(sh.rowHeight(cell.row), measure.textHeight(cell.text, st, room) + 2);
        }
        // Fitted, not padded out: some value of every column nearly fills it.
        for (int col = 0; col < sh.cols; ++col) {
            // Each cell is measured in its own style, since the bold header can be the widest text
            // of the column.
            double widest = 0;
            for (const zksheet::Cell& cell : sh.cells)
                if (cell.col == col)
                    for (const QString& line : cell.text.split(QLatin1Char('\n')))
                        widest = std::max(widest, measure.width(line, doc.style(cell.style)));
            // The upper limit is the widest line plus both paddings and 3 pixels of slack, held
            // between 24 and 320. A widest line of 400 still allows no more than 320, and a column
            // of single digits may stay at 24.
            EXPECT_LE(sh.colWidth(col),
                      std::max(24.0, std::min(320.0, widest + 2 * zksheet::kCellPadX + 3)));
        }
    }
}

TEST(PageSetup, TitleRowsAndPageNumbersOnEveryPage)
{
    QByteArray text = "编号,名称,数量\n";
    for (int i = 1; i <= 150; ++i)
        text += QByteArray::number(i) + ",材料" + QByteArray::number(i) + "," +
                QByteArray::number(i * 3) + "\n";
    const zksheet::Document doc = csv(text);
    QTemporaryDir dir;

    struct Case
    {
        const char* name;
        zksheet::PrintChoices choices;
        bool titles;
        bool numbers;
    };
    zksheet::PrintChoices numbered;
    numbered.pageNumbers = true;
    zksheet::PrintChoices noTitles;
    noTitles.titleRows = 0;
    // With the choices left alone the CSV table's own single title row applies; an explicit 0
    // overrides it.
    const Case cases[] = {{"a CSV table's default", {}, true, false},
                          {"page numbers chosen", numbered, true, true},
                          {"title rows switched off", noTitles, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false,
                                                     nullptr, c.choices));
        const int pages = zktest::PdfPages(pdf);
        // Three pages at least, so that a page which is neither first nor last is checked too.
        ASSERT_GE(pages, 3);
        for (int n = 1; n <= pages; ++n) {
            const QString t = zktest::PdfPageText(pdf, n);
            // The word stands only in the header row, as the data rows hold 材料 and numbers. With
            // titles off it still prints on page 1, as the ordinary first row, and on no later
            // page.
            EXPECT_EQ(t.contains(QStringLiteral("名称")), c.titles || n == 1) << n;
            // The \s* allows for spaces the text extraction puts between the pieces. On page 2 of
            // 4 the pattern finds 第 2 页 共 4 页.
            const QRegularExpression footer(
                QStringLiteral("第\\s*%1\\s*页\\s*共\\s*%2\\s*页").arg(n).arg(pages));
            EXPECT_EQ(t.contains(footer), c.numbers) << n;
        }
        // Every row prints once: the titles do not push a row off its page.
        const QString all = zktest::PdfText(pdf);
        // The lookahead (?!\d) ends the number: without it 材料1 would also be found in 材料10 to 材料19
        // and 材料100 to 材料150, giving 62 matches instead of 1.
        for (int i = 1; i <= 150; ++i)
            EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("材料%1(?!\\d)").arg(i))), 1)
                << i;
    }
}

TEST(PageSetup, PaperSizesIncludingChineseAndCustom)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("纸"), 2, 2);
    fixtures::put(s, 0, 0, QStringLiteral("x"));
    s.invalidateCaches();
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        zksheet::Paper paper;
        std::optional<std::pair<double, double>> custom;
        double wMm, hMm;
    };
    // In the last case the paper is still A4, yet 100 by 150 mm is expected: a custom size wins
    // over the named paper.
    const Case cases[] = {{"A4", zksheet::Paper::A4, {}, 210, 297},
                          {"16开", zksheet::Paper::K16, {}, 184, 260},
                          {"8开", zksheet::Paper::K8, {}, 260, 368},
                          {"B5", zksheet::Paper::B5, {}, 176, 250},
                          {"custom", zksheet::Paper::A4, std::pair{100.0, 150.0}, 100, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zksheet::PrintChoices choices;
        // The page choice is empty until it is given a value, so this has to come before the paper
        // is set through it.
        choices.page = zksheet::PageSetup{};
        choices.page->paper = c.paper;
        choices.customPaperMm = c.custom;
        const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
        ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false,
                                                     nullptr, choices));
        const QSizeF size = zktest::PdfPageSize(pdf);
        // One point is about 0.35 mm, enough for rounding but far less than the gap between two of
        // the sizes: 16开 is 521.6 points wide and B5 498.9.
        EXPECT_NEAR(size.width(), c.wMm * kPtPerMm, 1);
        EXPECT_NEAR(size.height(), c.hMm * kPtPerMm, 1);
    }
    EXPECT_EQ(zksheet::paperDisplayName(zksheet::Paper::K16), QStringLiteral("16开"));
}

TEST(PageSetup, OverlayOffsetsMoveOverlayOutputOnly)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("套打"), 3, 3);
    fixtures::put(s, 1, 1, QStringLiteral("Filled"));
    fixtures::put(s, 0, 0, QStringLiteral("FormText"), 0, zksheet::kInputOverlayText);
    s.invalidateCaches();
    QTemporaryDir dir;
    // Prints the sheet with the given offsets and finds the word again in the result. Each call
    // overwrites the same file, so the position is read before the next print.
    auto where = [&](bool overlay, double dx, double dy) {
        zksheet::PrintChoices choices;
        choices.overlayOffsetXMm = dx;
        choices.overlayOffsetYMm = dy;
        const QString pdf = dir.filePath(QStringLiteral("o.pdf"));
        EXPECT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, overlay,
                                                     nullptr, choices));
        return zktest::PdfWordAt(pdf, QStringLiteral("Filled"));
    };
    const auto home = where(true, 0, 0);
    ASSERT_TRUE(home);
    struct Case
    {
        double dx, dy;
    };
    // Both signs, a fraction and an axis left at zero, so that a swapped or dropped axis shows.
    for (const Case c : {Case{10, 5}, Case{-4, 12.5}, Case{0, -3}}) {
        SCOPED_TRACE(c.dx);
        SCOPED_TRACE(c.dy);
        const auto moved = where(true, c.dx, c.dy);
        ASSERT_TRUE(moved);
        // The shift is measured against the overlay print without offsets, so margins and cell
        // positions cancel out. 10 mm must move the word by 28.35 points, give or take 0.3, which
        // is about 0.1 mm.
        EXPECT_NEAR(moved->x() - home->x(), c.dx * kPtPerMm, 0.3);
        EXPECT_NEAR(moved->y() - home->y(), c.dy * kPtPerMm, 0.3);
        // A normal print stays where it is.
        const auto normalHome = where(false, 0, 0);
        // The same offsets are passed to a normal print, which has to ignore them; hence the much
        // tighter tolerance below.
        const auto normal = where(false, c.dx, c.dy);
        ASSERT_TRUE(normal && normalHome);
        EXPECT_NEAR(normal->x(), normalHome->x(), 0.01);
        EXPECT_NEAR(normal->y(), normalHome->y(), 0.01);
    }
}
