// The tree pane's manners: a double-click anywhere acts on the selected node,
// a name cut off by the pane shows in full as a tooltip, and a volume opens
// with the pane as wide as its names, within bounds.
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/tree/ProjectTree.h"

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

// The double-click lands on blank space while 两页表 is selected, so the table can only come from the
// selection and not from the node under the mouse.
TEST(TreePane, DoubleClickAnywhereShowsTheSelectedTable)
{
    TempFolder tmp;
    const auto file = tmp / "v.zkv4";
    WriteVolume(file, SampleVolume());
    Viewer v;
    v.form->show();
    v.Open(file);
    TProjectTree* tree = v.Tree();
    const QModelIndex table = v.Node({"两页表"});
    tree->SelectNode(table);
    // Well below the last node: on no node at all.
    const QRect last = tree->visualRect(tree->model()->index(tree->model()->rowCount() - 1, 0));
    // The point lies 40 pixels below the last top-level row, pulled up to 2 pixels inside the
    // viewport's bottom edge if the pane is short. No node is expanded here, so no child rows lie
    // below that row.
    const QPoint empty(last.left() + 4,
                       std::min(last.bottom() + 40, tree->viewport()->height() - 2));
    ASSERT_FALSE((tree->indexAt(empty)).isValid());
    // Clearing the calls after the open means that a ReadFromBuffer found below was caused by the
    // double-click.
    v.recorder->calls.clear();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(tree->currentIndex(), table);
    EXPECT_TRUE(v.form->Control().IsVisible());
    EXPECT_NE(
        std::find(v.recorder->calls.begin(), v.recorder->calls.end(), "ReadFromBuffer(2 sheets)"),
        v.recorder->calls.end());
}

TEST(TreePane, CutOffNamesShowInFullAsATooltip)
{
    TempFolder tmp;
    const auto file = tmp / "v.zkv4";
    VolumeSpec spec;
    spec.images = {{1, PngBytes(Qt::blue)}};
    const std::string longName = "一个名字很长很长很长很长很长很长很长很长很长很长的表格节点";
    // Both nodes have parent 0, so they are the top-level rows 0 and 1 that the cases refer to.
    spec.nodes = {{1, 0, 2, 1, "短", 0}, {2, 0, 2, 1, longName, 0}};
    WriteVolume(file, spec);
    Viewer v;
    v.form->show();
    v.Open(file);
    TProjectTree* tree = v.Tree();
    // The width is fixed after the open because opening sizes the pane to its names. The events
    // must then run so that the row rectangles match the new width.
    tree->setFixedWidth(120);
    QApplication::processEvents();

    struct Case
    {
        int row;
        QString tip;
    };
    // An empty tip stands for a name that fits, for which no tooltip may appear.
    const Case cases[] = {{0, {}}, {1, QString::fromStdString(longName)}};
    for (const Case& c : cases) {
        const QModelIndex node = tree->model()->index(c.row, 0);
        EXPECT_EQ(tree->CutOffName(node), c.tip);
        const QPoint at = tree->visualRect(node).center();
        // Sending the help event straight to the viewport skips the hover delay. It takes the
        // position twice, in viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip) << c.row;
        // The tooltip is shared by the whole application, so it is dismissed before the next row
        // is checked.
        QToolTip::hideText();
    }
}

// On opening, the pane takes the width of the widest name in view, but at
// least 220 pixels and at most two fifths of the window.
TEST(TreePane, OpensAsWideAsItsNamesWithinBounds)
{
    enum class Width
    {
        Least,
        Names,
        Most
    };
    struct Case
    {
        std::string longest;
        Width width;
    };
    const Case cases[] = {
        {"短", Width::Least},
        {"一二三四五六七八九十一二三四", Width::Names},
        {"一个名字很长很长很长很长很长很长很长很长很长很长很长很长很长很长的表格节点", Width::Most},
    };
    TempFolder tmp;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longest);
        const auto file = tmp / ("w" + std::to_string(++n) + ".zkv4");
        VolumeSpec spec;
        spec.images = {{1, PngBytes(Qt::blue)}};
        // The short name comes first, so the name under test is at row 1, where it is looked up
        // below.
        spec.nodes = {{1, 0, 2, 1, "短", 0}, {2, 0, 2, 1, c.longest, 0}};
        WriteVolume(file, spec);
        Viewer v;
        v.form->show();
        // The upper bound depends on the window's width, so the window is on screen before the
        // volume opens.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
        v.Open(file);
        QApplication::processEvents();
        const int pane = Named<QGroupBox>(*v.form, "grp_project")->width();
        // Integer division rounds down: a window 1003 pixels wide gives 2006 / 5 = 401.
        const int most = v.form->width() * 2 / 5;
        // The two bounds must leave room between them, or the Names case could not hold. This
        // needs a window at least 553 pixels wide, as 1106 / 5 = 221.
        ASSERT_GT(most, 220);
        const QModelIndex longest = v.Tree()->model()->index(1, 0);
        switch (c.width) {
        case Width::Least:
            EXPECT_EQ(pane, 220);
            break;
        // Strictly between the bounds, the width must come from the name itself, which therefore
        // shows uncut.
        case Width::Names:
            EXPECT_GT(pane, 220);
            EXPECT_LT(pane, most);
            EXPECT_EQ(v.Tree()->CutOffName(longest), QString());
            break;
        // At the upper bound the name still does not fit, so its full text remains available for
        // the tooltip.
        case Width::Most:
            EXPECT_EQ(pane, most);
            EXPECT_EQ(v.Tree()->CutOffName(longest), QString::fromStdString(c.longest));
            break;
        }
    }
}

// A name cut off below the top level shows with the folders above it; after
// expand-all as before it.
TEST(TreePane, CutOffNamesDeeperDownShowWhereTheyLie)
{
    TempFolder tmp;
    const auto file = tmp / "v.zkv4";
    VolumeSpec spec;
    spec.images = {{1, PngBytes(Qt::blue)}};
    const std::string longName = "一个名字很长很长很长很长很长很长很长很长很长很长的表格节点";
    // Each node is the parent of the next, which puts the long name on the third level.
    spec.nodes = {{1, 0, 1, 1, "甲楼", 0}, {2, 1, 1, 1, "基础", 0}, {3, 2, 2, 1, longName, 0}};
    WriteVolume(file, spec);
    Viewer v;
    v.form->show();
    v.Open(file);
    // The long name has a row to point at only once both folders above it are open.
    v.form->menu_expand_allClick();
    TProjectTree* tree = v.Tree();
    tree->setFixedWidth(160);
    QApplication::processEvents();
    const QModelIndex node = v.Node({"甲楼", "基础", QString::fromStdString(longName)});
    ASSERT_TRUE(node.isValid());
    const QPoint at = tree->visualRect(node).center();
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    // The tip has the full name on its first line and the folders on its second, outermost first
    // and without the name itself.
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(),
              QString::fromStdString(longName) + QStringLiteral("\n位置：甲楼 / 基础"));
    QToolTip::hideText();
}

// The pane can be dragged wider than the names need, and keeps that width
// when the next volume opens.
TEST(TreePane, DraggedWidthHoldsForTheRun)
{
    TempFolder tmp;
    const auto file = tmp / "v.zkv4";
    WriteVolume(file, SampleVolume());
    Viewer v;
    v.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
    v.Open(file);
    QApplication::processEvents();
    auto* splitter = Named<QSplitter>(*v.form, "spSkinSplitter1");
    // Handle 1 sits between the splitter's first two widgets; Qt keeps handle 0 hidden.
    QSplitterHandle* handle = splitter->handle(1);
    const int before = Named<QGroupBox>(*v.form, "grp_project")->width();
    const QPoint grip = handle->rect().center();
    // The third argument is the button that caused the event and the fourth the buttons down after
    // it. A move therefore has no causing button but the left one held, and a release has none
    // held.
    const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons held) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(150, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPoint(150, 0), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    const int dragged = Named<QGroupBox>(*v.form, "grp_project")->width();
    // The drag covers 150 pixels, but a gain of just over 100 is enough, so the check does not
    // depend on the exact pixel where the handle stops.
    EXPECT_GT(dragged, before + 100);
    // Opening the same volume again would bring back the earlier width if the pane were still
    // sized to its names.
    v.Open(file);
    QApplication::processEvents();
    EXPECT_EQ(Named<QGroupBox>(*v.form, "grp_project")->width(), dragged);
}
