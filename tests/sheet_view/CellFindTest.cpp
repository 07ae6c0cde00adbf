// Finding text in the cells of a document, as they show: reading order across
// the sheets, both ways round, wrapping once; hidden and covered cells are
// not found. And the control moving its cursor to what it finds.
#include "CellFind.h"
#include "SheetFixtures.h"
#include "TCell.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace zksheet::view {

void PrintTo(const CellPlace& p, std::ostream* os)
{
    *os << "sheet " << p.sheet << " col " << p.col << " row " << p.row;
}

} // namespace zksheet::view

namespace {

using fixtures::addSheet;
using fixtures::put;
using zksheet::view::CellPlace;

// 甲: "alpha" at A1, B4 and the anchor of a merge at A5; under that merge and
// in the hidden row 6 the word is there but does not show. 乙: "alpha" at B2
// and in the hidden column C. 丙: no "alpha". "beta" only at C2 of 甲.
zksheet::Document findDocument()
{
    zksheet::Document doc;
    zksheet::Sheet& a = addSheet(doc, QStringLiteral("甲"), 4, 6);
    put(a, 0, 0, QStringLiteral("Alpha"));
    put(a, 2, 1, QStringLiteral("beta"));
    put(a, 1, 3, QStringLiteral("ALPHA two"));
    put(a, 0, 4, QStringLiteral("alpha merged"));
    put(a, 1, 4, QStringLiteral("alpha under the merge"));
    a.merges.push_back(zksheet::Merge{0, 4, 2, 1});
    put(a, 0, 5, QStringLiteral("alpha in a hidden row"));
    a.rowHeights[5] = 0;
    zksheet::Sheet& b = addSheet(doc, QStringLiteral("乙"), 3, 3);
    put(b, 1, 1, QStringLiteral("alpha"));
    put(b, 2, 0, QStringLiteral("alpha in a hidden column"));
    b.colWidths[2] = 0;
    zksheet::Sheet& c = addSheet(doc, QStringLiteral("丙"), 2, 2);
    put(c, 0, 0, QStringLiteral("gamma"));
    for (auto& s : doc.sheets)
        s.invalidateCaches();
    return doc;
}

TEST(CellFind, ReadingOrderAcrossSheetsBothWaysRound)
{
    const zksheet::Document doc = findDocument();
    struct Case
    {
        const char* text;
        CellPlace from;
        bool forward;
        std::optional<CellPlace> hit;
    };
    const Case cases[] = {
        {"alpha", {0, 0, 0}, true, CellPlace{0, 1, 3}},
        {"alpha", {0, 1, 3}, true, CellPlace{0, 0, 4}},
        // Past the hidden row, on to the next sheet.
        {"alpha", {0, 0, 4}, true, CellPlace{1, 1, 1}},
        // Past the hidden column and a sheet without it, round to the start.
        {"alpha", {1, 1, 1}, true, CellPlace{0, 0, 0}},
        {"alpha", {2, 0, 0}, true, CellPlace{0, 0, 0}},
        {"alpha", {0, -1, -1}, true, CellPlace{0, 0, 0}},
        {"alpha", {0, 0, 0}, false, CellPlace{1, 1, 1}},
        {"alpha", {1, 1, 1}, false, CellPlace{0, 0, 4}},
        {"alpha", {0, 0, 4}, false, CellPlace{0, 1, 3}},
        // A sheet that is not there starts at the first one.
        {"alpha", {9, 0, 0}, true, CellPlace{0, 1, 3}},
        // The only cell that has it is the one searched from.
        {"BETA", {0, 2, 1}, true, CellPlace{0, 2, 1}},
        {"gamma", {0, 0, 0}, false, CellPlace{2, 0, 0}},
        {"hidden", {0, 0, 0}, true, std::nullopt},
        {"under the merge", {0, 0, 0}, true, std::nullopt},
        {"delta", {0, 0, 0}, true, std::nullopt},
        {"", {0, 0, 0}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zksheet::view::findText(doc, QString::fromUtf8(c.text), c.from, c.forward), c.hit)
            << c.text << " from sheet " << c.from.sheet << " col " << c.from.col << " row "
            << c.from.row << (c.forward ? " forward" : " back");
    }
    EXPECT_EQ(zksheet::view::findText(zksheet::Document{}, QStringLiteral("alpha"), {}, true),
              std::nullopt);
}

TEST(CellFind, ControlMovesItsCursorToTheHitAndScrollsItIntoView)
{
    zksheet::Document doc;
    zksheet::Sheet& first = addSheet(doc, QStringLiteral("一"), 3, 400);
    put(first, 0, 0, QStringLiteral("合计"));
    zksheet::Sheet& second = addSheet(doc, QStringLiteral("二"), 3, 400);
    put(second, 2, 350, QStringLiteral("本页合计"));
    for (auto& s : doc.sheets)
        s.invalidateCaches();
    TCell cell;
    cell.resize(400, 300);
    cell.show();
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);

    ASSERT_TRUE(cell.findText(QStringLiteral("合计"), true));
    EXPECT_EQ(cell.GetCurSheet(), 1);
    EXPECT_EQ(cell.cursorCell(), QPoint(2, 350));
    EXPECT_TRUE(cell.viewport()->rect().contains(cell.cellRectInView(2, 350)));
    EXPECT_GT(cell.verticalScrollBar()->value(), 0);

    ASSERT_TRUE(cell.findText(QStringLiteral("合计"), true));
    EXPECT_EQ(cell.GetCurSheet(), 0);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 0));
    ASSERT_TRUE(cell.findText(QStringLiteral("合计"), false));
    EXPECT_EQ(cell.GetCurSheet(), 1);

    // Nothing found: nothing moves.
    EXPECT_FALSE(cell.findText(QStringLiteral("总计"), true));
    EXPECT_EQ(cell.GetCurSheet(), 1);
    EXPECT_EQ(cell.cursorCell(), QPoint(2, 350));
}

// Through the seam the windows use: another sheet's cell far down becomes
// current and comes into view; a cell under a merged block gives its
// top-left cell; a cell that is not there moves nothing.
TEST(CellFind, ShowCellMakesTheCellCurrentOnItsSheetInView)
{
    zksheet::Document doc;
    addSheet(doc, QStringLiteral("一"), 3, 10);
    zksheet::Sheet& second = addSheet(doc, QStringLiteral("二"), 30, 400);
    second.merges.push_back(zksheet::Merge{4, 300, 3, 2});
    for (auto& s : doc.sheets)
        s.invalidateCaches();
    TCell control;
    control.resize(400, 300);
    control.show();
    ISheetControl& cell = control;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);

    struct Case
    {
        int sheet, col, row;
        bool shown;
        int wantSheet;
        QPoint want;
    };
    const Case cases[] = {
        {1, 20, 390, true, 1, QPoint(20, 390)}, {1, 6, 301, true, 1, QPoint(4, 300)},
        {0, 2, 9, true, 0, QPoint(2, 9)},       {1, 30, 0, false, 0, QPoint(2, 9)},
        {2, 0, 0, false, 0, QPoint(2, 9)},      {0, -1, 0, false, 0, QPoint(2, 9)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell.showCell(c.sheet, c.col, c.row), c.shown) << c.sheet << ',' << c.row;
        EXPECT_EQ(cell.GetCurSheet(), c.wantSheet) << c.sheet << ',' << c.row;
        EXPECT_EQ(cell.cursorCell(), c.want) << c.sheet << ',' << c.row;
        EXPECT_TRUE(
            control.viewport()->rect().intersects(control.cellRectInView(c.want.x(), c.want.y())))
            << c.sheet << ',' << c.row;
    }
}

} // namespace
