// A failing command of the main window, given as a user gives it: the error
// box comes from the command's own handler, and once the cause is gone the
// same command works in the same window.
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeNodeData.h"

#include <QAction>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

namespace {

// Puts every command in a table through the same cycle: a cause of failure is brought about, the
// command is given and its error box checked, then the cause is taken away and the same command
// must work. The causes are a table renamed in the volume on disk, a changed environment variable,
// or a call name the recording control is told to fail on. Each case has its own Viewer, but the
// volume files are shared by all of them, so a case has to put the file back before the next one
// opens it.
class CommandFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(sample, SampleVolume());
        // The temporary folder starts without this subfolder, so it is made before a volume is
        // written into it.
        std::filesystem::create_directory(other.parent_path());
        WriteVolume(other, SampleVolume());
    }

    // Declared before the two paths, because members are initialised in order of declaration and
    // both paths are built from it.
    TempFolder tmp;
    std::filesystem::path sample = tmp / "sample.zkv4";
    // Alone in its folder: the open dialog has nothing else to offer.
    std::filesystem::path other = tmp / "alone" / "other.zkv4";
};

// Sends real mouse events to the tree's viewport, so the command comes in through the view's own
// event handling. An ASSERT here ends only this helper, not the test that called it.
void DoubleClickNode(Viewer& v, const QStringList& labels)
{
    const QModelIndex node = v.Node(labels);
    ASSERT_TRUE(node.isValid());
    // visualRect gives viewport coordinates, so the node has to be scrolled into view first or the
    // click could land outside the viewport.
    v.Tree()->scrollTo(node);
    const QPoint at = v.Tree()->visualRect(node).center();
    // Press and release, then the second press as the double-click it is.
    QWidget* viewport = v.Tree()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// The key acts on the node the tree has selected, so the selection is set anew each time the
// command is given.
void PressOn(Viewer& v, const QStringList& labels, Qt::Key key)
{
    v.Tree()->SelectNode(v.Node(labels));
    QTest::keyClick(v.Tree(), key);
}

// Looks for the whole recorded string, arguments included, in all calls since the Viewer was made.
bool Has(const Viewer& v, const std::string& call)
{
    return std::find(v.recorder->calls.begin(), v.recorder->calls.end(), call) !=
           v.recorder->calls.end();
}

} // namespace

TEST_F(CommandFailure, EachCommandShowsTheBoxAndWorksOnceTheCauseIsGone)
{
    const QString sqlFailed = QStringLiteral("Error executing SQL");
    const QString refused = QString::fromUtf8(RecordingSheetControl::FailText);
    // Outlives the single lambdas: one case sets it in its fail step and resets it in its mend
    // step, with the command run in between. Leaving the test early still destroys it.
    std::optional<ScopedEnv> otherKey;
    // Renaming keeps the rows, so treeBack can restore the table as it was. The viewer already has
    // the volume open when this runs, so only its later tree reads fail.
    const auto treeAway = [this](Viewer&) {
        ExecOnVolume(sample, "ALTER TABLE treenode RENAME TO treenode_away");
    };
    const auto treeBack = [this](Viewer&) {
        ExecOnVolume(sample, "ALTER TABLE treenode_away RENAME TO treenode");
    };
    const auto objectsAway = [this](Viewer&) {
        ExecOnVolume(sample, "ALTER TABLE Object RENAME TO Object_away");
    };
    const auto objectsBack = [this](Viewer&) {
        ExecOnVolume(sample, "ALTER TABLE Object_away RENAME TO Object");
    };
    // Takes the bare call name, without arguments. The lambda keeps only the pointer, which is
    // enough for the string literals passed here.
    const auto controlRefuses = [](const char* call) {
        return [call](Viewer& v) { v.recorder->failOn = call; };
    };
    const auto controlMended = [](Viewer& v) { v.recorder->failOn.clear(); };

    struct Case
    {
        const char* command;
        std::function<void(Viewer&)> fail; // brings the cause about
        std::function<void(Viewer&)> give; // the command, as a user gives it
        QString text;
        std::function<void(Viewer&)> mend;  // takes the cause away
        std::function<void(Viewer&)> check; // the command has done its work
    };
    const Case cases[] = {
        {"open a volume under another key",
         [&](Viewer&) { otherKey.emplace("ZKVIEWER_VOLUME_KEY", "another-key-0001"); },
         [&](Viewer& v) {
             // The answer has to be ready before the trigger brings the dialog up, and it is set
             // up afresh for the second turn. Under another key the failure is expected as an SQL
             // error.
             const auto answer = AnswerFileDialog(other);
             Named<QAction>(*v.form, "menu_open")->trigger();
         },
         sqlFailed, [&](Viewer&) { otherKey.reset(); },
         [](Viewer& v) {
             // The loop opened sample.zkv4 first, so this name shows that the second volume took
             // its place.
             EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                       QStringLiteral("当前打开组卷：other.zkv4"));
         }},
        {"close the volume", controlRefuses("DeleteSheet"),
         [](Viewer& v) { Named<QAction>(*v.form, "menu_cose")->trigger(); }, refused, controlMended,
         [](Viewer& v) {
             EXPECT_EQ(v.dataModule.pDataBase, nullptr);
             EXPECT_EQ(v.Tree()->model()->rowCount(), 0);
         }},
        {"close the window", controlRefuses("DeleteSheet"),
         [](Viewer& v) {
             // The failed first close hides the window too, so each turn shows it again and starts
             // from a visible one.
             v.form->show();
             v.form->close();
         },
         refused, controlMended,
         [](Viewer& v) {
             // The failed close closed the window all the same; this one lets the volume go.
             EXPECT_FALSE(v.form->isVisible());
             EXPECT_EQ(v.dataModule.pDataBase, nullptr);
         }},
        {"expand all", treeAway,
         [](Viewer& v) { Named<QAction>(*v.form, "menu_expand_all")->trigger(); }, sqlFailed,
         treeBack,
         [](Viewer& v) {
             EXPECT_TRUE(v.Node({"一号楼", "基础", "开工报告"}).isValid());
         }},
        {"expand the selected node", treeAway,
         [](Viewer& v) {
             v.Tree()->SelectNode(v.Node({"竣工资料"}));
             Named<QAction>(*v.form, "menu_expand")->trigger();
         },
         sqlFailed, treeBack,
         [](Viewer& v) {
             EXPECT_TRUE(v.IsExpanded(v.Node({"竣工资料"})));
             EXPECT_TRUE(v.Node({"竣工资料", "封面"}).isValid());
         }},
        {"open a node from the keyboard", treeAway,
         [](Viewer& v) { PressOn(v, {"一号楼"}, Qt::Key_Plus); }, sqlFailed, treeBack,
         [](Viewer& v) {
             EXPECT_TRUE(v.IsExpanded(v.Node({"一号楼"})));
             // Opening a folder reads the next level ahead, so this node two levels down is there
             // although only 一号楼 was opened.
             EXPECT_TRUE(v.Node({"一号楼", "基础", "开工报告"}).isValid());
         }},
        {"double-click a table", objectsAway, [](Viewer& v) { DoubleClickNode(v, {"两页表"}); },
         sqlFailed, objectsBack, [](Viewer& v) { EXPECT_EQ(v.recorder->nSheets, 2); }},
        {"Enter on a table", objectsAway, [](Viewer& v) { PressOn(v, {"两页表"}, Qt::Key_Return); },
         sqlFailed, objectsBack, [](Viewer& v) { EXPECT_EQ(v.recorder->nSheets, 2); }},
        {"row labels", controlRefuses("ShowSideLabel"),
         [](Viewer& v) { Named<QAction>(*v.form, "menu_row")->trigger(); }, refused, controlMended,
         [](Viewer& v) {
             // A trigger flips the mark, so a checked mark after the second trigger means the
             // failed first one left it unchecked.
             EXPECT_TRUE(Named<QAction>(*v.form, "menu_row")->isChecked());
             // Sheets count from 0, so index 2 is the last of the three: the command reached every
             // sheet.
             EXPECT_TRUE(Has(v, "ShowSideLabel(1,2)"));
         }},
        {"column labels", controlRefuses("ShowTopLabel"),
         [](Viewer& v) { Named<QAction>(*v.form, "menu_col")->trigger(); }, refused, controlMended,
         [](Viewer& v) {
             EXPECT_TRUE(Named<QAction>(*v.form, "menu_col")->isChecked());
             EXPECT_TRUE(Has(v, "ShowTopLabel(1,2)"));
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Viewer v;
        v.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
        v.Open(sample);
        // With three sheets loaded, the count of 2 expected after opening 两页表 cannot be left over
        // from here.
        v.DoubleClick({"三页表"});
        EscapedFailures escaped;

        c.fail(v);
        SeenBox seen;
        // Set up before the command, since a modal box would otherwise hold up give with nobody to
        // answer it.
        auto box = CatchMessageBox(seen);
        c.give(v);
        // Without an answered box the fields of seen were never filled, so the comparisons below
        // would mean nothing.
        ASSERT_TRUE(box->bAnswered);
        EXPECT_EQ(seen.title, QStringLiteral("组卷浏览器"));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.message, c.text);

        c.mend(v);
        SeenBox none;
        box = CatchMessageBox(none);
        c.give(v);
        // Gives a box that was only queued the chance to appear before the test concludes that
        // none came.
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->bAnswered) << none.text.toStdString();
        c.check(v);
        // The box alone does not tell who raised it; a count of 0 says no failure got past the
        // command's own handler.
        EXPECT_EQ(escaped.nEscaped, 0);
    }
}
