// A sheet's title rows, the rows its printed pages repeat, stay at the top of
// the view while the rest scrolls: painted there, hit there, and the cursor
// never hides under them.
#include "SheetFixtures.h"
#include "TCell.h"

#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kRows = 2000;
constexpr int kRowHeight = 20; // the documents' default

// Four columns; the title rows say "标题", every other row its own number.
QByteArray titledSheet(int titleRows)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("长表"), 4, kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 4; ++c)
            fixtures::put(s, c, r,
                          r < titleRows ? QStringLiteral("标题%1").arg(c)
                                        : QStringLiteral("r%1c%2").arg(r).arg(c));
    s.page.titleRows = titleRows;
    return zksheet::writeDocument(doc);
}

QImage grabView(TCell& cell)
{
    QImage img(cell.viewport()->size(), QImage::Format_ARGB32);
    cell.viewport()->render(&img);
    return img;
}

void click(TCell& cell, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, cell.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(cell.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, cell.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(cell.viewport(), &release);
}

} // namespace

TEST(FrozenTitleRows, StayAtTheTopWhileTheRestScrolls)
{
    struct Case
    {
        const char* what;
        int titleRows;                 // the sheet's own
        std::optional<int> runsChoice; // the run's page set-up
        int frozen;                    // rows expected to stay
    };
    const Case cases[] = {
        {"one title row", 1, std::nullopt, 1},
        {"two title rows", 2, std::nullopt, 2},
        {"no title rows", 0, std::nullopt, 0},
        {"the run's page set-up names them", 0, 1, 1},
        {"the run's page set-up takes them away", 2, 0, 0},
        // As on paper: title rows that would take most of the view scroll.
        {"taller than half the view", 15, std::nullopt, 0},
        {"every row a title row", kRows, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCell cell;
        cell.resize(640, 480);
        if (c.runsChoice) {
            zksheet::PrintChoices choices;
            choices.titleRows = c.runsChoice;
            cell.setPrintChoices(choices);
        }
        ASSERT_EQ(cell.ReadFromBuffer(titledSheet(c.titleRows)), 1);
        ASSERT_GT(cell.viewport()->height(), 15 * kRowHeight); // the view holds the tall case
        ASSERT_LT(cell.viewport()->height(), 2 * 15 * kRowHeight);
        const QRect title = cell.cellRectInView(1, 0);
        const int top = title.top();
        const QImage before = grabView(cell);

        cell.verticalScrollBar()->setValue(500 * kRowHeight);
        const QImage after = grabView(cell);
        const int width = cell.viewport()->width();
        // The first row's band: the title still drawn there, or the rows scrolled over it.
        const QRect firstRow(0, top, width, kRowHeight);
        if (c.frozen > 0) {
            const QRect band(0, top, width, c.frozen * kRowHeight);
            EXPECT_EQ(after.copy(band), before.copy(band));
            EXPECT_LT(fixtures::darkest(after, title.adjusted(2, 2, -2, -2)), 128);
            EXPECT_EQ(cell.cellRectInView(1, 0), title);
        } else {
            EXPECT_NE(after.copy(firstRow), before.copy(firstRow));
        }
        // Below any band the rows did scroll.
        const QRect below(0, top + c.frozen * kRowHeight, width, kRowHeight);
        EXPECT_NE(after.copy(below), before.copy(below));

        // A click where the title row was hits it while it stays, the
        // scrolled rows when it does not.
        click(cell, title.center());
        if (c.frozen > 0)
            EXPECT_EQ(cell.cursorCell(), QPoint(1, 0));
        else
            EXPECT_GE(cell.cursorCell().y(), 500);
        // A click just under the band hits the first row scrolled into view.
        click(cell, QPoint(title.center().x(), below.center().y()));
        EXPECT_GE(cell.cursorCell().y(), 500 + c.frozen);
        EXPECT_LE(cell.cursorCell().y(), 502 + c.frozen);
    }
}

TEST(FrozenTitleRows, KeysAndClicksKeepTheCursorInView)
{
    constexpr int kTitles = 2;
    TCell cell;
    cell.resize(640, 480);
    ASSERT_EQ(cell.ReadFromBuffer(titledSheet(kTitles)), 1);
    QScrollBar* v = cell.verticalScrollBar();
    const int top = cell.cellRectInView(0, 0).top();
    const int bandBottom = top + kTitles * kRowHeight;
    const int viewBottom = cell.viewport()->height();
    // The cursor cell shows whole: title rows in their band, the others under it.
    const auto cursorShows = [&] {
        const int row = cell.cursorCell().y();
        const QRect r = cell.cellRectInView(0, row);
        if (row < kTitles)
            return r.top() == top + row * kRowHeight;
        return r.top() >= bandBottom && r.bottom() < viewBottom;
    };

    for (int i = 0; i < 600; ++i) {
        QTest::keyClick(&cell, Qt::Key_Down);
        ASSERT_TRUE(cursorShows()) << "down to row " << cell.cursorCell().y();
    }
    EXPECT_EQ(cell.cursorCell().y(), 600);
    QTest::keyClick(&cell, Qt::Key_PageDown);
    EXPECT_TRUE(cursorShows());
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&cell, Qt::Key_PageUp);
        EXPECT_TRUE(cursorShows()) << "page up to row " << cell.cursorCell().y();
    }
    while (cell.cursorCell().y() > 0) {
        QTest::keyClick(&cell, Qt::Key_Up);
        ASSERT_TRUE(cursorShows()) << "up to row " << cell.cursorCell().y();
    }
    EXPECT_EQ(v->value(), 0);

    QTest::keyClick(&cell, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(cell.cursorCell(), QPoint(3, kRows - 1));
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_TRUE(cursorShows());

    // Shift+click on a title row selects from it down to the scrolled row.
    click(cell, cell.cellRectInView(2, 0).center(), Qt::ShiftModifier);
    const zksheet::render::CellRange sel = cell.selection();
    EXPECT_EQ(QRect(QPoint(sel.c0, sel.r0), QPoint(sel.c1, sel.r1)),
              QRect(QPoint(2, 0), QPoint(3, kRows - 1)));
    EXPECT_EQ(v->value(), v->maximum()); // the rows below stay where they were

    QTest::keyClick(&cell, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(cell.cursorCell(), QPoint(0, 0));
    EXPECT_EQ(v->value(), 0);
}
