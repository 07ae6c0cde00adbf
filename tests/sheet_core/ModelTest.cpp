// The model's helpers: cell lookup and iteration, merges, geometry.
#include "BenchDocument.h"
#include "SheetDocument.h"

#include <gtest/gtest.h>

using namespace zksheet;

TEST(SheetModel, CellLookupAndInsertKeepOrder)
{
    Sheet sh;
    sh.cols = 10;
    sh.rows = 10;
    // The cells are added out of order on purpose. The order to keep is by row, then by column.
    sh.cellRef(3, 2).text = QStringLiteral("b");
    sh.cellRef(1, 2).text = QStringLiteral("a");
    sh.cellRef(0, 5).text = QStringLiteral("c");
    // Row 0 puts this cell in front of the others in spite of its high column.
    sh.setCell(Cell{9, 0, QStringLiteral("first"), std::nullopt, 0, 0, false});
    EXPECT_TRUE(sh.cellsSorted());
    ASSERT_EQ(sh.cells.size(), 4u);
    EXPECT_EQ(sh.cells[0].text, QStringLiteral("first"));
    ASSERT_NE(sh.cellAt(1, 2), nullptr);
    EXPECT_EQ(sh.cellAt(1, 2)->text, QStringLiteral("a"));
    EXPECT_EQ(sh.cellAt(2, 2), nullptr);
    // Negative positions are a plain miss, not an error.
    EXPECT_EQ(sh.cellAt(-1, -1), nullptr);
    sh.cellRef(1, 2).text = QStringLiteral("a2"); // no second cell
    EXPECT_EQ(sh.cells.size(), 4u);
    // The pair is a half-open range of indexes into cells: columns 1 and 3 of row 2 here, so e - b
    // is the count.
    auto [b, e] = sh.rowCells(2);
    EXPECT_EQ(e - b, 2u);
    EXPECT_EQ(sh.cells[b].col, 1);
}

TEST(SheetModel, SortCellsLastWins)
{
    Sheet sh;
    sh.cells.push_back(Cell{2, 1, QStringLiteral("x"), {}, 0, 0, false});
    sh.cells.push_back(Cell{0, 0, QStringLiteral("y"), {}, 0, 0, false});
    sh.cells.push_back(Cell{2, 1, QStringLiteral("z"), {}, 0, 0, false});
    // Sorting also removes duplicates. The two entries for column 2, row 1 become one, and the one
    // pushed later is kept.
    sh.sortCells();
    ASSERT_EQ(sh.cells.size(), 2u);
    EXPECT_EQ(sh.cells[1].text, QStringLiteral("z"));
}

TEST(SheetModel, ForEachCellInVisitsOnlyTheRectangle)
{
    Sheet sh;
    sh.cols = 100;
    sh.rows = 100;
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; c += 3)
            sh.cells.push_back(Cell{c, r, {}, {}, 0, 0, false});
    int n = 0;
    // The arguments are first column, first row, last column and last row, with both ends
    // included.
    sh.forEachCellIn(10, 20, 20, 29, [&](const Cell& c) {
        EXPECT_GE(c.col, 10);
        EXPECT_LE(c.col, 20);
        EXPECT_GE(c.row, 20);
        EXPECT_LE(c.row, 29);
        ++n;
    });
    EXPECT_EQ(n, 3 * 10); // columns 12, 15 and 18 of rows 20..29
}

TEST(SheetModel, MergeAt)
{
    Sheet sh;
    sh.cols = 50;
    sh.rows = 50;
    sh.merges = {Merge{0, 0, 3, 2}, Merge{5, 1, 1, 10}, Merge{0, 20, 10, 1}};
    ASSERT_NE(sh.mergeAt(2, 1), nullptr);
    EXPECT_EQ(sh.mergeAt(2, 1)->cols, 3);
    EXPECT_EQ(sh.mergeAt(3, 1), nullptr);
    ASSERT_NE(sh.mergeAt(5, 10), nullptr);
    // This merge starts at row 1 and is 10 rows high, so row 10 is its last and row 11 is outside.
    EXPECT_EQ(sh.mergeAt(5, 11), nullptr);
    EXPECT_EQ(sh.mergeAt(5, 0), nullptr);
    ASSERT_NE(sh.mergeAt(9, 20), nullptr);
    EXPECT_EQ(sh.mergeAt(10, 20), nullptr);
    sh.merges.push_back(Merge{30, 30, 2, 2}); // size change rebuilds the index
    EXPECT_NE(sh.mergeAt(31, 31), nullptr);
    int n = 0;
    // The first two merges touch columns and rows 0 to 5. The ones at rows 20 and 30 do not.
    sh.forEachMergeIn(0, 0, 5, 5, [&](const Merge&) { ++n; });
    EXPECT_EQ(n, 2);
}

TEST(SheetModel, GeometryWithOverridesOnAMillionRows)
{
    Sheet sh;
    sh.cols = kMaxCols;
    sh.rows = kMaxRows;
    sh.defaultRowHeight = 20;
    sh.defaultColWidth = 64;
    for (int r = 0; r < kMaxRows; r += 1000)
        sh.setRowHeight(r, 40); // 1049 overrides
    sh.setColWidth(0, 0);       // hidden
    sh.setColWidth(2, 100);
    EXPECT_DOUBLE_EQ(sh.colX(0), 0);
    EXPECT_DOUBLE_EQ(sh.colX(1), 0);
    EXPECT_DOUBLE_EQ(sh.colX(2), 64);
    EXPECT_DOUBLE_EQ(sh.colX(3), 164);
    // Hiding column 0 takes 64 away and widening column 2 from 64 to 100 adds 36.
    EXPECT_DOUBLE_EQ(sh.totalWidth(), 64.0 * kMaxCols - 64 + 36);
    EXPECT_DOUBLE_EQ(sh.rowY(1), 40);
    // Rows 0 to 1000 lie above row 1001. Two of them, 0 and 1000, are 20 higher than the default,
    // which gives the extra 40.
    EXPECT_DOUBLE_EQ(sh.rowY(1001), 1001 * 20.0 + 40);
    EXPECT_DOUBLE_EQ(sh.totalHeight(), kMaxRows * 20.0 + 1049 * 20.0);
    EXPECT_EQ(sh.rowAtY(0), 0);
    EXPECT_EQ(sh.rowAtY(39.9), 0);
    // A position exactly on a border belongs to the row that starts there. Positions beyond either
    // end give the last or the first row.
    EXPECT_EQ(sh.rowAtY(40), 1);
    EXPECT_EQ(sh.rowAtY(1e12), kMaxRows - 1);
    EXPECT_EQ(sh.rowAtY(-5), 0);
    EXPECT_EQ(sh.colAtX(0), 1); // column 0 is hidden (width 0)
    EXPECT_EQ(sh.colAtX(64), 2);
    EXPECT_EQ(sh.colAtX(163.9), 2);
    EXPECT_EQ(sh.colAtX(164), 3);
    // Direct edits followed by invalidateCaches().
    sh.rowHeights[5] = 120;
    sh.invalidateCaches();
    // Row 0 is 40 high, rows 1 to 4 are 20 each and row 5 is now 120, so row 6 starts at 240.
    EXPECT_DOUBLE_EQ(sh.rowY(6), 40 + 4 * 20.0 + 120);
    Sheet empty;
    // With no columns there is nothing to clamp to, so the answer is -1.
    EXPECT_EQ(empty.colAtX(10), -1);
    EXPECT_DOUBLE_EQ(empty.totalHeight(), 0);
}

TEST(SheetModel, GeometryIsFast)
{
    Sheet sh;
    sh.cols = 100;
    sh.rows = kMaxRows;
    for (int r = 0; r < kMaxRows; r += 3)
        sh.rowHeights[r] = 25;
    // Writing to rowHeights directly bypasses setRowHeight(), so the cached geometry has to be
    // dropped by hand.
    sh.invalidateCaches();
    double sum = 0;
    for (int i = 0; i < 200000; ++i)
        sum += sh.rowY((i * 7919) % kMaxRows);
    EXPECT_GT(sum, 0); // would take minutes if each call were O(rows)
}

TEST(SheetModel, DocumentStyleFallsBackToDefault)
{
    Document d;
    d.styles.push_back(Style{});
    // A new Document already holds the default style at index 0, so the pushed one is number 1.
    d.styles[1].bold = true;
    EXPECT_TRUE(d.style(1).bold);
    EXPECT_FALSE(d.style(99).bold);
}

TEST(SheetModel, PaperNames)
{
    for (int i = 0; i <= kMaxPaper; ++i) {
        const char* n = paperName(Paper(i));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(paperFromName(QString::fromLatin1(n)), Paper(i));
    }
    // Names are matched without regard to case.
    EXPECT_EQ(paperFromName(QStringLiteral("a4")), Paper::A4);
    EXPECT_FALSE(paperFromName(QStringLiteral("A9")).has_value());
    EXPECT_EQ(paperSizeMm(Paper::A4), std::make_pair(210.0, 297.0));
}

TEST(SheetModel, BenchDocumentIsValid)
{
    Document d = makeBenchDocument(1000, 100);
    EXPECT_EQ(validateDocument(d), QString());
    ASSERT_EQ(d.sheets.size(), 1u);
    // One cell for each of the 1000 × 100 positions.
    EXPECT_EQ(d.sheets[0].cells.size(), 100000u);
    EXPECT_TRUE(d.sheets[0].cellsSorted());
}
