// Check marks of the print dialog: a tick passes down to every descendant
// and up to the ancestors; a press toggles only on the state image.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "app/tree/PrintTree.h"
#include "app/tree/ProjectTreeModel.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

//   A            B
//     A1           B1
//       A1a
//       A1b
//     A2
//       A2a
VolumeSpec SmallTree()
{
    // The second number of a node is the first number of its parent, with 0 for the top level: {7,
    // 4, ...} puts "A2a" under "A2". The last number is 0 for folders and names an object for
    // leaves. No objects are supplied, so tests on this tree must not show or print a table.
    VolumeSpec v;
    v.nodes = {
        {1, 0, 1, 1, "A", 0},   {2, 0, 1, 1, "B", 0},   {3, 1, 1, 1, "A1", 0},
        {4, 1, 1, 1, "A2", 0},  {5, 3, 2, 3, "A1a", 1}, {6, 3, 2, 3, "A1b", 2},
        {7, 4, 2, 3, "A2a", 3}, {8, 2, 2, 3, "B1", 4},
    };
    return v;
}

struct Toggle
{
    // Names joined by '/', split again before the node is looked up, so a node name in this tree
    // must not contain a slash.
    QString path;
    Qt::MouseButton button = Qt::LeftButton;
};

struct CheckCase
{
    // Becomes part of the registered test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<Toggle> toggles;
    // Compared as one exact string. The paths stand in tree order, not press order: pressing B/B1
    // before A/A2 still lists A first.
    std::string checked;
};

class CheckMarks : public ::testing::TestWithParam<CheckCase>
{
protected:
    void SetUp() override { WriteVolume(volume, SmallTree()); }

    // Must stay declared before volume, whose initialiser uses it; members are initialised in
    // declaration order.
    TempFolder tmp;
    std::filesystem::path volume = tmp / "tree.zkv4";
};

// The toggles of a case run in order on one dialog that starts without ticks. In the case with
// {"A"}, {"A/A2/A2a"}, the first press ticks A and its five descendants. The second clears A2a,
// then A2, which has no ticked child left, and stops at A because A1 is still ticked.
const CheckCase Cases[] = {
    {"LeafChecksItsAncestorsOnly", {{"A/A1/A1a"}}, "A, A/A1, A/A1/A1a"},
    {"RightButtonTogglesToo", {{"A/A1/A1a", Qt::RightButton}}, "A, A/A1, A/A1/A1a"},
    {"MiddleButtonTogglesToo", {{"B/B1", Qt::MiddleButton}}, "B, B/B1"},
    {"UncheckingOneOfTwoSiblingsKeepsTheParent",
     {{"A/A1/A1a"}, {"A/A1/A1b"}, {"A/A1/A1a"}},
     "A, A/A1, A/A1/A1b"},
    {"UncheckingTheLastChildUnchecksUpToTheTop",
     {{"A/A1/A1a"}, {"A/A1/A1b"}, {"A/A1/A1a"}, {"A/A1/A1b"}},
     ""},
    {"UncheckingStopsAtAnAncestorWithACheckedChild",
     {{"A/A1/A1a"}, {"A/A2/A2a"}, {"A/A1/A1a"}},
     "A, A/A2, A/A2/A2a"},
    {"FolderChecksEveryDescendant", {{"A"}}, "A, A/A1, A/A1/A1a, A/A1/A1b, A/A2, A/A2/A2a"},
    {"FolderUnchecksEveryDescendant", {{"A/A1/A1a"}, {"B/B1"}, {"A"}}, "B, B/B1"},
    {"CheckedParentMayHaveUncheckedChildren", {{"A/A1"}, {"A/A1/A1a"}}, "A, A/A1, A/A1/A1b"},
    {"BranchLosesItsLastTickButTheTopKeepsAnother",
     {{"A"}, {"A/A2/A2a"}},
     "A, A/A1, A/A1/A1a, A/A1/A1b"},
    {"OtherTopLevelNodesAreLeftAlone", {{"B/B1"}, {"A/A2"}}, "A, A/A2, A/A2/A2a, B, B/B1"},
};

} // namespace

TEST_P(CheckMarks, PressesOnStateImages)
{
    PrintViewer v;
    v.Open(volume);
    const auto dialog = v.Dialog();
    for (const Toggle& toggle : GetParam().toggles)
        PressStateIcon(*dialog, DialogNode(*dialog, toggle.path.split('/')), toggle.button);
    EXPECT_EQ(CheckedNodes(*dialog), GetParam().checked);
    // Only the two state indices are ever written.
    DialogTree(*dialog)->ProjectModel()->ForEachNode([](const QModelIndex& node) {
        // The list of ticked paths does not tell which index the other nodes carry, so each node's
        // raw value is checked here.
        const int state = node.data(TProjectTreeModel::StateIndexRole).toInt();
        EXPECT_TRUE(state == TProjectTreeModel::StateChecked ||
                    state == TProjectTreeModel::StateUnchecked);
    });
}

INSTANTIATE_TEST_SUITE_P(Rules, CheckMarks, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckMarksPress, OnlyTheStateImageToggles)
{
    TempFolder tmp;
    WriteVolume(tmp / "tree.zkv4", SmallTree());
    PrintViewer v;
    v.Open(tmp / "tree.zkv4");
    const auto dialog = v.Dialog();
    const QModelIndex a1 = DialogNode(*dialog, {"A", "A1"});

    // The label selects without a tick; the picture and the expand button leave it too.
    PressLabel(*dialog, a1);
    // Shows that the press really hit the label; a press that missed would leave the ticks alone
    // as well.
    EXPECT_EQ(DialogTree(*dialog)->currentIndex(), a1);
    PressLabel(*dialog, a1, Qt::RightButton);
    PressPicture(*dialog, a1);
    // The row's rectangle begins after the indentation, so half an indentation to its left is the
    // middle of the expand button.
    const QRect row = DialogTree(*dialog)->visualRect(a1);
    SendClick(DialogTree(*dialog)->viewport(), Qt::LeftButton,
              QPoint(row.left() - DialogTree(*dialog)->indentation() / 2, row.center().y()));
    EXPECT_EQ(CheckedNodes(*dialog), "");
    // Proves that the click reached the expand button, without which the empty tick list would say
    // nothing about it.
    EXPECT_TRUE(DialogTree(*dialog)->isExpanded(a1));
    // Below the last node there is no node to toggle.
    SendClick(DialogTree(*dialog)->viewport(), Qt::LeftButton,
              QPoint(TPrintTree::StateIconRect(row).center().x(),
                     DialogTree(*dialog)->viewport()->height() - 2));
    EXPECT_EQ(CheckedNodes(*dialog), "");

    // A double-click on the state image is two presses: back where it was.
    PressStateIcon(*dialog, a1);
    EXPECT_EQ(CheckedNodes(*dialog), "A, A/A1, A/A1/A1a, A/A1/A1b");
    const QPoint icon = TPrintTree::StateIconRect(DialogTree(*dialog)->visualRect(a1)).center();
    SendClick(DialogTree(*dialog)->viewport(), Qt::LeftButton, icon);
    // Qt reports the second press of a double-click as MouseButtonDblClick, not as another
    // MouseButtonPress. The click before it unticks A1 and this event ticks it again; a tree that
    // ignored it would end with no ticks.
    SendMouse(DialogTree(*dialog)->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, icon);
    SendMouse(DialogTree(*dialog)->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, icon);
    EXPECT_EQ(CheckedNodes(*dialog), "A, A/A1, A/A1/A1a, A/A1/A1b");
}

TEST(CheckMarksPress, CheckAllAndUncheckAllKeepTheExpandedState)
{
    TempFolder tmp;
    WriteVolume(tmp / "tree.zkv4", SmallTree());
    PrintViewer v;
    v.Open(tmp / "tree.zkv4");
    const auto dialog = v.Dialog();
    DialogTree(*dialog)->expand(DialogNode(*dialog, {"A"}));
    // Taken with A expanded and nothing ticked, so it can only be compared again after everything
    // has been unticked.
    const std::string before = DialogSnapshot(*dialog);
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    EXPECT_EQ(CheckedNodes(*dialog), "A, A/A1, A/A1/A1a, A/A1/A1b, A/A2, A/A2/A2a, B, B/B1");
    Named<QToolButton>(*dialog, "tbtn_uncheck_all")->click();
    EXPECT_EQ(CheckedNodes(*dialog), "");
    EXPECT_EQ(DialogSnapshot(*dialog), before);
}
