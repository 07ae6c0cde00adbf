// What printing may cost in the viewer: the checked tables of a batch, a
// batch preview or a PDF export read at most a budget in proportion to the
// volume's size (tables may share one overflow chain), refused with the error
// box before anything prints; and a table of more pages than the limit prints
// only when the user says so.
#include "FileBytes.h"
#include "NamedChild.h"
#include "PrintFixture.h"
#include "VolumeCrafting.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// Files in a folder, as the batch left them.
int FilesIn(const std::filesystem::path& folder)
{
    return int(QDir(QString::fromStdString(folder.string())).entryList(QDir::Files).size());
}

// Answers the next question box with `button` and remembers its text.
std::unique_ptr<ModalWatcher> AnswerQuestion(QMessageBox::StandardButton button, QString& text)
{
    return std::make_unique<ModalWatcher>([button, &text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->button(button))
            return false;
        text = box->text();
        box->button(button)->click();
        return true;
    });
}

// One sheet of `rows` rows taller than a page, a cell on each: a page a row.
QByteArray PageARow(int rows, const QString& text)
{
    FormSheet sheet{text, 1, rows, {}};
    for (int row = 0; row < rows; ++row)
        sheet.cells.push_back({0, row, text, 0});
    zksheet::DocumentResult doc = zksheet::readDocument(FormDocument({sheet}));
    doc->sheets[0].defaultRowHeight = 2000;
    return zksheet::writeDocument(*doc);
}

} // namespace

// 100 tables on one chain of 1,000,000 bytes: every command that reads the
// checked tables says so in the error box, and nothing prints or is written.
TEST(PrintReadBudget, SharedChainTablesAreRefusedBeforeAnythingPrints)
{
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "shared.zkv4";
    WriteSharedDocumentsVolume(volume, 100, QByteArray(1000000, 'z'), TestKey);
    const auto before = ReadFile(volume);

    const std::filesystem::path out = tmp / "out";
    std::filesystem::create_directory(out);
    PrintViewer v(true);
    v.Open(volume);
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    dialog->show();
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"print", [&] { Named<QToolButton>(*dialog, "tbtn_print")->click(); }},
        {"overlay print", [&] { Named<QToolButton>(*dialog, "tbtn_print_format")->click(); }},
        {"export", [&] { Named<QAction>(*dialog, "act_export_pdf")->trigger(); }},
        {"preview", [&] { Named<QAction>(*dialog, "act_preview")->trigger(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        SeenBox seen;
        const auto box = CatchMessageBox(seen);
        QString chosen;
        const auto save = AnswerFileDialog(tmp / "export.pdf", &chosen);
        RunAsEvent(dialog.get(), command);
        ASSERT_TRUE(box->bAnswered);
        EXPECT_EQ(seen.message, QStringLiteral("Volume reads too much"));
        EXPECT_TRUE(seen.informative.contains(QStringLiteral("share stored data")))
            << seen.informative.toStdString();
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("组卷文件里的许多行共用同一份存储数据")))
            << seen.text.toStdString();
        EXPECT_FALSE(save->bAnswered) << "asked for a file it would not write";
        EXPECT_EQ(FilesIn(out), 0);
        EXPECT_FALSE(std::filesystem::exists(tmp / "export.pdf"));
        EXPECT_FALSE(dialog->IsPrinting());
        EXPECT_TRUE(Named<QToolButton>(*dialog, "tbtn_print")->isEnabled());
    }
    EXPECT_EQ(v.realCell->GetTotalSheets(), 0) << "a table was loaded for printing";
    EXPECT_EQ(ReadFile(volume), before);
}

// A batch asks about a table of more pages than the limit, once for the
// whole table; no leaves it out and the batch goes on, yes prints it all.
// Tables within the limit are not asked about.
TEST(PrintPageLimit, BatchAsksBeforeATableOfMorePagesThanTheLimit)
{
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "pages.zkv4", out = tmp / "out";
    VolumeSpec spec;
    spec.nodes = {{1, 0, 2, 3, "七页", 1}, {2, 0, 2, 3, "三页", 2}};
    spec.objects = {{1, PageARow(7, QStringLiteral("SEVEN"))},
                    {2, PageARow(3, QStringLiteral("THREE"))}};
    WriteVolume(volume, spec);
    PrintViewer v(true);
    v.Open(volume);
    v.realCell->setPrintPageLimit(5);
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    struct Case
    {
        QMessageBox::StandardButton answer;
        int pages;
    };
    for (const Case& c : {Case{QMessageBox::No, 3}, Case{QMessageBox::Yes, 10}}) {
        SCOPED_TRACE(c.pages);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        QString asked;
        const auto question = AnswerQuestion(c.answer, asked);
        Named<QToolButton>(*dialog, "tbtn_print")->click();
        ASSERT_TRUE(question->bAnswered);
        EXPECT_EQ(asked,
                  QStringLiteral("这个表格要打印 7 页，超过了 5 页的上限。仍然全部打印吗？"));
        const QStringList files = QDir(QString::fromStdString(out.string())).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const std::filesystem::path file = out / files.front().toStdString();
        EXPECT_EQ(PdfPages(file), c.pages);
        EXPECT_EQ(PdfText(file).contains(QStringLiteral("SEVEN")), c.answer == QMessageBox::Yes);
    }

    // The table in view, printed from the main window: asked, and no prints nothing.
    v.Show(QStringLiteral("七页"));
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    QString asked;
    const auto question = AnswerQuestion(QMessageBox::No, asked);
    const auto printDialog = ConfirmPrintDialog(); // were it not asked
    Named<QAction>(*v.form, "menu_print_cell")->trigger();
    EXPECT_TRUE(question->bAnswered);
    EXPECT_FALSE(printDialog->bAnswered);
    EXPECT_EQ(FilesIn(out), 0);
}
