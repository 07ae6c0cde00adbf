// The view: a cell whose text does not show whole tells it in a tooltip, and
// dragging a label border resizes a column or row for this view only.
#include "SheetFixtures.h"
#include "TCell.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

const QString kCut = QStringLiteral("一段放不下的文字 that does not fit");

zksheet::Document tooltipSheet()
{
    zksheet::Document doc;
    zksheet::Style wrapping;
    wrapping.wrap = true;
    const uint32_t wrap = fixtures::addStyle(doc, wrapping);
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("提示"), 6, 5);
    fixtures::put(s, 0, 0, kCut);
    fixtures::put(s, 1, 0, QStringLiteral("B1")); // keeps (0, 0) from running on
    fixtures::put(s, 0, 1, QStringLiteral("短"));
    fixtures::put(s, 0, 2, kCut); // runs on into the empty row
    fixtures::put(s, 0, 3, kCut + kCut, wrap);
    s.invalidateCaches();
    return doc;
}

// The tooltip the view gives at a point: the text, or nothing.
QString tooltipAt(TCell& cell, QPoint pos)
{
    QHelpEvent help(QEvent::ToolTip, pos, cell.viewport()->mapToGlobal(pos));
    help.setAccepted(false);
    QApplication::sendEvent(cell.viewport(), &help);
    return help.isAccepted() ? QToolTip::text() : QString();
}

void drag(QWidget* w, QPoint from, QPoint to)
{
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

TEST(ControlView, CutTextShowsItselfAndLabelBordersResizeThisViewOnly)
{
    const QByteArray stored = zksheet::writeDocument(tooltipSheet());
    TCell cell;
    cell.resize(800, 400);
    cell.show();
    ASSERT_EQ(cell.ReadFromBuffer(stored), 1);

    struct Case
    {
        int row;
        QString tip; // empty: none
    };
    const Case before[] = {{0, kCut}, {1, {}}, {2, {}}, {3, kCut + kCut}};
    for (const Case& c : before) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(tooltipAt(cell, cell.cellRectInView(0, c.row).center()), c.tip);
    }

    // Widen column A by its label border, and make row 4 taller by its own.
    const QRect a1 = cell.cellRectInView(0, 0);
    const int labelY = a1.top() - 5, labelX = a1.left() - 5;
    drag(cell.viewport(), QPoint(a1.right() + 1, labelY), QPoint(a1.right() + 301, labelY));
    const zksheet::Sheet& shown = cell.document().sheets[0];
    EXPECT_NEAR(shown.colWidth(0), 64 + 300, 1);
    const QRect a4 = cell.cellRectInView(0, 3);
    drag(cell.viewport(), QPoint(labelX, a4.bottom() + 1), QPoint(labelX, a4.bottom() + 101));
    EXPECT_NEAR(shown.rowHeight(3), 20 + 100, 1);
    for (int row : {0, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(tooltipAt(cell, cell.cellRectInView(0, row).center()), QString());
    }

    // The stored document is not touched: loading it again gives its own sizes.
    ASSERT_EQ(cell.ReadFromBuffer(stored), 1);
    EXPECT_EQ(cell.document().sheets[0].colWidth(0), 64);
    EXPECT_EQ(cell.document().sheets[0].rowHeight(3), 20);
}
