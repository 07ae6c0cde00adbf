// The control's operations as the windows call them, and its read-only view.
#include "BenchDocument.h"
#include "SheetFixtures.h"
#include "TCell.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a TCell through its public calls and through simulated keys and wheel events, then reads
// the outcome back from document(), the tab bar, the scroll bars, the notice text or rendered
// pixels. Documents enter as bytes: a test builds one, writeDocument() serialises it and
// ReadFromBuffer() loads it, replacing what the control held. The fixture starts its tests from
// the same two-sheet document, while the ControlView tests make their own control because they
// need other content. Columns come before rows in cell arguments, and both count from 0.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cell.resize(640, 480);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // loaded document.
        ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(fixtures::twoSheets())), 1);
    }
    // Takes a point in viewport coordinates. The whole widget is rendered, so the point is mapped
    // to widget coordinates before the image is read; the control need not be on screen.
    QColor pixel(QPoint at)
    {
        QImage img(cell.size(), QImage::Format_ARGB32);
        cell.render(&img);
        return img.pixelColor(cell.viewport()->mapTo(&cell, at));
    }
    // GoogleTest builds a new fixture object for each test, so sheets deleted or switches set in
    // one test do not reach the next.
    TCell cell;
};

TEST_F(ControlTest, ReadsCountsAndInputTypes)
{
    EXPECT_EQ(cell.GetTotalSheets(), 2);
    EXPECT_EQ(cell.GetCurSheet(), 0);
    EXPECT_EQ(cell.GetCols(0), 4);
    EXPECT_EQ(cell.GetRows(0), 6);
    EXPECT_EQ(cell.GetCols(1), 3);
    // The arguments are column, row, sheet: this is column 1, row 2 of the first sheet.
    EXPECT_EQ(cell.GetCellInput(1, 2, 0), 5);
    EXPECT_EQ(cell.GetCellInput(0, 2, 0), 0);
    EXPECT_EQ(cell.GetCellInput(3, 5, 0), 0); // no cell stored there
    EXPECT_EQ(cell.tabBar()->count(), 2);
    EXPECT_EQ(cell.tabBar()->tabText(1), QStringLiteral("Second"));
}

// Every operation with arguments outside the document: reads give 0, writes
// change nothing, nothing crashes.
TEST_F(ControlTest, OutOfRangeArgumentsReadZeroAndWriteNothing)
{
    // A full copy taken before the calls, so the comparison at the end catches a change anywhere
    // in the document.
    const zksheet::Document before = cell.document();
    struct Read
    {
        const char* what;
        std::function<int()> call;
    };
    // The first sheet has 4 columns and 6 rows and there are 2 sheets, so column 4, row 6 and
    // sheet 2 are the first indexes past the end.
    const Read reads[] = {
        {"cols of -1", [&] { return cell.GetCols(-1); }},
        {"cols of 2", [&] { return cell.GetCols(2); }},
        {"rows of 99", [&] { return cell.GetRows(99); }},
        {"input col -1", [&] { return cell.GetCellInput(-1, 0, 0); }},
        {"input col 4", [&] { return cell.GetCellInput(4, 0, 0); }},
        {"input row 6", [&] { return cell.GetCellInput(1, 6, 0); }},
        {"input sheet 2", [&] { return cell.GetCellInput(1, 0, 2); }},
        {"input sheet -5", [&] { return cell.GetCellInput(1, 0, -5); }},
    };
    for (const Read& r : reads)
        EXPECT_EQ(r.call(), 0) << r.what;

    // The sheet is the second argument here, after the switch, and neither 2 nor -1 names one.
    cell.ShowTopLabel(0, 2);
    cell.ShowSideLabel(0, -1);
    cell.SetCellPrintHide(4, 0, 0, 1);
    cell.SetCellPrintHide(0, 6, 0, 1);
    cell.SetCellPrintHide(0, 0, 7, 1);
    cell.SetCellPrintHide(-1, -1, 0, 1);
    cell.DeleteSheet(2, 1);
    cell.DeleteSheet(-1, 1);
    // The start is valid but the count is 0, so no sheet may go.
    cell.DeleteSheet(1, 0);
    cell.PrintSheet(0, 2);
    cell.PrintSheet(0, -1);
    EXPECT_EQ(cell.document(), before);
    // An empty file name shows that the two PrintSheet() calls with no such sheet produced no PDF.
    EXPECT_TRUE(cell.lastPdfFile().isEmpty());
}

TEST_F(ControlTest, LabelSwitchesApplyToTheirSheetOnly)
{
    // A1 of the first sheet is red; with both labels shown the viewport's
    // top-left corner is the label corner, without them it is A1.
    EXPECT_NE(pixel(QPoint(3, 3)), QColor(Qt::red));
    cell.ShowTopLabel(0, 0);
    cell.ShowSideLabel(0, 0);
    // The point lies in A1 only when both label strips are gone; a single strip left over would
    // still push A1 away from the corner.
    EXPECT_EQ(pixel(QPoint(3, 3)), QColor(Qt::red));
    EXPECT_FALSE(cell.document().sheets[0].showTopLabel);
    EXPECT_FALSE(cell.document().sheets[0].showSideLabel);
    EXPECT_TRUE(cell.document().sheets[1].showTopLabel);
    EXPECT_TRUE(cell.document().sheets[1].showSideLabel);

    cell.ShowSideLabel(1, 0); // row labels back: A1 moves right
    EXPECT_NE(pixel(QPoint(3, 3)), QColor(Qt::red));
    EXPECT_TRUE(cell.document().sheets[0].showSideLabel);
    EXPECT_FALSE(cell.document().sheets[0].showTopLabel);

    cell.ShowTopLabel(0, 1);
    EXPECT_FALSE(cell.document().sheets[1].showTopLabel);
    EXPECT_TRUE(cell.document().sheets[1].showSideLabel);
}

TEST_F(ControlTest, SheetSwitchingByTabsAndKeys)
{
    QTest::keyClick(&cell, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCurSheet(), 1);
    EXPECT_EQ(cell.tabBar()->currentIndex(), 1);
    // Sheet switching stops at the last sheet and does not wrap round to the first.
    QTest::keyClick(&cell, Qt::Key_PageDown, Qt::ControlModifier); // already the last
    EXPECT_EQ(cell.GetCurSheet(), 1);
    QTest::keyClick(&cell, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(cell.GetCurSheet(), 0);
    // The link works both ways: the keys moved the tab bar above, and here a change made on the
    // tab bar moves the control.
    cell.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(cell.GetCurSheet(), 1);
}

TEST_F(ControlTest, UnreadableBufferIsRefusedWithANotice)
{
    // Three kinds of bad input: no bytes at all, plain text, and a good document cut off after 40
    // bytes.
    const QByteArray garbage[] = {QByteArray(), QByteArray("not a sheet document at all"),
                                  zksheet::writeDocument(fixtures::twoSheets()).left(40)};
    for (const QByteArray& bytes : garbage) {
        // A good document is loaded before each bad one, so the zero counts below prove that a
        // refused buffer clears the old sheets and does not leave them showing.
        ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(fixtures::twoSheets())), 1);
        EXPECT_EQ(cell.ReadFromBuffer(bytes), 0) << bytes.size();
        EXPECT_EQ(cell.GetTotalSheets(), 0);
        EXPECT_EQ(cell.GetCols(0), 0);
        EXPECT_EQ(cell.tabBar()->count(), 0);
        EXPECT_TRUE(cell.noticeText().startsWith(QStringLiteral("This table cannot be shown")))
            << cell.noticeText().toStdString();
        QImage img(cell.size(), QImage::Format_ARGB32);
        cell.render(&img); // an empty grid, no crash
    }
    // The notice is already up, so changing the language has to reword it in place: 2052 gives the
    // Chinese text and 1033 the English.
    cell.LocalizeControl(2052);
    EXPECT_TRUE(cell.noticeText().startsWith(QStringLiteral("无法显示此表格")));
    cell.LocalizeControl(1033);
    EXPECT_TRUE(cell.noticeText().startsWith(QStringLiteral("This table")));
    // A good document afterwards ends the notice.
    EXPECT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(fixtures::twoSheets())), 1);
    EXPECT_TRUE(cell.noticeText().isEmpty());
}

TEST(ControlView, UnnamedSheetsAreNamedInTheControlsLanguage)
{
    zksheet::Document doc = fixtures::twoSheets();
    // An empty name makes the tab fall back to a generated one that counts from 1, so the sheet at
    // index 1 shows as Sheet2. The sheet with a name of its own keeps it.
    doc.sheets[1].name.clear();
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);
    EXPECT_EQ(cell.tabBar()->tabText(0), QStringLiteral("First"));
    EXPECT_EQ(cell.tabBar()->tabText(1), QStringLiteral("Sheet2"));
    cell.LocalizeControl(2052);
    EXPECT_EQ(cell.tabBar()->tabText(1), QStringLiteral("工作表2"));
    EXPECT_EQ(cell.GetTotalSheets(), 2);
}

TEST_F(ControlTest, DeleteSheetEmptiesOrRemovesARange)
{
    // Makes the last sheet current, so that deleting the one before it leaves index 1 pointing
    // past the end; the control must come back to 0.
    cell.setCurrentSheet(1);
    cell.DeleteSheet(0, 1);
    EXPECT_EQ(cell.GetTotalSheets(), 1);
    EXPECT_EQ(cell.document().sheets[0].name, QStringLiteral("Second"));
    EXPECT_EQ(cell.GetCurSheet(), 0);
    EXPECT_EQ(cell.tabBar()->count(), 1);

    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(fixtures::twoSheets())), 1);
    cell.DeleteSheet(0, cell.GetTotalSheets());
    EXPECT_EQ(cell.GetTotalSheets(), 0);
    // The current sheet reads 0 even with no sheets left, so only GetTotalSheets() tells an empty
    // control from one showing its first sheet.
    EXPECT_EQ(cell.GetCurSheet(), 0);
    EXPECT_EQ(cell.GetRows(0), 0);
    EXPECT_EQ(cell.tabBar()->count(), 0);
    cell.DeleteSheet(0, cell.GetTotalSheets()); // emptying an empty control is harmless
    EXPECT_EQ(cell.GetTotalSheets(), 0);
}

TEST_F(ControlTest, PrintHideAndPrintParametersAreKept)
{
    cell.SetCellPrintHide(1, 0, 0, 1);
    // Hiding an empty place has to store a cell to hold the flag, which is why cellAt(3, 5) can be
    // read below.
    cell.SetCellPrintHide(3, 5, 0, 1); // no cell there yet
    EXPECT_TRUE(cell.document().sheets[0].cellAt(1, 0)->printHide);
    EXPECT_TRUE(cell.document().sheets[0].cellAt(3, 5)->printHide);
    cell.SetCellPrintHide(1, 0, 0, 0);
    EXPECT_FALSE(cell.document().sheets[0].cellAt(1, 0)->printHide);
    const size_t cells = cell.document().sheets[1].cells.size();
    cell.SetCellPrintHide(0, 0, 1, 0); // un-hiding an empty place stores nothing
    EXPECT_EQ(cell.document().sheets[1].cells.size(), cells);

    // The call names no sheet and applies to all of them; the second call replaces the values of
    // the first.
    cell.PrintPara(0, 1, 0, 0);
    for (const auto& s : cell.document().sheets)
        EXPECT_EQ(s.print, (zksheet::PrintParams{0, 1, 0, 0}));
    cell.PrintPara(1, 1, 0, 0);
    for (const auto& s : cell.document().sheets)
        EXPECT_EQ(s.print, (zksheet::PrintParams{1, 1, 0, 0}));
}

// Ctrl+C, Ctrl+X and Ctrl+V under the six properties: only an allowed copy
// reaches the clipboard, and nothing ever changes the document.
TEST_F(ControlTest, AllowPropertiesGateTheClipboard)
{
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_NE(cb, nullptr);
    const zksheet::Document before = cell.document();
    // The range is first column, first row, last column, last row, with both ends included, so
    // this selects four cells.
    cell.selectRange(zksheet::render::CellRange{0, 0, 1, 1});

    struct Case
    {
        bool copy, cut, paste;
        Qt::Key key;
        const char* expected; // clipboard afterwards
    };
    // Cutting needs both the cut and the copy permission, and then only copies: the fifth row
    // fills the clipboard while the document stays as it was. Copied text has a tab between
    // columns and a newline between rows.
    const Case cases[] = {
        {true, true, true, Qt::Key_C, "a1\tb1\na2\tb2"}, {false, true, true, Qt::Key_C, "sentinel"},
        {true, false, true, Qt::Key_X, "sentinel"},      {false, true, true, Qt::Key_X, "sentinel"},
        {true, true, true, Qt::Key_X, "a1\tb1\na2\tb2"}, {true, true, false, Qt::Key_V, "sentinel"},
        {true, true, true, Qt::Key_V, "sentinel"},
    };
    for (const Case& c : cases) {
        // The clipboard is shared by the whole application and outlives each case, so a known text
        // is put back first; finding it afterwards means the key wrote nothing.
        cb->setText(QStringLiteral("sentinel"));
        cell.SetAllowCopy(c.copy);
        cell.SetAllowCut(c.cut);
        cell.SetAllowPaste(c.paste);
        QTest::keyClick(&cell, c.key, Qt::ControlModifier);
        EXPECT_EQ(cb->text(), QString::fromUtf8(c.expected))
            << c.copy << c.cut << c.paste << int(c.key);
        EXPECT_EQ(cell.document(), before);
    }
    cell.SetAllowCopy(false);
    QTest::keyClick(&cell, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(cell.noticeText(), QStringLiteral("Copying is not allowed in this table."));
    cell.LocalizeControl(2052);
    // Pasting is still allowed from the last case, yet the notice says the table is read-only: the
    // permission does not make it editable.
    QTest::keyClick(&cell, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell.noticeText(), QStringLiteral("此表格为只读。"));
}

TEST_F(ControlTest, AllowPropertiesReadBack)
{
    cell.SetAllowCopy(false);
    cell.SetAllowCut(false);
    cell.SetAllowDragChart(false);
    cell.SetAllowDragdrop(false);
    cell.SetAllowExtend(false);
    cell.SetAllowPaste(false);
    // Each getter must read false for the whole expression to be false; the line after the next
    // turns one back on, to show that it does not simply stay false.
    EXPECT_FALSE(cell.AllowCopy() || cell.AllowCut() || cell.AllowDragChart() ||
                 cell.AllowDragdrop() || cell.AllowExtend() || cell.AllowPaste());
    cell.SetAllowDragChart(true);
    EXPECT_TRUE(cell.AllowDragChart());
}

TEST_F(ControlTest, SelectionTextQuotesAndSkipsMergedCells)
{
    zksheet::Document doc = fixtures::twoSheets();
    fixtures::put(doc.sheets[0], 2, 4, QStringLiteral("two\tparts"));
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);
    // Columns 0 to 3 of rows 4 and 5. The merged text comes first, the column it covers gives an
    // empty field, and the text with a tab inside is quoted so that the tab does not read as a
    // column break. The empty column 3 and the empty row 5 add nothing to the end.
    cell.selectRange(zksheet::render::CellRange{0, 4, 3, 5});
    EXPECT_EQ(cell.selectionText(), QStringLiteral("merged\t\t\"two\tparts\""));
}

TEST_F(ControlTest, CursorMovesOverMergesAndStaysInside)
{
    cell.setFocus();
    QTest::keyClick(&cell, Qt::Key_Down);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 1));
    // One step was taken already, so three more reach row 4, where the merge starts.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&cell, Qt::Key_Down);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 4)); // the merge anchor
    QTest::keyClick(&cell, Qt::Key_Right);
    EXPECT_EQ(cell.cursorCell(), QPoint(2, 4)); // past the two merged columns
    // More presses than there are columns: the cursor stops at column 3, the last one, and stays
    // in its row.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&cell, Qt::Key_Right);
    EXPECT_EQ(cell.cursorCell(), QPoint(3, 4));
    QTest::keyClick(&cell, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 0));
}

TEST(ControlView, KeyboardAndWheelScrollTheView)
{
    TCell cell;
    cell.resize(640, 480);
    cell.show(); // scroll bars take wheel events only when shown
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(zksheet::makeBenchDocument(500, 30))), 1);
    QScrollBar* v = cell.verticalScrollBar();
    QScrollBar* h = cell.horizontalScrollBar();
    ASSERT_EQ(v->value(), 0);
    QTest::keyClick(&cell, Qt::Key_PageDown);
    EXPECT_GT(cell.cursorCell().y(), 10);
    EXPECT_GT(v->value(), 0);
    QTest::keyClick(&cell, Qt::Key_End, Qt::ControlModifier);
    // The document has 500 rows and 30 columns, so its last cell is column 29, row 499.
    EXPECT_EQ(cell.cursorCell(), QPoint(29, 499));
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_EQ(h->value(), h->maximum());
    QTest::keyClick(&cell, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(h->value(), 0);

    // Sends a wheel event by hand, where a delta of 120 is one notch and a negative one turns
    // towards the user. It goes to the viewport, since that is where a scroll area receives wheel
    // events.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(100, 100);
        QWheelEvent e(at, cell.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(cell.viewport(), &e);
    };
    wheel(-120, Qt::NoModifier);
    EXPECT_GT(v->value(), 0);
    const double zoom = cell.zoom();
    wheel(120, Qt::ControlModifier);
    EXPECT_GT(cell.zoom(), zoom);
    // Two notches back after one forward, so the zoom must end below where it began and not merely
    // return to it.
    wheel(-240, Qt::ControlModifier);
    EXPECT_LT(cell.zoom(), zoom);
}

TEST(ControlView, EachSheetKeepsItsPlace)
{
    // Three sheets of 400, 100 and 30 rows, so that switching between them changes the scroll
    // range each time.
    zksheet::Document doc = zksheet::makeBenchDocument(400, 20);
    doc.sheets.push_back(zksheet::makeBenchDocument(100, 20).sheets[0]);
    doc.sheets.push_back(zksheet::makeBenchDocument(30, 3).sheets[0]);
    TCell cell;
    cell.resize(640, 480);
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);
    QScrollBar* v = cell.verticalScrollBar();
    // Starts again from A1 and presses Down once per row, so the scroll position comes from the
    // control following its cursor and is not set directly.
    auto go = [&](int row) {
        cell.selectRange(zksheet::render::CellRange{0, 0, 0, 0});
        for (int i = 0; i < row; ++i)
            QTest::keyClick(&cell, Qt::Key_Down);
    };
    go(300);
    const int scroll0 = v->value();
    cell.setCurrentSheet(1);
    go(60);
    const int scroll1 = v->value();
    ASSERT_GT(scroll1, 0);
    // The two places must differ, or a control that kept one position for all sheets would pass
    // the checks below.
    ASSERT_LT(scroll1, scroll0);
    // Passes through the shortest sheet on the way back, whose small scroll range would cut down a
    // position held only in the scroll bar.
    cell.setCurrentSheet(2);
    cell.setCurrentSheet(0);
    EXPECT_EQ(v->value(), scroll0);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 300));
    cell.setCurrentSheet(1); // a shorter range must not clamp the stored place
    EXPECT_EQ(v->value(), scroll1);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 60));
}

TEST_F(ControlTest, ZoomStaysInItsRange)
{
    // Requests outside the range are clamped, not refused: 100 becomes 4.0 and 0.01 becomes 0.25.
    cell.setZoom(100);
    EXPECT_DOUBLE_EQ(cell.zoom(), 4.0);
    cell.setZoom(0.01);
    EXPECT_DOUBLE_EQ(cell.zoom(), 0.25);
    QTest::keyClick(&cell, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(cell.zoom(), 1.0);
}

TEST_F(ControlTest, VisibilityIsTheWindowFlag)
{
    cell.SetVisible(false);
    EXPECT_FALSE(cell.IsVisible());
    // The fixture never shows the control, so it is this call that proves SetVisible() changes
    // anything.
    cell.SetVisible(true);
    EXPECT_TRUE(cell.IsVisible());
}

} // namespace
