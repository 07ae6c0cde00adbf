// The cursor and selection as a plain value, and the text a copy puts on the
// clipboard: driven without a widget.
#include "Selection.h"
#include "ClipboardText.h"
#include "SheetFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using zksheet::Sheet;
using zksheet::render::CellRange;
using zksheet::view::Selection;

// 6 × 8: a 2 × 2 merge at (1, 1), column 4 hidden, rows 5 and 7 (the last) hidden.
Sheet gridSheet()
{
    // Sizes of 0 are what hide a column or row here. Indices count from 0, so row 7 is the last of
    // 8.
    Sheet s;
    s.cols = 6;
    s.rows = 8;
    s.merges.push_back(zksheet::Merge{1, 1, 2, 2});
    s.colWidths[4] = 0;
    s.rowHeights[5] = 0;
    s.rowHeights[7] = 0;
    // Comes after the merge and the hidden sizes, which are written straight into the fields.
    s.buildCaches();
    return s;
}

// The steps run on a new Selection over gridSheet(). Both ends of the range are inclusive, so {0,
// 0, 5, 7} is the whole 6 × 8 sheet.
struct SelectionCase
{
    const char* name;
    std::function<void(Selection&, const Sheet&)> steps;
    int col, row;    // cursor afterwards
    CellRange range; // selection afterwards
};

const SelectionCase kSelectionCases[] = {
    {"IntoAMergeLandsOnItsFirstCell",
     [](Selection& s, const Sheet& sh) {
         // One step right of (0, 2) is (1, 2), which the merge covers, so the row changes too: the
         // cursor ends on (1, 1).
         s.place(sh, 0, 2, false);
         s.move(sh, 1, 0, false);
     },
     1,
     1,
     {1, 1, 2, 2}},
    {"OutOfAMergeFromItsFarSide",
     [](Selection& s, const Sheet& sh) {
         // The merge covers columns 1 and 2, so a single step from column 1 has to reach 3.
         s.place(sh, 1, 1, false);
         s.move(sh, 1, 0, false);
     },
     3,
     1,
     {3, 1, 3, 1}},
    {"HiddenColumnSteppedOver",
     [](Selection& s, const Sheet& sh) {
         s.place(sh, 3, 0, false);
         s.move(sh, 1, 0, false);
     },
     5,
     0,
     {5, 0, 5, 0}},
    {"HiddenRowSteppedOver",
     [](Selection& s, const Sheet& sh) {
         s.place(sh, 0, 4, false);
         s.move(sh, 0, 1, false);
     },
     0,
     6,
     {0, 6, 0, 6}},
    {"HiddenLastRowIsNotEntered",
     [](Selection& s, const Sheet& sh) {
         // Row 7 is hidden and nothing lies beyond it, so the cursor has no visible row to go to
         // and stays on 6.
         s.place(sh, 0, 6, false);
         s.move(sh, 0, 1, false);
     },
     0,
     6,
     {0, 6, 0, 6}},
    {"StaysInsideTheSheet",
     [](Selection& s, const Sheet& sh) {
         // The first step starts from (0, 0) and has nowhere to go; the second is clamped, 99 to
         // column 5 and -99 to row 0.
         s.move(sh, -1, -1, false);
         s.place(sh, 99, -99, false);
     },
     5,
     0,
     {5, 0, 5, 0}},
    {"ExtendKeepsTheAnchorAndGrowsOverMerges",
     [](Selection& s, const Sheet& sh) {
         // The plain rectangle from (0, 0) to (1, 1) would cut the merge, so the range grows to
         // (2, 2) while the cursor stays on (1, 1).
         s.place(sh, 0, 0, false);
         s.place(sh, 1, 1, true);
     },
     1,
     1,
     {0, 0, 2, 2}},
    {"RangeCuttingAMergeTakesAllOfIt",
     [](Selection& s, const Sheet& sh) {
         // (2, 2) is a covered cell of the merge. The extending step ends past the merge at (3,
         // 3), and the range still reaches back to (1, 1).
         s.place(sh, 2, 2, false);
         s.move(sh, 1, 1, true);
     },
     3,
     3,
     {1, 1, 3, 3}},
    {"SelectClampsToTheSheet",
     [](Selection& s, const Sheet& sh) {
         // Clamping keeps the hidden last row: 10 becomes row 7, not 6. The cursor goes to the
         // clamped top left corner.
         s.select(sh, CellRange{-3, -3, 10, 10});
     },
     0,
     0,
     {0, 0, 5, 7}},
    {"SelectAll",
     [](Selection& s, const Sheet& sh) {
         s.place(sh, 3, 3, false);
         s.selectAll(sh);
     },
     0,
     0,
     {0, 0, 5, 7}},
    {"ColumnLabelPressAndDrag",
     [](Selection& s, const Sheet& sh) {
         // The drag gets no sheet and relies on the press before it: column 3 stays the anchor,
         // the cursor follows to 5, and hidden column 4 lies inside the range.
         s.pressColumn(sh, 3, false);
         s.dragColumn(5);
     },
     5,
     0,
     {3, 0, 5, 7}},
    {"RowLabelPressWithShiftKeepsTheAnchorRow",
     [](Selection& s, const Sheet& sh) {
         // The anchor row 6 is below the pressed row 3, yet the range comes out in ascending
         // order, 3 to 6, across all columns.
         s.place(sh, 0, 6, false);
         s.pressRow(sh, 3, true);
     },
     0,
     3,
     {0, 3, 5, 6}},
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectionTest : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(SelectionTest, CursorAndRange)
{
    const Sheet sh = gridSheet();
    const SelectionCase& c = GetParam();
    Selection s;
    c.steps(s, sh);
    EXPECT_EQ(s.col(), c.col);
    EXPECT_EQ(s.row(), c.row);
    // The range is asked for with the sheet, whose merges can make it larger than the rectangle
    // from anchor to cursor.
    const CellRange r = s.range(sh);
    EXPECT_EQ(r.c0, c.range.c0);
    EXPECT_EQ(r.r0, c.range.r0);
    EXPECT_EQ(r.c1, c.range.c1);
    EXPECT_EQ(r.r1, c.range.r1);
}

// Case names become test names, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no columns or rows there is no cell to land on: each call reports false and the cursor
// stays at (0, 0).
TEST(Selection, ASheetWithoutCellsMovesNothing)
{
    Sheet empty;
    empty.buildCaches();
    Selection s;
    EXPECT_FALSE(s.place(empty, 2, 2, false));
    EXPECT_FALSE(s.move(empty, 1, 1, false));
    EXPECT_FALSE(s.selectAll(empty));
    EXPECT_FALSE(s.pressColumn(empty, 1, false));
    EXPECT_FALSE(s.pressRow(empty, 1, false));
    EXPECT_EQ(s.col(), 0);
    EXPECT_EQ(s.row(), 0);
}

struct ClipboardCase
{
    const char* name;
    std::function<void(Sheet&)> fill;
    CellRange range;
    QString expect;
};

// Only the right and bottom edges are trimmed: "y" at (1, 2) still gives three lines of two
// fields. A default CellRange yields no text even when (0, 0) is filled, unlike {0, 0, 0, 0},
// which is one cell.
const ClipboardCase kClipboardCases[] = {
    {"TabsBreaksAndQuotesAreQuoted",
     [](Sheet& s) {
         fixtures::put(s, 0, 0, QStringLiteral("a\tb"));
         fixtures::put(s, 1, 0, QStringLiteral("say \"hi\""));
         fixtures::put(s, 0, 1, QStringLiteral("line\nbreak"));
         fixtures::put(s, 1, 1, QStringLiteral("cr\rhere"));
         // This cell makes the block three columns wide, so the first line ends in a tab for its
         // empty third field.
         fixtures::put(s, 2, 1, QStringLiteral("plain"));
     },
     {0, 0, 2, 1},
     QStringLiteral("\"a\tb\"\t\"say \"\"hi\"\"\"\t\n\"line\nbreak\"\t\"cr\rhere\"\tplain")},
    {"TrailingEmptyRowsAndColumnsLeftOff",
     [](Sheet& s) { fixtures::put(s, 0, 0, QStringLiteral("x")); },
     {0, 0, 3, 3},
     QStringLiteral("x")},
    {"LeadingEmptyRowsAndColumnsKept",
     [](Sheet& s) { fixtures::put(s, 1, 2, QStringLiteral("y")); },
     {0, 0, 3, 3},
     QStringLiteral("\t\n\t\n\ty")},
    {"NumbersAsShown",
     [](Sheet& s) { fixtures::put(s, 0, 0, QString()).number = 2.5; },
     {0, 0, 0, 0},
     QStringLiteral("2.5")},
    {"MergedBlockGivesItsTextOnce",
     [](Sheet& s) {
         // The covered cell leaves an empty field, which keeps "z" in the third column.
         s.merges.push_back(zksheet::Merge{0, 0, 2, 1});
         fixtures::put(s, 0, 0, QStringLiteral("m"));
         fixtures::put(s, 1, 0, QStringLiteral("covered"));
         fixtures::put(s, 2, 0, QStringLiteral("z"));
     },
     {0, 0, 2, 0},
     QStringLiteral("m\t\tz")},
    {"CoveredTextMakesNoTrailingColumn",
     [](Sheet& s) {
         // Covered text doesn't count towards the used area, so the result has no tab or line
         // break after "m".
         s.merges.push_back(zksheet::Merge{0, 0, 2, 2});
         fixtures::put(s, 0, 0, QStringLiteral("m"));
         fixtures::put(s, 1, 1, QStringLiteral("covered"));
     },
     {0, 0, 1, 1},
     QStringLiteral("m")},
    {"NothingToCopy", [](Sheet&) {}, {0, 0, 3, 3}, QString()},
    {"EmptyRange", [](Sheet& s) { fixtures::put(s, 0, 0, QStringLiteral("x")); }, {}, QString()},
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ClipboardCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClipboardTextTest : public ::testing::TestWithParam<ClipboardCase>
{
};

TEST_P(ClipboardTextTest, Text)
{
    const ClipboardCase& c = GetParam();
    Sheet s;
    s.cols = 4;
    s.rows = 4;
    c.fill(s);
    // Has to follow fill, which may push merges directly into the sheet.
    s.buildCaches();
    EXPECT_EQ(zksheet::view::clipboardText(s, c.range), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipboardTextTest, ::testing::ValuesIn(kClipboardCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
