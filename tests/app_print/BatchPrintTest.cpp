// Batch printing with the recording control: which nodes print and in what
// order, the calls per table, where events get through, Esc, and failures.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "ViewerHarness.h"
#include "app/tree/PrintTree.h"
#include "app/windows/WrappedLabel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// Tree order across folders, nodes without an object or a document:
//   甲楼                       乙楼
//     甲一 (table)               无对象 (no object)
//       甲一附 (table)             乙一 (table)
//     甲二 (table)               无文档 (object with no row)
//   三页 (3-sheet form)          空文档 (empty data)
//   负号 (object -1)             乙二 (table)
VolumeSpec BatchVolume()
{
    // Each row starts with the node's own number and its parent's, 0 for the top level, and ends
    // with its object's number. The row {4, 3, 2, 3, "甲一附", 2} therefore hangs below node 3, 甲一,
    // and takes its table from object 2. Object numbers 0 and -1 stand for nodes without a table,
    // and 99 is deliberately absent from the object list further down.
    VolumeSpec v;
    v.nodes = {
        {1, 0, 1, 1, "甲楼", 0},   {2, 0, 1, 1, "乙楼", 0},    {3, 1, 2, 3, "甲一", 1},
        {4, 3, 2, 3, "甲一附", 2}, {5, 1, 2, 3, "甲二", 3},    {6, 2, 1, 1, "无对象", 0},
        {7, 6, 2, 3, "乙一", 4},   {8, 2, 2, 3, "无文档", 99}, {9, 2, 2, 3, "空文档", 5},
        {10, 2, 2, 3, "乙二", 6},  {11, 0, 2, 3, "三页", 7},   {12, 0, 2, 3, "负号", -1},
    };
    // A single sheet of one row and one column with "x" in its cell. The sheet carries the node's
    // name, so the names the recorder collects on reading tell which node's table reached the
    // control.
    const auto table = [](const char* name) {
        return FormDocument({{QString::fromUtf8(name), 1, 1, {{0, 0, QStringLiteral("x"), 0}}}});
    };
    // Keyed by the last number of the node rows. Object 5 exists with empty data while 99 has no
    // entry, which gives the tests two separate ways for a node to end up without a document.
    v.objects = {
        {1, table("甲一")},
        {2, table("甲一附")},
        {3, table("甲二")},
        {4, table("乙一")},
        {5, QByteArray()},
        {6, table("乙二")},
        {7, FormDocument(ThreeSheetForm(QStringLiteral("三页")))},
    };
    return v;
}

// Gives each test a freshly written volume, a viewer that has it open and a print dialog on its
// tree. Tests tick nodes, press a button and compare what the recorder noted. Those that need
// other settings, or a dialog that has not been closed yet, replace the dialog with a new one.
class BatchPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the viewer opens the file just written, and the dialog shows the tree
        // of the volume that is then open.
        WriteVolume(volume, BatchVolume());
        v.Open(volume);
        dialog = v.Dialog();
    }

    // Takes node names from the top level down, joined by slashes. It presses the box as a user
    // would, so it toggles, and the marks above and below follow: pressing 甲楼 ticks its three
    // tables, and pressing 甲楼/甲二 also marks 甲楼.
    void Check(const QString& path)
    {
        PressStateIcon(*dialog, DialogNode(*dialog, path.split('/')));
    }
    // Names of the tables loaded into the control, in reading order. They pile up over several
    // batches, so a test that wants one batch alone has to clear readNames first.
    QStringList Read() const
    {
        return QStringList(v.recorder->readNames.begin(), v.recorder->readNames.end());
    }

    // The declaration order is needed: the volume path is built from the folder, and destruction
    // runs backwards, so the dialog goes before the viewer and the viewer before the folder with
    // its file.
    TempFolder tmp;
    std::filesystem::path volume = tmp / "batch.zkv4";
    PrintViewer v;
    std::unique_ptr<TFormPrintProject> dialog;
};

// What loading a one-sheet table makes the control do, with both labels off.
std::vector<std::string> LoadOneSheet()
{
    // The sheet count is asked for once before the top labels and again before the side labels. In
    // the label calls the first number is the on/off state and the second the sheet.
    return Concat(
        {{"ReadFromBuffer(1 sheets)"},
         EditingOff,
         {"GetTotalSheets()", "ShowTopLabel(0,0)", "GetTotalSheets()", "ShowSideLabel(0,0)"}});
}

} // namespace

TEST_F(BatchPrint, ThreeSheetTableNormally)
{
    // Column labels go on while row labels stay off, so the expected calls carry 1 for the top and
    // 0 for the side. Mixing up the two settings would show. The dialog is made anew after the
    // change.
    v.form->ShowColumnLabels(true);
    dialog = v.Dialog();
    Check(QStringLiteral("三页"));
    // The recorder has been noting calls since the viewer was opened. The mark is the list's
    // length now, and Since(mark) yields just what the batch adds.
    const std::size_t mark = v.recorder->calls.size();
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    // The three sheet counts belong to three loops: top labels, side labels and printing. The
    // second number in PrintSheet is the sheet, so 0, 1, 2 shows that the sheets print in order
    // and once each.
    EXPECT_EQ(v.recorder->Since(mark),
              Concat({{"ReadFromBuffer(3 sheets)"},
                      EditingOff,
                      {"GetTotalSheets()", "ShowTopLabel(1,0)", "ShowTopLabel(1,1)",
                       "ShowTopLabel(1,2)", "GetTotalSheets()", "ShowSideLabel(0,0)",
                       "ShowSideLabel(0,1)", "ShowSideLabel(0,2)", "GetTotalSheets()",
                       "PrintSheet(0,0)", "PrintSheet(0,1)", "PrintSheet(0,2)"}}));
    // The batch leaves the control's visibility alone.
    EXPECT_FALSE(v.recorder->IsVisible());
}

TEST_F(BatchPrint, ThreeSheetTableInOverlay)
{
    Check(QStringLiteral("三页"));
    const std::size_t mark = v.recorder->calls.size();
    // PrintPara brackets the table, not the sheet: its first argument is 0 once before the first
    // sheet and 1 once after the last. Hiding alternates with printing, while the three restoring
    // passes run together at the end.
    Named<QToolButton>(*dialog, "tbtn_print_format")->click();
    // Each sheet's form text is hidden just before it prints; all of it comes
    // back after the last, the stored-hidden cell included.
    EXPECT_EQ(
        v.recorder->Since(mark),
        Concat({{"ReadFromBuffer(3 sheets)"},
                EditingOff,
                {"GetTotalSheets()", "ShowTopLabel(0,0)", "ShowTopLabel(0,1)", "ShowTopLabel(0,2)",
                 "GetTotalSheets()", "ShowSideLabel(0,0)", "ShowSideLabel(0,1)",
                 "ShowSideLabel(0,2)", "GetTotalSheets()", "PrintPara(0,1,0,0)"},
                HidePass(0, true),
                {"PrintSheet(0,0)"},
                HidePass(1, true),
                {"PrintSheet(0,1)"},
                HidePass(2, true),
                {"PrintSheet(0,2)", "PrintPara(1,1,0,0)"},
                HidePass(0, false),
                HidePass(1, false),
                HidePass(2, false)}));
}

TEST_F(BatchPrint, TreeOrderAndNodesThatPrintNothing)
{
    // Ticks the nodes that cannot print as well, so the batch has to step over 无对象, 无文档, 空文档 and
    // 负号 without stopping.
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    const std::size_t mark = v.recorder->calls.size();
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    // A node's own table before those below it, one top-level folder before
    // the next; no object, no row and empty data print nothing.
    EXPECT_EQ(Read(), (QStringList{"甲一", "甲一附", "甲二", "乙一", "乙二", "三页"}));
    // Counts sheets rather than tables. The rfind call with position 0 is a test for the prefix,
    // so PrintSheet(0,0) and PrintSheet(0,2) both count.
    std::size_t prints = 0;
    for (const std::string& call : v.recorder->Since(mark))
        prints += call.rfind("PrintSheet(0,", 0) == 0 ? 1 : 0;
    // Five tables have one sheet each and 三页 has three, which makes eight.
    EXPECT_EQ(prints, 5u + 3u);
}

TEST_F(BatchPrint, CheckedNodeWithoutObjectStillLetsItsChildrenPrint)
{
    // Ticking 无对象 also ticks 乙一 below it. The batch thus meets a node without an object, then its
    // printable child, then a node whose object has no row, and must carry on past the first to
    // reach the table.
    Check(QStringLiteral("乙楼/无对象"));
    Check(QStringLiteral("乙楼/无文档"));
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    EXPECT_EQ(Read(), QStringList{"乙一"});
}

TEST_F(BatchPrint, NoCheckedNodePrintsNothingAndSaysNothing)
{
    // The dialog has to be on screen for the later check: it is then the active modal widget, and
    // a message box opened by either button would have taken that place.
    dialog->show();
    const std::size_t mark = v.recorder->calls.size();
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    Named<QToolButton>(*dialog, "tbtn_print_format")->click();
    EXPECT_TRUE(v.recorder->Since(mark).empty());
    EXPECT_EQ(QApplication::activeModalWidget(), dialog.get());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(BatchPrint, EventsGetThroughOncePerTableWhereTheModeSays)
{
    Check(QStringLiteral("甲楼/甲二"));
    Check(QStringLiteral("乙楼/乙二"));
    // Every read queues a marker; it shows where the pending events ran.
    v.recorder->onRead = [this](int) {
        // A queued call runs when events are next processed, not inside the read. The position of
        // "<events>" among the recorded calls therefore marks the event pass.
        QMetaObject::invokeMethod(
            dialog.get(), [this] { v.recorder->calls.push_back("<events>"); },
            Qt::QueuedConnection);
    };
    std::size_t mark = v.recorder->calls.size();
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    // In normal mode the pass lies between loading and printing, so a key pressed during the load
    // is handled before the first sheet goes out.
    const std::vector<std::string> normalTable =
        Concat({LoadOneSheet(), {"<events>", "GetTotalSheets()", "PrintSheet(0,0)"}});
    EXPECT_EQ(v.recorder->Since(mark), Concat({normalTable, normalTable}));

    mark = v.recorder->calls.size();
    Named<QToolButton>(*dialog, "tbtn_print_format")->click();
    // In overlay mode the pass comes after the restoring PrintPara and the walk over the cells, so
    // no event is handled while form text is hidden. The table has one cell, hence a single
    // GetCellInput(0,0,0) in each walk.
    const std::vector<std::string> overlayTable =
        Concat({LoadOneSheet(),
                {"GetTotalSheets()", "PrintPara(0,1,0,0)", "GetCols(0)", "GetRows(0)",
                 "GetCellInput(0,0,0)", "PrintSheet(0,0)", "PrintPara(1,1,0,0)", "GetCols(0)",
                 "GetRows(0)", "GetCellInput(0,0,0)", "<events>"}});
    EXPECT_EQ(v.recorder->Since(mark), Concat({overlayTable, overlayTable}));
}

TEST_F(BatchPrint, SecondBatchWithoutEscPrintsEverythingAgain)
{
    // One press on the folder ticks the three tables below it, so two batches must give six reads,
    // the same three names twice.
    Check(QStringLiteral("甲楼"));
    dialog->show();
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    Named<QToolButton>(*dialog, "tbtn_print_format")->click();
    EXPECT_EQ(Read(), (QStringList{"甲一", "甲一附", "甲二", "甲一", "甲一附", "甲二"}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(CheckedNodes(*dialog), "甲楼, 甲楼/甲一, 甲楼/甲一/甲一附, 甲楼/甲二");
}

TEST_F(BatchPrint, EscFinishesTheTableInHandAndClosesWhenTheBatchReturns)
{
    // Both modes are run because they process events at different points: normal before the sheets
    // print, overlay after the table is restored. The outcome of Esc has to be the same.
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        dialog = v.Dialog();
        Named<QToolButton>(*dialog, "tbtn_check_all")->click();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Names from the previous round would make the size check below count wrongly, and the key
        // would not be posted at the second table.
        v.recorder->readNames.clear();
        v.recorder->onRead = [&](int) {
            if (v.recorder->readNames.size() == 2)
                PostEscape(DialogTree(*dialog));
        };
        const std::size_t mark = v.recorder->calls.size();
        (overlay ? Named<QToolButton>(*dialog, "tbtn_print_format")
                 : Named<QToolButton>(*dialog, "tbtn_print"))
            ->click();
        v.recorder->onRead = nullptr;
        EXPECT_EQ(Read(), (QStringList{"甲一", "甲一附"}));
        // The second table printed to its end after the key.
        const std::vector<std::string> calls = v.recorder->Since(mark);
        // 甲一 and 甲一附 have one sheet each, so two calls mean that both printed in full and that
        // nothing was printed twice.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "PrintSheet(0,0)"), 2);
        // The request is still readable after the batch has returned. The dialog closes at that
        // point and not when the key arrives.
        EXPECT_TRUE(dialog->StopRequested());
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(BatchPrint, DialogStaysOpenDuringTheEventPassOfTheBatch)
{
    Check(QStringLiteral("甲楼/甲二"));
    Check(QStringLiteral("乙楼/乙二"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    bool bVisibleAfterEsc = false;
    // The visibility check is queued behind the key, so it looks at the dialog after Esc has been
    // handled but while the batch is still running. Both are sent during the first table alone.
    v.recorder->onRead = [&](int) {
        if (v.recorder->readNames.size() == 1) {
            PostEscape(DialogTree(*dialog));
            QMetaObject::invokeMethod(
                dialog.get(), [&] { bVisibleAfterEsc = dialog->isVisible(); },
                Qt::QueuedConnection);
        }
    };
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    EXPECT_TRUE(bVisibleAfterEsc);
    EXPECT_FALSE(dialog->isVisible());
    // 乙二 was ticked too. Its absence shows that the key took effect even though the dialog was
    // still open at that moment.
    EXPECT_EQ(Read(), QStringList{"甲二"});
}

TEST_F(BatchPrint, OtherCommandsDuringTheEventPassLeaveTheControlAlone)
{
    Check(QStringLiteral("甲楼/甲二"));
    Check(QStringLiteral("乙楼/乙二"));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QModelIndex other = DialogNode(*dialog, {"三页"});
    // The rectangle is in the coordinates of the tree's viewport, which is why the click further
    // down is sent to the viewport and not to the tree itself.
    const QPoint otherIcon =
        TPrintTree::StateIconRect(DialogTree(*dialog)->visualRect(other)).center();
    // Acts on the first table alone. The second read would otherwise queue the whole set of
    // commands again.
    v.recorder->onRead = [&](int) {
        if (v.recorder->readNames.size() != 1)
            return;
        QMetaObject::invokeMethod(
            dialog.get(),
            [&] {
                EXPECT_TRUE(dialog->IsPrinting());
                // click() on a disabled button does nothing, so this loop covers the buttons as
                // the user meets them.
                for (QToolButton* button : {Named<QToolButton>(*dialog, "tbtn_check_all"),
                                            Named<QToolButton>(*dialog, "tbtn_uncheck_all"),
                                            Named<QToolButton>(*dialog, "tbtn_expand_all"),
                                            Named<QToolButton>(*dialog, "tbtn_collapse_all"),
                                            Named<QToolButton>(*dialog, "tbtn_print"),
                                            Named<QToolButton>(*dialog, "tbtn_print_format")}) {
                    EXPECT_FALSE(button->isEnabled());
                    button->click();
                }
                // Calling the handlers directly goes round the disabled buttons. They have to
                // refuse by themselves while a batch runs, since starting another one here would
                // load a different table into the control that is in use.
                dialog->tbtn_printClick();
                dialog->tbtn_print_formatClick();
                dialog->tbtn_check_allClick();
                dialog->tbtn_uncheck_allClick();
                SendClick(DialogTree(*dialog)->viewport(), Qt::LeftButton, otherIcon);
                // Nor do the keys.
                DialogTree(*dialog)->setCurrentIndex(other);
                QTest::keyClick(DialogTree(*dialog), Qt::Key_Space);
                QTest::keyClick(DialogTree(*dialog), Qt::Key_P, Qt::ControlModifier);
            },
            Qt::QueuedConnection);
    };
    const std::size_t mark = v.recorder->calls.size();
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    // Two reads and two printed sheets show that no second batch started inside the first. The
    // marks below show that neither the tick commands nor the click and Space on 三页 changed
    // anything.
    EXPECT_EQ(Read(), (QStringList{"甲二", "乙二"}));
    EXPECT_EQ(std::count(v.recorder->calls.begin() + static_cast<long>(mark),
                         v.recorder->calls.end(), "PrintSheet(0,0)"),
              2);
    EXPECT_EQ(CheckedNodes(*dialog), "甲楼, 甲楼/甲二, 乙楼, 乙楼/乙二");
    // The lock ends with the batch: the printing state is cleared and the buttons work again.
    EXPECT_FALSE(dialog->IsPrinting());
    EXPECT_TRUE(Named<QToolButton>(*dialog, "tbtn_print")->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(BatchPrint, FailureInAnOverlayTableRestoresItAndReachesTheErrorBox)
{
    // 三页 is ticked first, yet 甲二 prints first, because the batch follows the tree and not the
    // order of ticking.
    Check(QStringLiteral("三页"));
    Check(QStringLiteral("甲楼/甲二"));
    dialog->show();
    v.recorder->bFailPrint = true;
    SeenBox seen;
    // The watcher has to be in place before the click, because the message box is modal and the
    // click does not come back until it has been answered.
    const auto box = CatchMessageBox(seen);
    const std::size_t mark = v.recorder->calls.size();
    // The click is run as an event of the dialog, so the failure leaves through event handling,
    // where the error box is expected, rather than through the test's own call.
    RunAsEvent(dialog.get(), [this] { Named<QToolButton>(*dialog, "tbtn_print_format")->click(); });
    const std::vector<std::string> calls = v.recorder->Since(mark);
    // The first table failed on its first sheet: restored, and nothing after it.
    const std::vector<std::string> tail =
        Concat({{"PrintSheet(0,0)", "PrintPara(1,1,0,0)"},
                {"GetCols(0)", "GetRows(0)", "GetCellInput(0,0,0)"}});
    ASSERT_GE(calls.size(), tail.size());
    // Compares the last five calls: the failing print, the restoring PrintPara and the walk over
    // the table's one cell. Any call after the restore would shift the tail and fail the
    // comparison.
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(tail.size()), calls.end()),
              tail);
    // 三页 was still waiting. A failure ends the batch instead of moving on to the next table.
    EXPECT_EQ(Read(), QStringList{"甲二"});
    EXPECT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.text, QStringLiteral("打印机没有响应"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsPrinting());
}

TEST_F(BatchPrint, LoadNodeTableOutcomes)
{
    struct Case
    {
        const char* path;
        TFormPrintProject::TLoadOutcome outcome;
    };
    // Two different causes share one outcome: object 99 has no row, and object 5 has a row with
    // empty data.
    const Case cases[] = {
        {"甲楼/甲一", TFormPrintProject::TLoadOutcome::Loaded},
        {"乙楼/无文档", TFormPrintProject::TLoadOutcome::NoDocument},
        {"乙楼/空文档", TFormPrintProject::TLoadOutcome::NoDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t mark = v.recorder->calls.size();
        QByteArray document;
        // Called without a batch and without ticks, so the recorded calls are those of loading by
        // itself, with no printing around them.
        EXPECT_EQ(dialog->LoadNodeTable(DialogNode(*dialog, QString::fromUtf8(c.path).split('/')),
                                        document),
                  c.outcome);
        if (c.outcome == TFormPrintProject::TLoadOutcome::Loaded) {
            EXPECT_EQ(v.recorder->Since(mark), LoadOneSheet());
            EXPECT_FALSE(document.isEmpty());
        } else {
            // Nothing loaded: the control keeps what it had.
            EXPECT_TRUE(v.recorder->Since(mark).empty());
        }
    }
}

// The batch prints through the window's control; afterwards the window shows
// the table it showed before, whatever the tree selects, and printing the
// current table prints that one. A batch that loaded nothing reloads nothing.
TEST_F(BatchPrint, WindowShowsItsTableAgainAfterTheBatch)
{
    struct Case
    {
        const char* what;
        QStringList checked;
        QStringList readsAfter;
    };
    // The leading 三页 is the name the test puts in by hand for the table on show. The closing one
    // is the window reading its table again after the batch, and it is missing when nothing was
    // ticked.
    const Case cases[] = {
        {"two tables", {"甲楼/甲二", "乙楼/乙二"}, {"三页", "甲二", "乙二", "三页"}},
        {"nothing checked", {}, {"三页"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.Show(QStringLiteral("三页"));
        v.recorder->readNames.clear();
        v.recorder->readNames.push_back(QStringLiteral("三页"));
        // The tree moves on to a folder before the batch.
        v.Tree()->SelectNode(v.Tree()->model()->index(0, 0));
        // Set up before menu_printClick, which does not return until the dialog is closed. The
        // callback returns false for any modal window that is not the print dialog, and its
        // reject() lets the menu command return.
        const auto batch = std::make_unique<ModalWatcher>([&c](QWidget* modal) {
            auto* shown = qobject_cast<TFormPrintProject*>(modal);
            if (!shown)
                return false;
            for (const QString& path : c.checked)
                PressStateIcon(*shown, DialogNode(*shown, path.split('/')));
            Named<QToolButton>(*shown, "tbtn_print")->click();
            shown->reject();
            return true;
        });
        v.form->menu_printClick();
        ASSERT_TRUE(batch->bAnswered);
        EXPECT_EQ(Read(), c.readsAfter);
        const std::size_t mark = v.recorder->calls.size();
        // Sheet 1 is made current so that the expected PrintSheet(1,1) depends on it. The first
        // argument is 1 here, where batches pass 0.
        v.recorder->nCurSheet = 1;
        v.form->menu_print_cellClick();
        EXPECT_EQ(v.recorder->Since(mark),
                  (std::vector<std::string>{"GetCurSheet()", "PrintSheet(1,1)"}));
        EXPECT_EQ(v.recorder->doc.sheets.front().name, QStringLiteral("三页"));
    }
}

// The batch says where it stands before each table, tables without a
// document included, and what it came to; the dialog shows the same.
TEST_F(BatchPrint, ProgressNamesEachTableAndTheOutcome)
{
    // Three tables are ticked and one has no document, so the announcements count to 3 while the
    // outcome says 2.
    Check(QStringLiteral("甲楼/甲二"));
    Check(QStringLiteral("乙楼/无文档"));
    Check(QStringLiteral("乙楼/乙二"));
    for (QToolButton* button : {Named<QToolButton>(*dialog, "tbtn_print"),
                                Named<QToolButton>(*dialog, "tbtn_print_format")}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QStringList said;
        const QMetaObject::Connection listening =
            QObject::connect(dialog.get(), &TFormPrintProject::StatusMessage,
                             [&said](const QString& text) { said << text; });
        button->click();
        // The slot holds a reference to said, which ends with this round, while the dialog lives
        // on into the next one.
        QObject::disconnect(listening);
        EXPECT_EQ(said, (QStringList{"正在打印 1/3：甲二", "正在打印 2/3：无文档",
                                     "正在打印 3/3：乙二", "已打印 2 个表格"}));
        EXPECT_EQ(Named<TWrappedLabel>(*dialog, "lbl_progress")->text(),
                  QStringLiteral("已打印 2 个表格"));
    }
}

// Esc stops the batch after the table in hand; the main window's status bar
// says how many of the checked tables printed.
TEST_F(BatchPrint, StoppedBatchSaysHowManyTablesPrinted)
{
    const auto batch = std::make_unique<ModalWatcher>([this](QWidget* modal) {
        auto* shown = qobject_cast<TFormPrintProject*>(modal);
        if (!shown)
            return false;
        Named<QToolButton>(*shown, "tbtn_check_all")->click();
        v.recorder->onRead = [&](int) {
            // The key arrives with the third table in hand. That table still counts as printed,
            // which gives 3 in the message.
            if (v.recorder->readNames.size() == 3)
                PostEscape(DialogTree(*shown));
        };
        Named<QToolButton>(*shown, "tbtn_print")->click();
        // The callback refers to shown, a local of this function, so it must be gone before the
        // function returns.
        v.recorder->onRead = nullptr;
        return true;
    });
    v.recorder->readNames.clear();
    v.form->menu_printClick();
    ASSERT_TRUE(batch->bAnswered);
    EXPECT_EQ(Read(), (QStringList{"甲一", "甲一附", "甲二"}));
    // The total of 8 counts the ticked nodes that name an object: the six printable tables plus
    // 无文档 and 空文档. Folders, 无对象 with 0 and 负号 with -1 are left out.
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_msg")->text(),
              QStringLiteral("打印已停止：已打印 3 个表格（共 8 个）"));
}

// Space on a node toggles its mark exactly as a click on its box does, with
// the same marks set above and below it.
TEST_F(BatchPrint, SpaceTogglesAsAClickOnTheBox)
{
    // The paths cover a folder, a table with a child, a table below another table, a child of a
    // node without an object, and a table at the top level.
    for (const char* path : {"甲楼", "甲楼/甲一", "甲楼/甲一/甲一附", "乙楼/无对象/乙一", "三页"}) {
        SCOPED_TRACE(path);
        const QStringList labels = QString::fromUtf8(path).split('/');
        // Two dialogs on the same tree, one driven by mouse and one by key, so their marks can be
        // compared directly after each step.
        const auto clicked = v.Dialog();
        const auto keyed = v.Dialog();
        // The first round sets the mark and the second clears it, so both directions are compared.
        for (int round = 0; round < 2; ++round) {
            PressStateIcon(*clicked, DialogNode(*clicked, labels));
            DialogTree(*keyed)->setCurrentIndex(DialogNode(*keyed, labels));
            QTest::keyClick(DialogTree(*keyed), Qt::Key_Space);
            EXPECT_EQ(CheckedNodes(*keyed), CheckedNodes(*clicked)) << "round " << round;
        }
        // Space on a node with children only toggles; it does not open it.
        EXPECT_FALSE(DialogTree(*keyed)->isExpanded(DialogNode(*keyed, labels)));
    }
}

// Nothing needs the mouse: the tree has the focus when the dialog opens,
// arrows and + move and open it, Space ticks, Ctrl+P and Ctrl+Shift+P print
// the ticked tables, Tab reaches every tool button in order and Space presses
// it, Down opens a button's menu.
TEST_F(BatchPrint, KeyboardOnlyTicksAndPrints)
{
    dialog->show();
    // Waits for the window to be active, not merely exposed, because a focus widget exists only in
    // an active window and the keys below go to that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* tree = DialogTree(*dialog);
    ASSERT_EQ(QApplication::focusWidget(), tree);
    // Sends the key to whatever has the focus at that moment, so a wrong focus order makes the
    // later steps fail.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    };
    // 甲一 stays closed, so Down goes from it straight to 甲二 and passes over 甲一附. 乙楼 is closed as
    // well, which puts 三页 one step below it.
    press(Qt::Key_Plus); // 甲楼 opens
    press(Qt::Key_Down); // 甲一
    press(Qt::Key_Down); // 甲二
    press(Qt::Key_Space);
    press(Qt::Key_Down); // 乙楼
    press(Qt::Key_Down); // 三页
    press(Qt::Key_Space);
    EXPECT_EQ(CheckedNodes(*dialog), "甲楼, 甲楼/甲二, 三页");

    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Read(), (QStringList{"甲二", "三页"}));
    const std::size_t mark = v.recorder->calls.size();
    press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Read(), (QStringList{"甲二", "三页", "甲二", "三页"}));
    const std::vector<std::string> overlaid = v.recorder->Since(mark);
    // PrintPara belongs to overlay printing and is absent from the normal batches above, so
    // finding it proves that the Shift variant chose the overlay mode.
    EXPECT_NE(std::find(overlaid.begin(), overlaid.end(), "PrintPara(0,1,0,0)"), overlaid.end());
    EXPECT_TRUE(dialog->isVisible());

    std::vector<QString> reached;
    // Eight buttons and then the tree again: the ninth Tab closes the ring, and the focus is back
    // where the next steps start.
    for (int i = 0; i < 9; ++i) {
        press(Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(reached,
              (std::vector<QString>{"tbtn_check_all", "tbtn_uncheck_all", "tbtn_expand_all",
                                    "tbtn_collapse_all", "tbtn_print", "tbtn_print_format",
                                    "tbtn_export_pdf", "tbtn_preview", "tv_project"}));

    press(Qt::Key_Tab); // 全部选中
    press(Qt::Key_Space);
    EXPECT_NE(CheckedNodes(*dialog).find("乙楼/乙二"), std::string::npos);
    press(Qt::Key_Tab); // 全部取消
    press(Qt::Key_Space);
    EXPECT_EQ(CheckedNodes(*dialog), "");

    // From 全部取消, six Tabs pass 全部展开's tbtn_expand_all, then tbtn_collapse_all, tbtn_print,
    // tbtn_print_format and tbtn_export_pdf, and land on tbtn_preview.
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Named<QToolButton>(*dialog, "tbtn_preview"));
    QWidget* opened = nullptr;
    // Scheduled before the key is sent, because the key press may not return while the menu is
    // open. The timer fires in the meantime, notes the popup and closes it so the test can go on.
    QTimer::singleShot(0, [&] {
        opened = QApplication::activePopupWidget();
        if (opened)
            opened->close();
    });
    press(Qt::Key_Down);
    EXPECT_EQ(opened, Named<QToolButton>(*dialog, "tbtn_preview")->menu());
}

// 停止 shows while a batch prints and stops it after the table in hand, as
// Esc does, but the dialog stays open with its marks, and the next batch
// prints everything again.
TEST_F(BatchPrint, StopEndsTheBatchAndKeepsTheDialogAndItsMarks)
{
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        dialog = v.Dialog();
        Named<QToolButton>(*dialog, "tbtn_check_all")->click();
        const std::string marks = CheckedNodes(*dialog);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_FALSE(Named<QPushButton>(*dialog, "btn_stop")->isVisible());
        v.recorder->readNames.clear();
        bool bStopShown = false;
        v.recorder->onRead = [&](int) {
            if (v.recorder->readNames.size() != 2)
                return;
            // Visibility is sampled during the read, while the click is queued and so arrives at
            // the next event pass, as a user's click would.
            bStopShown = Named<QPushButton>(*dialog, "btn_stop")->isVisible();
            QMetaObject::invokeMethod(
                Named<QPushButton>(*dialog, "btn_stop"),
                [&] { QTest::mouseClick(Named<QPushButton>(*dialog, "btn_stop"), Qt::LeftButton); },
                Qt::QueuedConnection);
        };
        QToolButton* print = overlay ? Named<QToolButton>(*dialog, "tbtn_print_format")
                                     : Named<QToolButton>(*dialog, "tbtn_print");
        print->click();
        // Without this the second batch below would be stopped at its second table too, since
        // readNames starts again from empty.
        v.recorder->onRead = nullptr;
        EXPECT_TRUE(bStopShown);
        EXPECT_EQ(Read(), (QStringList{"甲一", "甲一附"}));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(Named<QPushButton>(*dialog, "btn_stop")->isVisible());
        EXPECT_EQ(CheckedNodes(*dialog), marks);
        EXPECT_EQ(Named<TWrappedLabel>(*dialog, "lbl_progress")->text(),
                  QStringLiteral("打印已停止：已打印 2 个表格（共 8 个）"));

        v.recorder->readNames.clear();
        // The same button again with the marks untouched. All six tables must print, so the
        // earlier stop request may not carry over.
        print->click();
        EXPECT_EQ(Read(), (QStringList{"甲一", "甲一附", "甲二", "乙一", "乙二", "三页"}));
        // Eight tables were ticked, but 无文档 and 空文档 have nothing to print. A batch that runs to
        // its end reports the printed number without the total.
        EXPECT_EQ(Named<TWrappedLabel>(*dialog, "lbl_progress")->text(),
                  QStringLiteral("已打印 6 个表格"));
    }
}

// Every kind of batch hands the control back showing what the window names,
// at once and while the dialog stays open: the table shown before, or
// nothing (the welcome panel) when none was.
TEST_F(BatchPrint, WindowShowsWhatItNamesAfterEveryKindOfBatch)
{
    enum class Kind
    {
        Print,
        Overlay,
        Stop,
        Esc,
        Preview
    };
    const std::pair<Kind, const char*> kinds[] = {{Kind::Print, "print"},
                                                  {Kind::Overlay, "overlay"},
                                                  {Kind::Stop, "stop"},
                                                  {Kind::Esc, "esc"},
                                                  {Kind::Preview, "preview"}};
    for (const bool shownBefore : {true, false}) {
        for (const auto& [kindOf, what] : kinds) {
            // Lambdas capture a variable, not a structured binding.
            const Kind kind = kindOf;
            SCOPED_TRACE(std::string(what) + (shownBefore ? ", table shown" : ", none shown"));
            // Opening the volume again drops the table left from the previous round, which the
            // rounds without a shown table rely on.
            v.Open(volume);
            if (shownBefore)
                v.Show(QStringLiteral("三页"));
            const QString title = v.form->windowTitle();
            const QString status = Named<QLabel>(*v.form, "spanel_project")->text();
            // What the window shows, as one line; the control's document when it shows one.
            const auto seen = [this] {
                return QStringLiteral("%1 | %2 | %3 | %4")
                    .arg(v.form->windowTitle(), Named<QLabel>(*v.form, "spanel_project")->text(),
                         v.recorder->IsVisible() ? v.recorder->doc.sheets.front().name
                                                 : QStringLiteral("-"),
                         !Named<QWidget>(*v.form, "panelHome")->isHidden()
                             ? QStringLiteral("welcome")
                             : QStringLiteral("table"));
            };
            // Taken before the dialog opens and compared twice: with a sample from inside the
            // callback and with one after the menu command has returned.
            const QString before = seen();
            QString whileOpen;
            const auto batch = std::make_unique<ModalWatcher>([&](QWidget* modal) {
                auto* shown = qobject_cast<TFormPrintProject*>(modal);
                if (!shown)
                    return false;
                PressStateIcon(*shown, DialogNode(*shown, {"甲楼", "甲二"}));
                PressStateIcon(*shown, DialogNode(*shown, {"乙楼", "乙二"}));
                v.recorder->onRead = [&](int) {
                    // Both stops are asked for at the first read, so 乙二 is not reached. Esc also
                    // closes the dialog, while 停止 leaves it open until reject().
                    if (kind == Kind::Esc)
                        PostEscape(DialogTree(*shown));
                    if (kind == Kind::Stop)
                        QMetaObject::invokeMethod(
                            shown, [shown] { Named<QPushButton>(*shown, "btn_stop")->click(); },
                            Qt::QueuedConnection);
                };
                if (kind == Kind::Preview)
                    Named<QAction>(*shown, "act_preview")->trigger();
                else
                    Named<QToolButton>(*shown,
                                       kind == Kind::Overlay ? "tbtn_print_format" : "tbtn_print")
                        ->click();
                v.recorder->onRead = nullptr;
                // Read before reject(), so a window that got its table back only on closing the
                // dialog would fail here.
                whileOpen = seen();
                shown->reject();
                return true;
            });
            v.form->menu_printClick();
            ASSERT_TRUE(batch->bAnswered);
            EXPECT_EQ(whileOpen, before);
            EXPECT_EQ(seen(), before);
            EXPECT_EQ(v.form->windowTitle(), title);
            EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(), status);
            if (!shownBefore) {
                // With no table before the batch the control has to be emptied, not just hidden
                // with the last printed sheets still in it.
                EXPECT_EQ(v.recorder->GetTotalSheets(), 0);
            }
        }
    }
}

// A table that cannot be read again after a batch is shown no more, and the
// window says why instead of naming it over another table's sheets.
TEST_F(BatchPrint, TableThatCannotBeReadAgainIsShownNoMore)
{
    v.Show(QStringLiteral("三页"));
    const auto batch = std::make_unique<ModalWatcher>([this](QWidget* modal) {
        auto* shown = qobject_cast<TFormPrintProject*>(modal);
        if (!shown)
            return false;
        PressStateIcon(*shown, DialogNode(*shown, {"甲楼", "甲二"}));
        // The file is emptied while the batch has its table in hand.
        v.recorder->onRead = [this](int) { std::filesystem::resize_file(volume, 0); };
        Named<QToolButton>(*shown, "tbtn_print")->click();
        // The callback truncates the file on any read, so it is removed as soon as the batch is
        // over.
        v.recorder->onRead = nullptr;
        EXPECT_TRUE(shown->isVisible());
        shown->reject();
        return true;
    });
    v.form->menu_printClick();
    ASSERT_TRUE(batch->bAnswered);
    // 甲二 was already in the control when the file was emptied. It is still the last name read,
    // because 三页 could not be loaded again.
    EXPECT_EQ(Read().back(), QStringLiteral("甲二"));
    EXPECT_FALSE(v.recorder->IsVisible());
    EXPECT_EQ(v.recorder->GetTotalSheets(), 0);
    EXPECT_FALSE(Named<QWidget>(*v.form, "panelHome")->isHidden());
    // The title is back to the volume alone, without the name of the table that is no longer
    // shown.
    EXPECT_EQ(v.form->windowTitle(), QStringLiteral("组卷浏览器 – batch.zkv4"));
    EXPECT_TRUE(Named<QLabel>(*v.form, "spanel_msg")
                    ->text()
                    .startsWith(QStringLiteral("无法再次读取表格“三页”，已不再显示：")))
        << Named<QLabel>(*v.form, "spanel_msg")->text().toStdString();
    // The command for printing the current sheet must find no table either, and answers with a
    // message instead of printing what the batch left behind.
    v.form->menu_print_cellClick();
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_msg")->text(), QStringLiteral("没有显示的表格"));
}

// A stop that comes while a table prints ends the batch before the next table
// is read: the count names at most the one table that had begun.
TEST_F(BatchPrint, StopWhileATablePrintsEndsBeforeTheNextTable)
{
    for (const bool overlay : {false, true}) {
        for (const bool esc : {true, false}) {
            SCOPED_TRACE(std::string(overlay ? "overlay" : "normal") + (esc ? ", Esc" : ", 停止"));
            dialog = v.Dialog();
            Named<QToolButton>(*dialog, "tbtn_check_all")->click();
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
            v.recorder->readNames.clear();
            // Fires on the first sheet of the first table alone, so the stop is requested after
            // that table's load and while it prints.
            v.recorder->onPrint = [&](int sheet) {
                if (sheet != 0 || v.recorder->readNames.size() != 1)
                    return;
                if (esc)
                    PostEscape(DialogTree(*dialog));
                else
                    QMetaObject::invokeMethod(
                        dialog.get(), [&] { Named<QPushButton>(*dialog, "btn_stop")->click(); },
                        Qt::QueuedConnection);
            };
            Named<QToolButton>(*dialog, overlay ? "tbtn_print_format" : "tbtn_print")->click();
            v.recorder->onPrint = nullptr;
            // In normal mode an event pass after the next load would be too late, since 甲一附 would
            // already be in this list. The stop has to be noticed between the end of one table and
            // the reading of the next.
            EXPECT_EQ(Read(), QStringList{"甲一"});
            EXPECT_EQ(Named<TWrappedLabel>(*dialog, "lbl_progress")->text(),
                      QStringLiteral("打印已停止：已打印 1 个表格（共 8 个）"));
            // The one difference between the two ways of stopping: Esc closes the dialog after the
            // batch, 停止 keeps it open.
            EXPECT_EQ(dialog->isVisible(), !esc);
        }
    }
}
