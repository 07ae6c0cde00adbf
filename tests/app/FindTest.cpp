// Find in the main window: node names over the whole tree (opening the way to
// a hit no one has opened yet), and text in the cells of the table in view.
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeNodeData.h"
#include "app/windows/FindBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

namespace {

// 甲卷 ─ 基础工程 ─ 钢筋记录, 混凝土记录; 甲卷 ─ 主体记录; 乙卷 ─ 记录汇总,
// Report A; 封面. Four names hold "记录", in depth-first order as listed.
VolumeSpec FindVolume()
{
    VolumeSpec v;
    v.images = {{1, PngBytes(Qt::red)}, {2, PngBytes(Qt::green)}, {3, PngBytes(Qt::blue)}};
    v.nodes = {
        {1, 0, 1, 1, "甲卷", 0},       {2, 1, 1, 1, "基础工程", 0}, {3, 2, 2, 3, "钢筋记录", 0},
        {4, 2, 2, 3, "混凝土记录", 0}, {5, 1, 2, 3, "主体记录", 0}, {6, 0, 1, 1, "乙卷", 0},
        {7, 6, 2, 3, "记录汇总", 0},   {8, 6, 2, 3, "Report A", 0}, {9, 0, 2, 3, "封面", 0},
    };
    v.bIndex = false;
    return v;
}

class Find : public ::testing::Test
{
protected:
    void SetUp() override { WriteVolume(file, FindVolume()); }

    // A shown, active window, so that its keys reach it.
    static void Show(Viewer& v)
    {
        v.form->show();
        v.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.form.get()));
    }

    static QString Current(const Viewer& v) { return v.Tree()->currentIndex().data().toString(); }

    TempFolder tmp;
    std::filesystem::path file = tmp / "find.zkv4";
};

} // namespace

TEST_F(Find, HitInAFolderNotYetReadOpensTheWayAndSelectsIt)
{
    // With an index the open reads level by level and the find reads the
    // whole tree in one query; without one, each level's read would pass over
    // the whole tree, so the open read all of it once and the find reads nothing.
    for (const bool bIndex : {true, false}) {
        SCOPED_TRACE(bIndex ? "index" : "no index");
        std::filesystem::path volume = file; // SetUp's, without an index
        if (bIndex) {
            VolumeSpec spec = FindVolume();
            spec.bIndex = true;
            volume = tmp / "indexed.zkv4";
            WriteVolume(volume, spec);
        }
        Viewer v;
        v.Open(volume);
        ASSERT_EQ(v.ChildCount(v.Node({"甲卷", "基础工程"})), 0);
        QueryCounter count(*v.form);
        ASSERT_TRUE(v.form->FindInTree(QStringLiteral("混凝土"), true));
        EXPECT_EQ(count.treeQueries, bIndex ? 1 : 0);
        EXPECT_EQ(Current(v), QStringLiteral("混凝土记录"));
    }

    Viewer v;
    v.Open(file);
    // 基础工程 came with the top level; what lies under it is not read yet.
    ASSERT_EQ(v.ChildCount(v.Node({"甲卷", "基础工程"})), 0);
    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("混凝土"), true));
    const QModelIndex hit = v.Node({"甲卷", "基础工程", "混凝土记录"});
    ASSERT_TRUE(hit.isValid());
    EXPECT_EQ(v.Tree()->currentIndex(), hit);
    EXPECT_TRUE(v.Tree()->selectionModel()->isSelected(hit));
    EXPECT_TRUE(v.IsExpanded(v.Node({"甲卷"})));
    EXPECT_TRUE(v.IsExpanded(v.Node({"甲卷", "基础工程"})));
    // The way was opened as a user opens it: the open folder picture, and the
    // next level read ahead.
    EXPECT_EQ(ImagePosition(v.Node({"甲卷"})), 1);
    EXPECT_TRUE(NodeData(v.Node({"甲卷"}))->bExpandedOnce);

    // The next search reads nothing.
    QueryCounter count(*v.form);
    EXPECT_TRUE(v.form->FindInTree(QStringLiteral("汇总"), true));
    EXPECT_EQ(Current(v), QStringLiteral("记录汇总"));
    EXPECT_EQ(count.allQueries, 0);
}

TEST_F(Find, NextWrapsPreviousGoesBackAndAMissSaysSo)
{
    Viewer v;
    Show(v);
    v.Open(file);
    v.Tree()->SelectNode(v.Node({"甲卷"}));
    v.Tree()->setFocus();

    // Ctrl+F in the tree: the bar searches the tree.
    QTest::keyClick(v.Tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_FALSE(Named<QToolBar>(*v.form, "tbar_find")->isHidden());
    EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_target->text(),
              QStringLiteral("在组卷树中查找："));
    QLineEdit* edit = Named<TFindBar>(*v.form, "find_bar")->edit_text;
    EXPECT_EQ(QApplication::focusWidget(), edit);
    edit->insert(QStringLiteral("记录"));

    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* node;
        const char* result;
    };
    const Step steps[] = {
        {Qt::Key_Return, {}, "钢筋记录", ""},
        {Qt::Key_F3, {}, "混凝土记录", ""},
        {Qt::Key_F3, {}, "主体记录", ""},
        {Qt::Key_Return, {}, "记录汇总", ""},
        {Qt::Key_F3, {}, "钢筋记录", "已查到末尾，从头继续"},
        {Qt::Key_F3, Qt::ShiftModifier, "记录汇总", "已查到开头，从末尾继续"},
        {Qt::Key_Return, Qt::ShiftModifier, "主体记录", ""},
        {Qt::Key_F3, Qt::ShiftModifier, "混凝土记录", ""},
    };
    for (const Step& s : steps) {
        QTest::keyClick(edit, s.key, s.modifiers);
        EXPECT_EQ(Current(v), QString::fromUtf8(s.node)) << s.node;
        EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
                  QString::fromUtf8(s.result))
            << s.node;
    }

    // Case does not matter.
    edit->setText(QStringLiteral("report"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Current(v), QStringLiteral("Report A"));

    // Nothing has it: it says so, and the selection stays.
    edit->setText(QStringLiteral("竣工"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
              QStringLiteral("找不到“竣工”"));
    EXPECT_EQ(Current(v), QStringLiteral("Report A"));

    // Esc closes the bar and gives the tree its focus back.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(Named<QToolBar>(*v.form, "tbar_find")->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), v.Tree());

    // F3 searches again and brings the bar back to say what came of it.
    QTest::keyClick(v.Tree(), Qt::Key_F3);
    EXPECT_FALSE(Named<QToolBar>(*v.form, "tbar_find")->isHidden());
    EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
              QStringLiteral("找不到“竣工”"));
}

TEST_F(Find, NodeAddedSinceTheTreeWasReadIsFound)
{
    Viewer v;
    v.Open(file);
    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("封面"), true));
    // Another program adds a node under a folder the view has not read yet.
    ExecOnVolume(file, "INSERT INTO treenode VALUES(10, 2, 2, 3, '新增记录', 0, 1)");
    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("新增"), true));
    EXPECT_EQ(v.Tree()->currentIndex(), v.Node({"甲卷", "基础工程", "新增记录"}));
}

TEST_F(Find, TableFindGoesAcrossTheSheetsOfTheTableInView)
{
    const std::filesystem::path sample = tmp / "sample.zkv4";
    WriteVolume(sample, SampleVolume());
    Viewer v(Control::Real);
    Show(v);
    v.Open(sample);
    // No table shown yet.
    EXPECT_FALSE(v.form->FindInTable(QStringLiteral("42"), true));
    EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
              QStringLiteral("没有显示表格"));

    v.DoubleClick({"三页表"});
    ASSERT_EQ(QApplication::focusWidget(), v.Tree());
    // Ctrl+F in the table: the bar searches the table.
    v.realCell->setFocus();
    QTest::keyClick(v.realCell, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_target->text(),
              QStringLiteral("在表格中查找："));
    QLineEdit* edit = Named<TFindBar>(*v.form, "find_bar")->edit_text;
    edit->setText(QStringLiteral("42"));

    // Each of the three sheets has 42 at B2; the cursor starts at A1 of the first.
    struct Step
    {
        bool forward;
        int sheet;
        const char* result;
    };
    const Step steps[] = {
        {true, 0, ""},
        {true, 1, ""},
        {true, 2, ""},
        {true, 0, "已查到末尾，从头继续"},
        {false, 2, "已查到开头，从末尾继续"},
        {false, 1, ""},
    };
    for (const Step& s : steps) {
        QTest::keyClick(edit, Qt::Key_Return, s.forward ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(v.realCell->GetCurSheet(), s.sheet) << s.sheet;
        EXPECT_EQ(v.realCell->cursorCell(), QPoint(1, 1)) << s.sheet;
        EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
                  QString::fromUtf8(s.result))
            << s.sheet;
    }
    // Sheet names are not cells.
    edit->setText(QStringLiteral("附表x"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Named<TFindBar>(*v.form, "find_bar")->lbl_result->text(),
              QStringLiteral("找不到“附表x”"));
    EXPECT_EQ(v.realCell->GetCurSheet(), 1);

    // Esc gives the table its focus back.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), v.realCell);
}

TEST_F(Find, ParentLinksThatLoopEndTheSearch)
{
    VolumeSpec spec = FindVolume();
    spec.nodes = {
        {7, 0, 1, 1, "甲", 0},
        {3, 7, 1, 1, "乙", 0},
        {7, 3, 1, 1, "甲again", 0}, // same id as its grandparent
        {0, 0, 1, 1, "零", 0},      // its own parent
    };
    const std::filesystem::path loop = tmp / "loop.zkv4";
    WriteVolume(loop, spec);
    Viewer v;
    v.Open(loop);
    EXPECT_FALSE(v.form->FindInTree(QStringLiteral("丙"), true));
    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("again"), true));
    EXPECT_EQ(v.Tree()->currentIndex(), v.Node({"甲", "乙", "甲again"}));
}

// A hit that is a table other than the one in view is only selected; the
// status bar says how to show it, Enter in the tree shows it, and the hint
// goes when another node becomes the current one.
TEST_F(Find, HitOnAnotherTableSaysEnterShowsIt)
{
    const auto sample = tmp / "sample.zkv4";
    WriteVolume(sample, SampleVolume());
    Viewer v;
    Show(v);
    v.Open(sample);
    v.DoubleClick({"两页表"});
    QLabel* panel = Named<QLabel>(*v.form, "spanel_msg");
    ASSERT_EQ(panel->text(), QStringLiteral("当前表格：两页表"));

    // The table in view, and a folder: nothing to say.
    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("两页"), true));
    EXPECT_EQ(panel->text(), QStringLiteral("当前表格：两页表"));
    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("竣工"), true));
    EXPECT_EQ(panel->text(), QStringLiteral("当前表格：两页表"));

    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("三页"), true));
    EXPECT_EQ(Current(v), QStringLiteral("三页表"));
    EXPECT_EQ(panel->text(), QStringLiteral("按 Enter 显示该表格"));
    v.Tree()->setFocus();
    QTest::keyClick(v.Tree(), Qt::Key_Return);
    EXPECT_EQ(v.form->windowTitle(), QStringLiteral("组卷浏览器 – sample.zkv4 – 三页表"));
    EXPECT_EQ(panel->text(), QStringLiteral("当前表格：三页表"));

    ASSERT_TRUE(v.form->FindInTree(QStringLiteral("两页"), true));
    EXPECT_EQ(panel->text(), QStringLiteral("按 Enter 显示该表格"));
    QTest::keyClick(v.Tree(), Qt::Key_Up);
    EXPECT_EQ(panel->text(), QStringLiteral("当前表格：三页表"));
}
