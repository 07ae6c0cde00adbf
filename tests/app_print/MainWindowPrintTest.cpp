// The main window's print commands: when they act, the calls they make on the
// control, the overlay state always undone, and what they hand the dialog.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "ViewerHarness.h"
#include "app/tree/PrintTree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

class MainWindowPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VolumeSpec spec;
        // The first node refers to object 1, the three-sheet form below. The second has object 0
        // and so no table, but it still counts as a top-level node.
        spec.nodes = {{1, 0, 2, 1, "三页表", 1}, {2, 0, 1, 1, "目录", 0}};
        spec.objects = {{1, FormDocument(ThreeSheetForm(QStringLiteral("首页")))}};
        WriteVolume(volume, spec);
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "print.zkv4";
};

// Closes any modal window that shows up and counts them.
struct AnyModal
{
    // Stays 0 when a command opens nothing, which is how the tests prove that no window appeared.
    int nSeen = 0;
    QString title;
    // The callback keeps a pointer to this object, so an AnyModal must not be copied or moved.
    // Being the last member, the watcher is created after the fields it writes and destroyed
    // before them.
    std::unique_ptr<ModalWatcher> watcher = std::make_unique<ModalWatcher>([this](QWidget* w) {
        ++nSeen;
        title = w->windowTitle();
        w->close();
        return true;
    });
};

} // namespace

// With no volume open or no table shown, the commands that act on the table
// in view touch no control and say why in the status bar; their items stay
// enabled. Print project needs only a volume.
TEST_F(MainWindowPrint, WithoutTableCommandsSaySoInTheStatusBar)
{
    // Each round builds a new viewer, so nothing from the round without a volume carries over into
    // the one with a volume.
    for (const bool open : {false, true}) {
        PrintViewer v;
        if (open)
            v.Open(volume);
        for (QAction* command : {Named<QAction>(*v.form, "menu_print_setup"),
                                 Named<QAction>(*v.form, "menu_print_cell"),
                                 Named<QAction>(*v.form, "menu_print_format"),
                                 Named<QAction>(*v.form, "menu_print_preview"),
                                 Named<QAction>(*v.form, "menu_format_preview")}) {
            SCOPED_TRACE((open ? "volume open, no table: " : "no volume: ") +
                         command->text().toStdString());
            // Cleared for each command, since all five give the same message and an old one would
            // otherwise pass for a new one.
            Named<QLabel>(*v.form, "spanel_msg")->clear();
            // The recorder's log keeps growing, so its length before the command marks where that
            // command's calls begin.
            const std::size_t mark = v.recorder->calls.size();
            AnyModal modal;
            EXPECT_TRUE(command->isEnabled());
            command->trigger();
            // Lets queued work run first, so that a window or call that comes late is still
            // counted.
            QApplication::processEvents();
            EXPECT_EQ(modal.nSeen, 0);
            EXPECT_TRUE(v.recorder->Since(mark).empty());
            EXPECT_EQ(Named<QLabel>(*v.form, "spanel_msg")->text(),
                      QStringLiteral("没有显示的表格"));
        }
        AnyModal modal;
        Named<QAction>(*v.form, "menu_print")->trigger();
        QApplication::processEvents();
        // With a volume open, the project dialog appears once and the watcher closes it, which
        // lets the trigger return. Without a volume no window may appear.
        EXPECT_EQ(modal.nSeen, open ? 1 : 0);
    }
}

TEST_F(MainWindowPrint, PrintCurrentPrintsOnlyTheSheetInViewAndCtrlPIsIt)
{
    PrintViewer v;
    v.Open(volume);
    v.Show(QStringLiteral("三页表"));
    // Sheets count from 0, so 2 is the last of the three and differs from the first sheet, which a
    // command ignoring the current sheet might print.
    v.recorder->nCurSheet = 2;
    EXPECT_EQ(Named<QAction>(*v.form, "menu_print_cell")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_P));
    std::size_t mark = v.recorder->calls.size();
    Named<QAction>(*v.form, "menu_print_cell")->trigger();
    // The whole list is compared, so an extra call such as a parameter change or a hide pass would
    // fail the test as well.
    EXPECT_EQ(v.recorder->Since(mark),
              (std::vector<std::string>{"GetCurSheet()", "PrintSheet(1,2)"}));

    // The items and their captions, between the two separators.
    const QList<QAction*> items = Named<QMenu>(*v.form, "menu_file")->actions();
    QStringList captions;
    for (QAction* item : items)
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    // Skips the first two entries of the menu and takes nine: a separator, seven commands and the
    // closing separator. Inserting an entry before or among them shifts this window.
    EXPECT_EQ(captions.mid(2, 9),
              (QStringList{"-", "打印设置(&T)...", "页面设置(&U)...", "打印当前表格(&R)...",
                           "当前表格套打(&F)...", "打印预览(&V)...", "套打预览(&Y)...",
                           "打印工程(&P)...", "-"}));
}

// The expected calls form a bracket around a single PrintSheet: overlay parameters and a hide pass
// over sheets 0, 1 and 2, the print of sheet 1, then normal parameters and the reverse pass over
// all three. The current sheet is asked for only after the preparation.
TEST_F(MainWindowPrint, OverlayPrepararesEverySheetPrintsOneAndRestoresAll)
{
    PrintViewer v;
    v.Open(volume);
    v.Show(QStringLiteral("三页表"));
    v.recorder->nCurSheet = 1;
    const std::size_t mark = v.recorder->calls.size();
    Named<QAction>(*v.form, "menu_print_format")->trigger();
    // (0,0) was stored hidden; it ends with print-hide 0 all the same. The
    // sheet without columns gets no per-cell call.
    EXPECT_EQ(v.recorder->Since(mark),
              Concat({{"GetTotalSheets()", "PrintPara(0,1,0,0)"},
                      HidePass(0, true),
                      HidePass(1, true),
                      HidePass(2, true),
                      {"GetCurSheet()", "PrintSheet(1,1)", "PrintPara(1,1,0,0)"},
                      HidePass(0, false),
                      HidePass(1, false),
                      HidePass(2, false)}));
}

TEST_F(MainWindowPrint, FailedOverlayPrintIsStillUndoneThenReported)
{
    PrintViewer v;
    v.Open(volume);
    v.Show(QStringLiteral("三页表"));
    // Makes the print call itself fail, after the overlay state has already been set on all the
    // sheets.
    v.recorder->bFailPrint = true;
    const std::size_t mark = v.recorder->calls.size();
    // Declared before the watcher that fills it, so it outlives that watcher.
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    RunAsEvent(v.form.get(), [&] { Named<QAction>(*v.form, "menu_print_format")->trigger(); });
    const std::vector<std::string> calls = v.recorder->Since(mark);
    // Only the end of the log matters here: the failed print of sheet 0 must be followed by the
    // same restoring calls as a successful one.
    const std::vector<std::string> tail = Concat({{"PrintSheet(1,0)", "PrintPara(1,1,0,0)"},
                                                  HidePass(0, false),
                                                  HidePass(1, false),
                                                  HidePass(2, false)});
    // Stops the test when the log is shorter than the tail; the iterator subtraction below would
    // otherwise reach before the beginning of the vector.
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(tail.size()), calls.end()),
              tail);
    EXPECT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.text, QStringLiteral("打印机没有响应"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST_F(MainWindowPrint, OverlayOnTheRealControlLeavesTheFormOffAndIsUndone)
{
    PrintViewer v(true);
    v.Open(volume);
    v.Show(QStringLiteral("三页表"));
    const std::filesystem::path out = tmp / "overlay.pdf";
    // Names the output file before the command runs, so the text can be read back from a known
    // place.
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    // Print current asks first: confirm the print dialog.
    const auto confirm = ConfirmPrintDialog();
    // The print dialog blocks inside this call, which is why the watcher that confirms it is
    // created first.
    v.form->menu_print_formatClick();
    ASSERT_TRUE(confirm->bAnswered);
    const QString text = PdfText(out);
    // A filled-in value must be printed while the form's own texts are not. Without this positive
    // check, an empty page would satisfy the two negative ones.
    EXPECT_TRUE(text.contains(QStringLiteral("12"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("表头"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("签字"))) << text.toStdString();

    // Afterwards normal parameters and print-hide 0 everywhere, also where
    // the document stored the cell hidden.
    for (const zksheet::Sheet& sheet : v.realCell->document().sheets) {
        // A default-constructed PrintParams stands for the normal parameters, so any field the
        // overlay left changed makes the comparison fail.
        EXPECT_EQ(sheet.print, zksheet::PrintParams{});
        for (const zksheet::Cell& cell : sheet.cells)
            EXPECT_FALSE(cell.printHide) << sheet.name.toStdString();
    }
}

// With no printer both commands write a new PDF in the documents folder: the
// print dialog offers its name and asks nothing more, and the status bar names
// the file until the next print.
TEST_F(MainWindowPrint, PrintToFileWithoutAPrinterAsksNothingAndNamesTheFile)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer";
    const QByteArray old = qgetenv("XDG_DOCUMENTS_DIR");
    // Sends the documents folder into the temporary folder, so the file count at the end sees only
    // what this test printed. The old value is put back after the loop.
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString((tmp / "docs").string()));
    PrintViewer v(true);
    v.Open(volume);
    v.Show(QStringLiteral("三页表"));
    auto* panel = v.form->findChild<QLabel*>(QStringLiteral("spanel_msg"));
    ASSERT_NE(panel, nullptr);

    // Both commands run in the same viewer, so the second must replace the first one's file name
    // in the status bar.
    const std::vector<std::pair<const char*, void (TFormMain::*)()>> commands = {
        {"print current", &TFormMain::menu_print_cellClick},
        {"overlay print", &TFormMain::menu_print_formatClick}};
    QStringList shown;
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        // Any question besides the print dialog is answered yes and remembered.
        QStringList questions;
        // Created anew for each command, so bAnswered tells about this command's dialog and not
        // the previous one's.
        const auto confirm = ConfirmPrintDialog();
        const auto boxes = std::make_unique<ModalWatcher>([&questions](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return false;
            questions << box->text();
            box->done(QMessageBox::Yes);
            // Reports false even after answering a box, so that further questions from the same
            // command are still collected. The print dialog is left to the other watcher.
            return false;
        });
        (v.form.get()->*command)();
        ASSERT_TRUE(confirm->bAnswered);
        EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();
        const QString file = v.realCell->lastPdfFile();
        ASSERT_FALSE(file.isEmpty());
        EXPECT_GT(PdfPages(file.toStdString()), 0);
        // The status bar shows the path with the platform's separators, while lastPdfFile is
        // converted here before the comparison.
        EXPECT_TRUE(panel->text().contains(QDir::toNativeSeparators(file)))
            << panel->text().toStdString();
        shown << file;
    }
    qputenv("XDG_DOCUMENTS_DIR", old);
    // Two names and exactly two files together show that the second print did not overwrite the
    // first and that nothing else was left in the folder.
    EXPECT_NE(shown.front(), shown.back());
    const QDir folder(QString::fromStdString((tmp / "docs" / "zkviewer-prints").string()));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 2);
}

TEST_F(MainWindowPrint, PrintProjectHandsTheDialogTheLabelSettings)
{
    PrintViewer v;
    v.Open(volume);
    // The two label settings are given opposite values, so a dialog that received them swapped
    // would be noticed.
    v.form->ShowColumnLabels(true);
    v.form->ShowRowLabels(false);
    // These start at the opposite of the expected values, so a callback that never copied them
    // would fail the checks at the end.
    bool bCol = false;
    bool bRow = true;
    int nNodes = 0;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFormPrintProject*>(modal);
        if (!dialog)
            return false;
        // Copied while the dialog is open, because it no longer exists once the command has
        // returned.
        bCol = dialog->ShowsColLabels();
        bRow = dialog->ShowsRowLabels();
        // rowCount without a parent counts top-level nodes only, and the volume has two of them.
        nNodes = DialogTree(*dialog)->model()->rowCount();
        EXPECT_EQ(dialog->Cell(), &v.form->Control());
        EXPECT_EQ(dialog->parent(), v.form.get());
        // Escape has to close the dialog, since the trigger below does not return while it is
        // open.
        QTest::keyClick(DialogTree(*dialog), Qt::Key_Escape);
        return true;
    });
    Named<QAction>(*v.form, "menu_print")->trigger();
    EXPECT_TRUE(watcher.bAnswered);
    EXPECT_TRUE(bCol);
    EXPECT_FALSE(bRow);
    EXPECT_EQ(nNodes, 2);
    // The opener destroyed it: no dialog is left behind.
    EXPECT_TRUE(v.form->findChildren<TFormPrintProject*>().isEmpty());
}
