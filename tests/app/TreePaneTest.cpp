// The tree pane's manners: a double-click anywhere acts on the selected node,
// and a name cut off by the pane shows in full as a tooltip.
#include "ProjectTree.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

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
    const QPoint empty(last.left() + 4,
                       std::min(last.bottom() + 40, tree->viewport()->height() - 2));
    ASSERT_FALSE((tree->indexAt(empty)).isValid());
    v.recorder->calls.clear();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(tree->currentIndex(), table);
    EXPECT_TRUE(v.form->cell->IsVisible());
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
    spec.nodes = {{1, 0, 2, 1, "短", 0}, {2, 0, 2, 1, longName, 0}};
    WriteVolume(file, spec);
    Viewer v;
    v.form->show();
    v.Open(file);
    TProjectTree* tree = v.Tree();
    tree->setFixedWidth(120);
    QApplication::processEvents();

    struct Case
    {
        int row;
        QString tip;
    };
    const Case cases[] = {{0, {}}, {1, QString::fromStdString(longName)}};
    for (const Case& c : cases) {
        const QModelIndex node = tree->model()->index(c.row, 0);
        EXPECT_EQ(tree->CutOffName(node), c.tip);
        const QPoint at = tree->visualRect(node).center();
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip) << c.row;
        QToolTip::hideText();
    }
}
