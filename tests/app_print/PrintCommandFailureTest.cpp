// A failing print command, given as a user gives it: the error box comes from
// the command's own handler, the window (or dialog) is left usable, and once
// the cause is gone the same command prints.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "ViewerHarness.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// Runs one table of print commands through the same two rounds. In the first round the case's
// cause of failure is set, the command is given, and the error box and whatever the failure left
// behind are checked. In the second the cause is taken away and the very same command must finish
// without a box. Each case gets its own viewer, print dialog and call recorder, but all cases
// share the volume file on disk, so a case that changes the file must put it back when it mends.
class PrintCommandFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VolumeSpec spec;
        spec.nodes = {{1, 0, 2, 1, "三页表", 1}, {2, 0, 1, 1, "目录", 0}};
        spec.objects = {{1, FormDocument(ThreeSheetForm(QStringLiteral("首页")))}};
        WriteVolume(volume, spec);
    }

    TempFolder tmp;
    // Must stay declared after tmp: members are initialised in declaration order and this path is
    // built from tmp.
    std::filesystem::path volume = tmp / "print.zkv4";
};

// Matches the whole recorded text, arguments included, so "PrintSheet(1,0)" is not found in a run
// that only recorded "PrintSheet(0,2)".
bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace

TEST_F(PrintCommandFailure, EachCommandShowsTheBoxAndPrintsOnceTheCauseIsGone)
{
    const QString noPrinter = QStringLiteral("打印机没有响应");
    const QString refused = QString::fromUtf8(RecordingSheetControl::FailText);
    const std::string overlayOff = "PrintPara(1,1,0,0)";
    // Compared with the last recorded call, so nothing else may be recorded after the pass that
    // shows the hidden parts again.
    const std::string lastUnhide = HidePass(2, false).back();
    const auto printerFails = [](PrintViewer& v) { v.recorder->bFailPrint = true; };
    const auto printerBack = [](PrintViewer& v) { v.recorder->bFailPrint = false; };
    bool bDialogShown = false;

    // The entries below are filled in by position, so a new field must be added to every case in
    // the same place. A null left means there is nothing extra to check after the failure.
    struct Case
    {
        const char* command;
        std::function<void(PrintViewer&)> fail; // brings the cause about
        // Called twice for each case, so it must work again after a failed run.
        std::function<void(PrintViewer&, TFormPrintProject&)> give;
        QString text;
        // What the failure leaves behind (calls since the command was given).
        std::function<void(PrintViewer&, TFormPrintProject&, const std::vector<std::string>&)> left;
        std::function<void(PrintViewer&)> mend; // takes the cause away
        // What the same command does then.
        std::function<void(const std::vector<std::string>&)> check;
    };
    const auto dialogUsable = [](PrintViewer&, TFormPrintProject& dialog,
                                 const std::vector<std::string>&) {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.IsPrinting());
        EXPECT_TRUE(Named<QToolButton>(dialog, "tbtn_print")->isEnabled());
        EXPECT_TRUE(Named<QToolButton>(dialog, "tbtn_print_format")->isEnabled());
    };
    // The lambdas hold references to the locals above, so those must outlive the loop that runs
    // the cases.
    const Case cases[] = {
        {"print setup", [](PrintViewer& v) { v.recorder->failOn = "PrintPageSetup"; },
         [](PrintViewer& v, TFormPrintProject&) {
             Named<QAction>(*v.form, "menu_print_setup")->trigger();
         },
         refused, nullptr, [](PrintViewer& v) { v.recorder->failOn.clear(); },
         [](const std::vector<std::string>& calls) {
             EXPECT_TRUE(Has(calls, "PrintPageSetup()"));
         }},
        {"print the current table", printerFails,
         [](PrintViewer& v, TFormPrintProject&) {
             Named<QAction>(*v.form, "menu_print_cell")->trigger();
         },
         noPrinter, nullptr, printerBack,
         [](const std::vector<std::string>& calls) { EXPECT_TRUE(Has(calls, "PrintSheet(1,0)")); }},
        {"overlay-print the current table", printerFails,
         [](PrintViewer& v, TFormPrintProject&) {
             Named<QAction>(*v.form, "menu_print_format")->trigger();
         },
         noPrinter,
         [&](PrintViewer&, TFormPrintProject&, const std::vector<std::string>& calls) {
             // Undone before the box.
             ASSERT_FALSE(calls.empty());
             // The assertion before it guards back(), which must not be called on an empty vector;
             // it leaves only this lambda, not the test.
             EXPECT_TRUE(Has(calls, overlayOff));
             EXPECT_EQ(calls.back(), lastUnhide);
         },
         printerBack,
         [&](const std::vector<std::string>& calls) {
             EXPECT_TRUE(Has(calls, "PrintSheet(1,0)"));
             ASSERT_FALSE(calls.empty());
             EXPECT_EQ(calls.back(), lastUnhide);
         }},
        {"print the project",
         [this](PrintViewer&) {
             // The viewer has already opened the volume and built its dialog by now, so only the
             // fresh read of the tree that the command makes runs into the missing table.
             ExecOnVolume(volume, "ALTER TABLE treenode RENAME TO treenode_away");
         },
         [&](PrintViewer& v, TFormPrintProject& shown) {
             // Reset on each giving, so the second round cannot pass on what the first one saw.
             bDialogShown = false;
             ModalWatcher dialogs([&](QWidget* modal) {
                 // The dialog the loop already shows is passed over; only a second one, opened by
                 // the command, counts. Other windows are left for the message box catcher.
                 if (modal == &shown || !qobject_cast<TFormPrintProject*>(modal))
                     return false;
                 bDialogShown = true;
                 modal->close();
                 return true;
             });
             Named<QAction>(*v.form, "menu_print")->trigger();
         },
         QStringLiteral("Error executing SQL"),
         [&](PrintViewer&, TFormPrintProject&, const std::vector<std::string>&) {
             EXPECT_FALSE(bDialogShown);
         },
         [this](PrintViewer&) {
             // Without this the next case would open a volume that has no tree table.
             ExecOnVolume(volume, "ALTER TABLE treenode_away RENAME TO treenode");
         },
         [&](const std::vector<std::string>&) { EXPECT_TRUE(bDialogShown); }},
        {"print the checked tables", printerFails,
         [](PrintViewer&, TFormPrintProject& dialog) {
             Named<QToolButton>(dialog, "tbtn_print")->click();
         },
         noPrinter, dialogUsable, printerBack,
         [](const std::vector<std::string>& calls) { EXPECT_TRUE(Has(calls, "PrintSheet(0,2)")); }},
        {"overlay-print the checked tables", printerFails,
         [](PrintViewer&, TFormPrintProject& dialog) {
             Named<QToolButton>(dialog, "tbtn_print_format")->click();
         },
         noPrinter,
         [&](PrintViewer& v, TFormPrintProject& dialog, const std::vector<std::string>& calls) {
             dialogUsable(v, dialog, calls);
             ASSERT_FALSE(calls.empty());
             EXPECT_TRUE(Has(calls, overlayOff));
         },
         printerBack,
         [&](const std::vector<std::string>& calls) {
             // The dialog's commands are told from the window's by the arguments: (0,2) here,
             // (1,0) for the current table.
             EXPECT_TRUE(Has(calls, "PrintSheet(0,2)"));
             EXPECT_TRUE(Has(calls, overlayOff));
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        PrintViewer v;
        v.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
        v.Open(volume);
        v.Show(QStringLiteral("三页表"));
        // Declared after the viewer, so it is destroyed before it.
        const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
        dialog->show();
        Named<QToolButton>(*dialog, "tbtn_check_all")->click();
        EscapedFailures escaped;

        c.fail(v);
        SeenBox seen;
        auto box = CatchMessageBox(seen);
        // Calls made while opening and showing the table lie before the mark and stay out of the
        // checks.
        std::size_t mark = v.recorder->calls.size();
        c.give(v, *dialog);
        ASSERT_TRUE(box->bAnswered);
        EXPECT_EQ(seen.title, QStringLiteral("组卷浏览器"));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.message, c.text);
        if (c.left)
            c.left(v, *dialog, v.recorder->Since(mark));

        c.mend(v);
        SeenBox none;
        box = CatchMessageBox(none);
        mark = v.recorder->calls.size();
        c.give(v, *dialog);
        // Gives a box that comes late the chance to appear before its absence is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->bAnswered) << none.text.toStdString();
        c.check(v.recorder->Since(mark));
        // Covers both rounds: a failure has to end in the command's own box and not get past it.
        EXPECT_EQ(escaped.nEscaped, 0);
    }
}
