// The project tree: lazy reading one level ahead, pictures by position, the
// folder picture rule and the Tree menu.
#include "DataProvider/tree/ProjectTreeReader.h"
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/FindBar.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

namespace {

class Tree : public ::testing::Test
{
protected:
    void SetUp() override { WriteVolume(sample, SampleVolume()); }

    TempFolder tmp;
    std::filesystem::path sample = tmp / "sample.zkv4";
};

} // namespace

TEST_F(Tree, PicturesKeepTheirPositions)
{
    Viewer v;
    v.Open(sample);
    const std::vector<QIcon>& list = v.form->ImageList1();
    // Seven rows, seven positions: the bad, NULL and empty ones too.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(CentreOf(list[0]), QColor(Qt::red).rgb());
    EXPECT_EQ(CentreOf(list[1]), QColor(Qt::green).rgb());
    EXPECT_EQ(CentreOf(list[2]), QColor(Qt::blue).rgb());
    for (std::size_t blank : {3u, 4u, 5u})
        EXPECT_EQ(qAlpha(CentreOf(list[blank])), 0) << blank;
    EXPECT_EQ(CentreOf(list[6]), QColor(Qt::yellow).rgb());
    EXPECT_EQ(list[6].pixmap(16, 16).size(), QSize(16, 16));

    struct Case
    {
        const char* label;
        int position;
    };
    for (const Case& c : {Case{"一号楼", 0}, Case{"三页表", 2}, Case{"坏图", 3}, Case{"大图", 6},
                          Case{"无图", -1}}) {
        const QModelIndex node = v.Node({c.label});
        ASSERT_TRUE(node.isValid()) << c.label;
        EXPECT_EQ(ImagePosition(node), c.position) << c.label;
        EXPECT_EQ(node.data(Qt::DecorationRole).value<QIcon>().isNull(), c.position < 0) << c.label;
    }
}

TEST_F(Tree, FirstExpansionReadsOneLevelAheadAndOnlyOnce)
{
    Viewer v;
    v.Open(sample);
    const QModelIndex building = v.Node({"一号楼"});
    {
        QueryCounter count(*v.form);
        v.SetExpanded(building, true);
        // Its own children came with the top level: one query per child.
        EXPECT_EQ(count.treeQueries, 2);
    }
    ASSERT_EQ(v.ChildCount(building), 2);
    const QModelIndex base = v.Node({"一号楼", "基础"});
    const QModelIndex empty = v.Node({"一号楼", "空目录"});
    // Read ahead: the expand button is right before anybody looks.
    EXPECT_EQ(v.ChildCount(base), 2);
    EXPECT_EQ(v.ChildCount(empty), 0);
    EXPECT_FALSE(NodeData(base)->bHasPlaceholder);
    {
        QueryCounter count(*v.form);
        v.SetExpanded(base, true);
        EXPECT_EQ(count.treeQueries, 2);
        EXPECT_TRUE(NodeData(base)->bExpandedOnce);
    }
    {
        QueryCounter count(*v.form);
        v.SetExpanded(building, false);
        v.SetExpanded(building, true);
        v.SetExpanded(base, false);
        v.SetExpanded(base, true);
        EXPECT_EQ(count.allQueries, 0);
    }
}

TEST_F(Tree, TopLevelNodeWithoutChildrenShowsNoExpandButton)
{
    Viewer v;
    v.Open(sample);
    for (const char* label : {"顶层空", "三页表"}) {
        const QModelIndex leaf = v.Node({label});
        EXPECT_EQ(v.ChildCount(leaf), 0) << label;
        EXPECT_FALSE(NodeData(leaf)->bHasPlaceholder) << label;
    }
    const QModelIndex leaf = v.Node({"顶层空"});
    QueryCounter count(*v.form);
    v.SetExpanded(leaf, true);
    EXPECT_EQ(count.treeQueries, 0);
    // A folder without children never shows as open.
    EXPECT_EQ(ImagePosition(leaf), 0);
}

TEST_F(Tree, FolderPictureFollowsTheExpandedState)
{
    Viewer v;
    v.Open(sample);
    const QModelIndex folder = v.Node({"一号楼"});
    v.SetExpanded(folder, true);
    EXPECT_EQ(ImagePosition(folder), 1);
    const QModelIndex table = v.Node({"一号楼", "基础"});
    v.SetExpanded(table, true);
    const QModelIndex report = v.Node({"一号楼", "基础", "开工报告"});
    EXPECT_EQ(ImagePosition(report), 2);
    v.SetExpanded(folder, false);
    EXPECT_EQ(ImagePosition(folder), 0);

    // The commands act on the selected node only.
    v.Tree()->SelectNode(folder);
    v.form->menu_expandClick();
    EXPECT_TRUE(v.IsExpanded(folder));
    EXPECT_EQ(ImagePosition(folder), 1);
    v.form->menu_collaspeClick();
    EXPECT_FALSE(v.IsExpanded(folder));
    EXPECT_EQ(ImagePosition(folder), 0);
}

TEST_F(Tree, ExpandAndCollapseWithoutSelectionDoNothing)
{
    Viewer v;
    v.Open(sample);
    v.SetExpanded(v.Node({"一号楼"}), true);
    v.Tree()->clearSelection();
    const std::string before = TreeSnapshot(*v.form);
    QueryCounter count(*v.form);
    v.form->menu_expandClick();
    v.form->menu_collaspeClick();
    EXPECT_EQ(TreeSnapshot(*v.form), before);
    EXPECT_EQ(count.allQueries, 0);
}

TEST_F(Tree, NullNamesReadZeroAndOtherTreesStayOut)
{
    Viewer v;
    v.Open(sample);
    EXPECT_FALSE(v.Node({"别的树"}).isValid());
    v.SetExpanded(v.Node({"竣工资料"}), true);
    const QModelIndex unnamed = v.Node({"竣工资料", "0"});
    ASSERT_TRUE(unnamed.isValid());
    EXPECT_EQ(NodeData(unnamed)->NodeName, "0");
}

TEST_F(Tree, CollapseAllRightAfterOpen)
{
    Viewer v;
    v.Open(sample);
    const std::string before = TreeSnapshot(*v.form);
    QueryCounter count(*v.form);
    v.form->menu_collapse_allClick();
    EXPECT_EQ(TreeSnapshot(*v.form), before);
    EXPECT_EQ(count.allQueries, 0);

    // And after everything was open: every node closed, folders closed.
    v.form->menu_expand_allClick();
    v.form->menu_collapse_allClick();
    for (const QModelIndex& node : AllNodes(*v.Tree())) {
        EXPECT_FALSE(v.IsExpanded(node)) << node.data().toString().toStdString();
        EXPECT_EQ(ImagePosition(node), NodeData(node)->ImageID - 1)
            << node.data().toString().toStdString();
    }
}

TEST_F(Tree, ExpandAllReadsTheWholeTreeInOneQuery)
{
    Viewer v;
    v.Open(sample);
    {
        QueryCounter count(*v.form);
        v.form->menu_expand_allClick();
        EXPECT_EQ(count.treeQueries, 1);
    }
    const std::vector<QModelIndex> nodes = AllNodes(*v.Tree());
    // Tree 1 has 15 rows.
    EXPECT_EQ(nodes.size(), 15u);
    for (const QModelIndex& node : nodes) {
        const TTreeNodeData data = *NodeData(node);
        EXPECT_TRUE(data.bExpandedOnce) << data.NodeName;
        const bool bHasChildren = v.ChildCount(node) > 0;
        EXPECT_EQ(v.IsExpanded(node), bHasChildren) << data.NodeName;
        const bool bShowsOpen = data.TreeNodeTypeID == 1 && bHasChildren;
        EXPECT_EQ(ImagePosition(node), data.ImageID - (bShowsOpen ? 0 : 1)) << data.NodeName;
    }
}

TEST_F(Tree, ExpandAllEqualsExpandingEveryNodeByHand)
{
    // A deeper tree, some of it already opened by hand before the command.
    VolumeSpec spec = SampleVolume();
    spec.nodes.clear();
    std::int32_t id = 0;
    for (int a = 0; a < 4; ++a) {
        const std::int32_t top = ++id;
        spec.nodes.push_back({top, 0, 1, 1, "卷" + std::to_string(a), 0});
        for (int b = 0; b < 3; ++b) {
            const std::int32_t mid = ++id;
            spec.nodes.push_back({mid, top, b == 2 ? 2 : 1, b == 2 ? 3 : 1,
                                  "册" + std::to_string(b), b == 2 ? 1 : 0});
            for (int c = 0; c < (b == 2 ? 0 : a + b); ++c) {
                const std::int32_t leaf = ++id;
                spec.nodes.push_back(
                    {leaf, mid, c % 2 ? 1 : 2, c % 2 ? 1 : 3, "页" + std::to_string(c), 1});
                if (c == 1)
                    spec.nodes.push_back({++id, leaf, 2, 3, "附件", 1});
            }
        }
    }
    spec.bIndex = false;
    // Without an index, and with one that orders siblings by their type.
    for (const char* index : {"", "CREATE INDEX byType ON treenode(ParentID, TreeNodeTypeID);"}) {
        SCOPED_TRACE(index);
        const std::filesystem::path file =
            tmp / (std::string(index).empty() ? "deep.zkv4" : "typed.zkv4");
        WriteVolume(file, spec);
        ExecOnVolume(file, index);

        Viewer byHand;
        byHand.Open(file);
        // Depth first, each node opened as a user would, reading as it goes.
        const TProjectTreeModel& model = byHand.Model();
        std::vector<QModelIndex> stack;
        for (int i = model.rowCount() - 1; i >= 0; --i)
            stack.push_back(model.index(i, 0));
        while (!stack.empty()) {
            const QModelIndex node = stack.back();
            stack.pop_back();
            if (byHand.ChildCount(node) > 0)
                byHand.SetExpanded(node, true);
            for (int i = byHand.ChildCount(node) - 1; i >= 0; --i)
                stack.push_back(model.index(i, 0, node));
        }

        Viewer byMenu;
        byMenu.Open(file);
        byMenu.SetExpanded(byMenu.Node({"卷2"}), true);
        byMenu.SetExpanded(byMenu.Node({"卷2", "册1"}), true);
        byMenu.form->menu_expand_allClick();
        EXPECT_EQ(TreeSnapshot(*byMenu.form), TreeSnapshot(*byHand.form));
    }
}

TEST_F(Tree, ExpandAllEndsOnCyclicParentLinks)
{
    VolumeSpec spec = SampleVolume();
    spec.nodes = {
        {7, 0, 1, 1, "甲", 0},      {3, 7, 1, 1, "乙", 0},
        {7, 3, 1, 1, "甲again", 0}, // same id as its grandparent
        {0, 0, 1, 1, "零", 0},      // its own parent
        {5, 7, 2, 3, "表", 1},
    };
    const std::filesystem::path file = tmp / "cycle.zkv4";
    WriteVolume(file, spec);
    Viewer v;
    v.Open(file);
    v.form->menu_expand_allClick();

    const QModelIndex again = v.Node({"甲", "乙", "甲again"});
    ASSERT_TRUE(again.isValid());
    EXPECT_FALSE(v.IsExpanded(again));
    const QModelIndex zero = v.Node({"零"});
    EXPECT_TRUE(v.IsExpanded(zero));
    const QModelIndex zeroAgain = v.Node({"零", "零"});
    ASSERT_TRUE(zeroAgain.isValid());
    EXPECT_FALSE(v.IsExpanded(zeroAgain));
    EXPECT_LT(AllNodes(*v.Tree()).size(), 100u);

    // A user can still open the loop one level at a time.
    v.SetExpanded(again, true);
    EXPECT_TRUE(v.Node({"甲", "乙", "甲again", "乙"}).isValid());
}

// Each level repeats the id of the next one twice, so that the tree doubles
// at every level: the command must stop where the print dialog's load stops.
TEST_F(Tree, ExpandAllStopsOnIdsRepeatedWithoutEnd)
{
    VolumeSpec spec = SampleVolume();
    spec.nodes.clear();
    for (std::int32_t level = 1; level <= 40; ++level)
        for (int copy = 0; copy < 2; ++copy)
            spec.nodes.push_back({level, level - 1, 1, 1, "层" + std::to_string(level), 0});
    const std::filesystem::path file = tmp / "doubling.zkv4";
    WriteVolume(file, spec);
    Viewer v;
    v.Open(file);
    v.SetExpanded(v.Node({"层1"}), true);
    const std::string before = TreeSnapshot(*v.form);
    EscapedFailures escaped;
    SeenBox seen;
    auto box = CatchMessageBox(seen);
    Named<QAction>(*v.form, "menu_expand_all")->trigger();
    ASSERT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.message, QStringLiteral("the tree repeats node ids too often to be walked"));
    EXPECT_EQ(escaped.nEscaped, 0);
    // Nothing changed, and the window goes on.
    EXPECT_EQ(TreeSnapshot(*v.form), before);
    v.SetExpanded(v.Node({"层1", "层2"}), true);
    EXPECT_TRUE(v.Node({"层1", "层2", "层3", "层4"}).isValid());
}

// The view lays out open nodes a level a call: a chain of open nodes as deep
// as this one used to exhaust the stack. Expand-all opens its upper part;
// a find hit below what the tree can show says so instead of opening the way.
TEST_F(Tree, ChainTooDeepToLayOutOpensOnlyItsUpperPart)
{
    constexpr int Depth = 40'000;
    VolumeSpec spec = SampleVolume();
    spec.nodes.clear();
    for (int level = 1; level <= Depth; ++level)
        spec.nodes.push_back({level, level - 1, 1, 1, "第" + std::to_string(level) + "层", 0});
    spec.bIndex = false;
    const std::filesystem::path file = tmp / "chain.zkv4";
    WriteVolume(file, spec);
    Viewer v;
    v.Open(file);
    v.form->menu_expand_allClick();
    v.Tree()->viewport()->repaint();

    // Down the chain: open above the bound, closed from it on.
    const TProjectTreeModel& model = v.Model();
    QModelIndex node = model.index(0, 0);
    for (int depth = 0; depth < TProjectTree::MaxOpenDepth; ++depth) {
        ASSERT_TRUE(v.IsExpanded(node)) << depth;
        node = model.index(0, 0, node);
    }
    EXPECT_FALSE(v.IsExpanded(node));
    EXPECT_EQ(ImagePosition(node), 0);

    // The deepest node the tree shows is found; one below it is not shown.
    const int deepestShown = TProjectTree::MaxOpenDepth + 1;
    const QString shown = QStringLiteral("第%1层").arg(deepestShown);
    ASSERT_TRUE(v.form->FindInTree(shown, true));
    EXPECT_EQ(v.Tree()->currentIndex().data().toString(), shown);
    EXPECT_FALSE(v.form->FindInTree(QStringLiteral("第%1层").arg(Depth), true));
    EXPECT_EQ(
        Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
        QStringLiteral("找到的节点在第 %1 层，树只显示到第 %2 层").arg(Depth).arg(deepestShown));
    EXPECT_EQ(v.Tree()->currentIndex().data().toString(), shown);
}

TEST_F(Tree, FailedFirstExpansionLeavesTheNodeAsItWas)
{
    Viewer v;
    v.Open(sample);
    const QModelIndex building = v.Node({"一号楼"});
    const std::string before = TreeSnapshot(*v.form);
    // Another program takes the tree away under the open volume.
    ExecOnVolume(sample, "ALTER TABLE treenode RENAME TO treenode_away");

    SeenBox seen;
    auto box = CatchMessageBox(seen);
    RunAsEvent(*v.form, [&] { v.SetExpanded(building, true); });
    static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 5000));
    ASSERT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.message, QStringLiteral("Error executing SQL"));
    EXPECT_TRUE(seen.informative.contains(QStringLiteral("treenode")))
        << seen.informative.toStdString();
    // Nothing half-read, still closed: it can be tried again.
    EXPECT_EQ(TreeSnapshot(*v.form), before);
    EXPECT_FALSE(NodeData(building)->bExpandedOnce);
    EXPECT_FALSE(v.IsExpanded(building));

    ExecOnVolume(sample, "ALTER TABLE treenode_away RENAME TO treenode");
    v.SetExpanded(building, true);
    ASSERT_EQ(v.ChildCount(building), 2);
    EXPECT_EQ(v.ChildCount(v.Node({"一号楼", "基础"})), 2);
    EXPECT_TRUE(NodeData(building)->bExpandedOnce);
}

TEST_F(Tree, WholeTreeReadsGiveWhatPerParentReadsGive)
{
    for (const bool bIndex : {false, true}) {
        VolumeSpec spec = SampleVolume();
        spec.bIndex = bIndex;
        // Children listed out of id order, and a parent that is not a node.
        spec.nodes.push_back({40, 3, 2, 3, "后加", 1});
        spec.nodes.push_back({30, 3, 2, 3, "先加", 1});
        spec.nodes.push_back({50, 99, 2, 3, "孤儿", 1});
        const std::filesystem::path file = tmp / (bIndex ? "order-index.zkv4" : "order.zkv4");
        WriteVolume(file, spec);
        Viewer v;
        v.Open(file);
        const TDataBase& db = *v.dataModule.pDataBase;
        const auto perParent = [&db](std::int32_t parent) {
            const auto table = db.GetTreeNodes(1, parent);
            return ReadTreeNodeRows(*table);
        };
        TProjectTreeReader reader(db);
        const auto whole = [&reader](std::int32_t parent) {
            return RowsOf(reader.WholeTree().Children(parent));
        };
        const std::vector<std::int32_t> parents = {0, 1, 2, 3, 4, 5, 11, 99, 1000};
        // Named parents in any order, repeated too.
        const std::vector<std::int32_t> namedIds = {99, 3, 0, 1000, 3, 1, 2};
        const TTreeNodeRows named = TTreeNodeRows::LoadChildren(db, 1, namedIds);
        const auto text = [](const auto& rows) {
            std::string out;
            for (const TTreeNodeRow& r : rows)
                out += std::to_string(r.ID) + "/" + std::to_string(r.ParentID) + "/" +
                       std::to_string(r.TreeNodeTypeID) + "/" + std::to_string(r.ImageID) + "/" +
                       r.NodeName + "/" + std::to_string(r.ObjectID) + " ";
            return out;
        };
        for (const std::int32_t parent : parents) {
            const std::string expected = text(perParent(parent));
            EXPECT_EQ(text(whole(parent)), expected) << parent << " index " << bIndex;
            if (std::find(namedIds.begin(), namedIds.end(), parent) != namedIds.end()) {
                EXPECT_EQ(text(RowsOf(named.Children(parent))), expected)
                    << parent << " index " << bIndex;
            }
        }
    }
}
