// Page breaks and labels: pure geometry, no printer.
#include "CellPainter.h"
#include "PageLayout.h"
#include "SheetFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using zksheet::render::planPages;

// There is no zero digit: the 26 one-letter labels are followed by 26 · 26 = 676 two-letter ones,
// so 701 is ZZ and 26 + 676 = 702 is the first with three letters.
TEST(ColumnLabel, LettersCountFromA)
{
    const std::pair<int, const char*> cases[] = {{0, "A"},     {25, "Z"},     {26, "AA"},
                                                 {51, "AZ"},   {52, "BA"},    {701, "ZZ"},
                                                 {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [col, label] : cases)
        EXPECT_EQ(zksheet::render::columnLabel(col), QString::fromLatin1(label)) << col;
}

// Every cell holds text, so no page is blank and the page count is simply column bands times row
// bands. A sheet of 10 by 200 measures 1000 by 4000.
zksheet::Document grid(int cols, int rows)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("S"), cols, rows);
    s.defaultColWidth = 100;
    s.defaultRowHeight = 20;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            fixtures::put(s, c, r, QStringLiteral("x"));
    s.invalidateCaches();
    return doc;
}

// Bands cover 0..last in order without gaps; each holds at least one cell,
// fits the room unless it is a single cell, and a break moved for a merge
// lands on the merge's start.
void expectBands(const std::vector<std::pair<int, int>>& bands, int last, double room,
                 const std::function<double(int)>& size)
{
    // An ASSERT here returns from this helper only, before front() and back() touch an empty
    // vector; the calling test carries on.
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().first, 0);
    EXPECT_EQ(bands.back().second, last);
    for (size_t i = 0; i < bands.size(); ++i) {
        const auto [a, b] = bands[i];
        ASSERT_LE(a, b);
        if (i > 0) {
            EXPECT_EQ(a, bands[i - 1].second + 1);
        }
        double used = 0;
        for (int k = a; k <= b; ++k)
            used += size(k);
        // A lone cell may be larger than the room, as a band can't be smaller than one cell. The
        // tolerance absorbs rounding in the summed sizes.
        if (b > a) {
            EXPECT_LE(used, room + 1e-6) << "band " << i;
        }
    }
}

TEST(PageLayout, BreaksAtCellBoundariesAcrossRowsAndColumns)
{
    zksheet::Document doc = grid(10, 200);
    const zksheet::Sheet& s = doc.sheets[0];
    // 7 columns and 50 rows fit: 2 bands across, 4 down.
    const auto plan = planPages(doc, s, QSizeF(750, 1000), zksheet::PrintParams{});
    EXPECT_DOUBLE_EQ(plan.scale, 1.0);
    ASSERT_EQ(plan.colBands.size(), 2u);
    ASSERT_EQ(plan.rowBands.size(), 4u);
    EXPECT_EQ(plan.pageCount(), 8);
    EXPECT_EQ(plan.colBands[0], std::make_pair(0, 6));
    // Fifty rows of 20 fill the 1000 exactly, so a band may use up its whole room; a strict
    // comparison would break after 49 rows.
    EXPECT_EQ(plan.rowBands[1], std::make_pair(50, 99));
    expectBands(plan.colBands, 9, 750, [&](int c) { return s.colWidth(c); });
    expectBands(plan.rowBands, 199, 1000, [&](int r) { return s.rowHeight(r); });
    // Down, then over.
    EXPECT_EQ(plan.page(1).cells.r0, 50);
    EXPECT_EQ(plan.page(1).cells.c0, 0);
    // Each column band takes four pages, one per row band, so page 4 is the top of the second
    // column band.
    EXPECT_EQ(plan.page(4).cells.c0, 7);
    EXPECT_EQ(plan.page(4).cells.r0, 0);
}

TEST(PageLayout, UnevenSizesScaleLabelsAndFooter)
{
    struct Case
    {
        const char* what;
        int scale;
        zksheet::PrintParams params;
    };
    const Case cases[] = {{"100%", 100, {}},
                          {"50%", 50, {}},
                          {"150%", 150, {}},
                          {"labels and footer", 100, {1, 1, 1, 1}}};
    for (const Case& c : cases) {
        zksheet::Document doc = grid(30, 300);
        zksheet::Sheet& s = doc.sheets[0];
        // Columns grow to at most 40 + 27 · 7 = 229 and rows to at most 15 + 39 = 54. Both stay
        // below the room at every scale tested, so no band has to be a single oversized cell.
        for (int i = 0; i < 30; i += 3)
            s.setColWidth(i, 40 + i * 7);
        for (int i = 0; i < 300; i += 7)
            s.setRowHeight(i, 15 + i % 40);
        s.page.scale = c.scale;
        const QSizeF area(700, 1000);
        const auto plan = planPages(doc, s, area, c.params);
        const double k = c.scale / 100.0;
        EXPECT_DOUBLE_EQ(plan.scale, k) << c.what;
        // Room is counted in unscaled cell units: at 50% the 700 wide area holds 1400. Labels
        // scale with the cells and come off after the division, while the footer keeps its size on
        // paper and comes off before it.
        const double roomW = area.width() / k - plan.labelWidth;
        const double roomH = (area.height() - plan.footerHeight) / k - plan.labelHeight;
        expectBands(plan.colBands, 29, roomW, [&](int i) { return s.colWidth(i); });
        expectBands(plan.rowBands, 299, roomH, [&](int i) { return s.rowHeight(i); });
        // Greedy: each band but the last could not take its next cell.
        for (size_t i = 0; i + 1 < plan.rowBands.size(); ++i) {
            const auto [a, b] = plan.rowBands[i];
            // The difference is the height of rows a to b + 1, the band plus the row after it.
            // Leaving out the last band keeps b + 2 at 300 or less, where 300 gives the bottom
            // edge of the sheet.
            EXPECT_GT(s.rowY(b + 2) - s.rowY(a), roomH) << c.what << " band " << i;
        }
    }
}

TEST(PageLayout, FitToWidthGivesOneColumnBand)
{
    zksheet::Document doc = grid(40, 100);
    zksheet::Sheet& s = doc.sheets[0];
    s.page.fitToWidth = true;
    const auto plan = planPages(doc, s, QSizeF(700, 1000), zksheet::PrintParams{});
    EXPECT_EQ(plan.colBands.size(), 1u);
    // Forty columns of 100 are 4000 wide, so the scale is 0.175.
    EXPECT_NEAR(plan.scale, 700.0 / 4000.0, 1e-9);
    // Never enlarges a narrow sheet.
    zksheet::Document narrow = grid(2, 10);
    narrow.sheets[0].page.fitToWidth = true;
    // Two columns are 200 wide; the bare ratio would be 3.5, but the scale stops at 1.
    EXPECT_DOUBLE_EQ(planPages(narrow, narrow.sheets[0], QSizeF(700, 1000), {}).scale, 1.0);
}

TEST(PageLayout, MergedCellsAreNotCutWhenAPageCanHoldThem)
{
    zksheet::Document doc = grid(10, 200);
    zksheet::Sheet& s = doc.sheets[0];
    // A merge is given as first column, first row, columns, rows.
    s.merges.push_back(zksheet::Merge{0, 48, 1, 4});  // rows 48..51 across the first break
    s.merges.push_back(zksheet::Merge{6, 120, 2, 1}); // columns 6..7 across the column break
    s.invalidateCaches();
    const auto plan = planPages(doc, s, QSizeF(750, 1000), zksheet::PrintParams{});
    // Without the merges these bands would end at row 49 and column 6. Each break moves back to
    // the start of the merge it would cut, leaving some of the page unused.
    EXPECT_EQ(plan.rowBands[0], std::make_pair(0, 47));
    EXPECT_EQ(plan.rowBands[1].first, 48);
    EXPECT_EQ(plan.colBands[0], std::make_pair(0, 5));
}

TEST(PageLayout, BlankPagesAreLeftOut)
{
    zksheet::Document doc;
    zksheet::Sheet& s =
        fixtures::addSheet(doc, QStringLiteral("S"), zksheet::kMaxCols, zksheet::kMaxRows);
    fixtures::put(s, 0, 0, QStringLiteral("first"));
    fixtures::put(s, 300, 5000, QStringLiteral("far"));
    fixtures::put(s, zksheet::kMaxCols - 1, zksheet::kMaxRows - 1, QStringLiteral("corner"));
    // At 10 columns and 50 rows a page, this covers column bands 20..29 and 30..39 and four row
    // bands from row 100. It is larger than a page both ways, so the breaks stay where they are.
    s.merges.push_back(zksheet::Merge{20, 100, 20, 200}); // 2 × 5 pages, nothing else there
    s.merges.push_back(zksheet::Merge{0, 200000, zksheet::kMaxCols, 1000}); // absurdly wide
    s.invalidateCaches();
    const auto plan = planPages(doc, s, QSizeF(700, 1000), zksheet::PrintParams{});
    ASSERT_GT(plan.colBands.size() * plan.rowBands.size(), 1000000u);
    // Three pages for the texts, eight for the first merge though it holds no text, and one for
    // the huge merge, which must not bring in every page it spans.
    EXPECT_EQ(plan.pageCount(), 3 + 2 * 4 + 1);
    EXPECT_EQ(plan.page(0).cells.c0, 0);
    EXPECT_EQ(plan.page(0).cells.r0, 0);
    const auto last = plan.page(plan.pageCount() - 1).cells;
    EXPECT_EQ(last.c1, zksheet::kMaxCols - 1);
    EXPECT_EQ(last.r1, zksheet::kMaxRows - 1);
    // Down, then over.
    for (int i = 1; i < plan.pageCount(); ++i) {
        const auto a = plan.page(i - 1).cells, b = plan.page(i).cells;
        // The comparison is strict, so a page listed twice fails as well.
        EXPECT_TRUE(a.c0 < b.c0 || (a.c0 == b.c0 && a.r0 < b.r0)) << i;
    }
}

// Thin merged ranges side by side each cover the same long run of pages: the
// plan lists every page once, without first holding a mark per merge and page.
TEST(PageLayout, ManyMergesOverTheSamePagesListEachPageOnce)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("S"), 2000, 250000);
    // No cell has text; the merges alone make the pages count as used.
    for (int c = 0; c < 2000; ++c)
        s.merges.push_back(zksheet::Merge{c, 0, 1, 250000});
    s.invalidateCaches();
    const auto plan = planPages(doc, s, QSizeF(700, 1000), zksheet::PrintParams{});
    // More marks than the plan ever holds at once.
    ASSERT_GT(2000 * plan.rowBands.size(), std::size_t(1) << 23);
    ASSERT_LE(plan.rowBands.size(), 10000u) << "each merge is marked page by page";
    EXPECT_EQ(std::size_t(plan.pageCount()), plan.colBands.size() * plan.rowBands.size());
    // Equal neighbours still count as sorted, so it is the page count above that catches repeated
    // pages.
    EXPECT_TRUE(std::is_sorted(plan.pages.begin(), plan.pages.end()));
}

TEST(PageLayout, PrintedRangeIgnoresEmptyCellsAndCentres)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("S"), 50, 500);
    fixtures::put(s, 40, 400, QString()); // an empty cell prints nothing
    EXPECT_EQ(planPages(doc, s, QSizeF(700, 1000), {}).pageCount(), 0);
    fixtures::put(s, 2, 3, QStringLiteral("x"));
    // The range ends at the last cell with text, not at the sheet's 50 by 500 or at the empty cell
    // further out.
    const auto range = zksheet::render::printedRange(doc, s);
    EXPECT_EQ(range.c1, 2);
    EXPECT_EQ(range.r1, 3);
    s.page.centerH = s.page.centerV = true;
    const auto plan = planPages(doc, s, QSizeF(700, 1000), {});
    ASSERT_EQ(plan.pageCount(), 1);
    // Columns 0 to 2 at the default 64 are 192 wide, leaving 254 on each side; rows 0 to 3 are 80
    // high, leaving 460 above and below.
    EXPECT_DOUBLE_EQ(plan.page(0).origin.x(), (700 - 3 * 64.0) / 2);
    EXPECT_DOUBLE_EQ(plan.page(0).origin.y(), (1000 - 4 * 20.0) / 2);
}

} // namespace
