// 导出Excel…: the table in view into the file chosen in a save dialog, and a
// batch of tables each into its own workbook in a chosen folder, named after
// the nodes. The volume is only read.
#include "app/printing/WorkbookExport.h"
#include "FileBytes.h"
#include "NamedChild.h"
#include "PrintFixture.h"
#include "ViewerHarness.h"
#include "XlsxImport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

std::string FileText(const std::filesystem::path& file)
{
    const auto bytes = ReadFile(file);
    // Built from the byte range, so zero bytes in a binary file are kept.
    return std::string(bytes.begin(), bytes.end());
}

// The texts of a workbook's sheets: "sheet: text, text | sheet: …".
std::string WorkbookTexts(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    // Failures come back as text in brackets, so the comparison in the test fails and shows the
    // reason.
    if (!in.open(QIODevice::ReadOnly))
        return "(cannot read " + file.string() + ")";
    const auto book = zksheet::documentFromXlsx(in.readAll());
    if (!book)
        return "(not a workbook: " + book.error.toStdString() + ")";
    QStringList sheets;
    for (const zksheet::Sheet& s : book->document.sheets) {
        QStringList texts;
        // Texts follow the order of the sheet's cells, which the expected strings rely on.
        for (const zksheet::Cell& c : s.cells)
            texts << c.text;
        sheets << s.name + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
    }
    return sheets.join(QStringLiteral(" | ")).toStdString();
}

// Gives each test a fresh volume with the awkward cases for an export: two tables of the same name
// with different contents, a name with characters that file names cannot hold, a table that cannot
// be read, and a node without a document.
class WorkbookExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VolumeSpec spec;
        // The last number of a node is the key of its document in spec.objects; 目录 has 0 and no
        // document there.
        spec.nodes = {{1, 0, 2, 1, "表A", 1},
                      {2, 0, 2, 1, "表/B:?", 2},
                      {3, 0, 2, 1, "表A", 3},
                      {4, 0, 2, 1, "坏表", 4},
                      {5, 0, 1, 1, "目录", 0}};
        spec.objects = {
            {1, FormDocument({{QStringLiteral("首页"),
                               2,
                               2,
                               {{0, 0, QStringLiteral("工程名称"), 5},
                                {1, 0, QStringLiteral("ALPHA 18650.5")}}}})},
            {2, FormDocument({{QStringLiteral("乙"), 1, 1, {{0, 0, QStringLiteral("BRAVO")}}}})},
            {3, FormDocument({{QStringLiteral("丙"), 1, 1, {{0, 0, QStringLiteral("CHARLIE")}}}})},
            {4, QByteArray("\x89ZKS\r\n\x1a\n broken", 17)}};
        WriteVolume(volume, spec);
    }

    // Must stay declared before volume, whose initialiser uses it.
    TempFolder tmp;
    std::filesystem::path volume = tmp / "export.zkv4";
};

} // namespace

TEST_F(WorkbookExport, MainWindowWritesTheTableInView)
{
    // Taken before the viewer opens the volume, so that any write from then on shows up in the
    // comparison at the end.
    const std::string before = FileText(volume);
    PrintViewer v;
    // Without a table in view the command does nothing and asks nothing.
    Named<QAction>(*v.form, "menu_export_xlsx")->trigger();
    // Now a volume is open but no table is shown, the second state in which the command has
    // nothing to export.
    v.Open(volume);
    Named<QAction>(*v.form, "menu_export_xlsx")->trigger();

    // Two nodes bear this name; Show takes the first, hence the ALPHA document in the expected
    // texts.
    v.Show(QStringLiteral("表A"));
    const std::filesystem::path file = tmp / "out" / "导出.xlsx";
    std::filesystem::create_directories(file.parent_path());
    QString startFolder;
    // Both watchers are set up before the command, because its dialogs block until something
    // answers them.
    const auto answer = AnswerFileDialog(file, &startFolder);
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    RunAsEvent(*v.form, [&] { Named<QAction>(*v.form, "menu_export_xlsx")->trigger(); });
    ASSERT_TRUE(answer->bAnswered);
    ASSERT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.text, QStringLiteral("已导出表格“表A”到\n") +
                             QDir::toNativeSeparators(QString::fromStdString(file.string())));
    // The form text's input type is what the workbook cannot hold.
    EXPECT_TRUE(seen.informative.startsWith(QStringLiteral("工作簿里没能保留：\n")))
        << seen.informative.toStdString();
    EXPECT_TRUE(seen.informative.contains(QStringLiteral("单元格的输入类型")))
        << seen.informative.toStdString();
    EXPECT_EQ(WorkbookTexts(file), "首页: 工程名称, ALPHA 18650.5");

    // Nothing but the workbook in its folder, and the volume as it was.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        entries += entry.is_regular_file() ? 1 : 0;
    // A temporary file left beside the workbook would make this 2.
    EXPECT_EQ(entries, 1);
    // Closed first, so that anything written on closing would be caught as well.
    v.form->CloseVolume();
    // EXPECT_TRUE on the comparison keeps a failure from printing two whole binary files.
    EXPECT_TRUE(FileText(volume) == before);
}

// Covers name clashes with a file on disk and within the batch, and a report that accounts for
// each table, the unreadable one included.
TEST_F(WorkbookExport, BatchWritesEachTableToItsOwnWorkbook)
{
    const std::string before = FileText(volume);
    const std::filesystem::path folder = tmp / "books";
    std::filesystem::create_directories(folder);
    // Takes the plain name, so the two tables called 表A have to become "表A (2).xlsx" and "表A
    // (3).xlsx".
    WriteFile((folder / "表A.xlsx").string(), "keep"); // never replaced

    PrintViewer v;
    v.Open(volume);
    // The numbers are the document keys from SetUp; the fourth is the table that cannot be read.
    const std::vector<TWorkbookTable> tables = {{QStringLiteral("表A"), 1},
                                                {QStringLiteral("表/B:?"), 2},
                                                {QStringLiteral("表A"), 3},
                                                {QStringLiteral("坏表"), 4}};
    const auto answer = AnswerFileDialog(folder);
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    RunAsEvent(*v.form,
               [&] { ExportTablesToWorkbooks(v.form.get(), *v.dataModule.pDataBase, tables); });
    ASSERT_TRUE(answer->bAnswered);
    ASSERT_TRUE(box->bAnswered);
    // Four tables go in and 坏表 fails, which leaves 3.
    EXPECT_TRUE(seen.text.contains(QStringLiteral("已导出 3 个工作簿"))) << seen.text.toStdString();
    // Which table went where, and which one lost what: never a bare count
    // beside what could not be kept.
    for (const QString& line :
         {QStringLiteral(
              "已写出的表格：\n表A → 表A (2).xlsx\n表/B:? → 表_B__.xlsx\n表A → 表A (3).xlsx"),
          QStringLiteral("有内容没能写进工作簿的表格：\n表A（表A (2).xlsx）："),
          QStringLiteral("没有写出的表格：\n坏表：")})
        EXPECT_TRUE(seen.informative.contains(line)) << seen.informative.toStdString();

    EXPECT_EQ(FileText(folder / "表A.xlsx"), "keep");
    EXPECT_EQ(WorkbookTexts(folder / "表A (2).xlsx"), "首页: 工程名称, ALPHA 18650.5");
    EXPECT_EQ(WorkbookTexts(folder / "表_B__.xlsx"), "乙: BRAVO");
    EXPECT_EQ(WorkbookTexts(folder / "表A (3).xlsx"), "丙: CHARLIE");
    // Hidden files are listed too, so a leftover temporary file would not go unnoticed.
    QStringList files = QDir(QString::fromStdString(folder.string()))
                            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorted by character code: a space comes before a dot, so the numbered names precede 表A.xlsx,
    // and "A" comes before "_".
    files.sort();
    EXPECT_EQ(files.join(QStringLiteral("|")).toStdString(),
              "表A (2).xlsx|表A (3).xlsx|表A.xlsx|表_B__.xlsx");
    v.form->CloseVolume();
    EXPECT_TRUE(FileText(volume) == before);
}

// Checks the naming rules alone, without exporting anything: names must be legal, not empty, and
// distinct both from files in the folder and from each other.
TEST(WorkbookFileNames, NodeNamesBecomeFileNamesThatDoNotClash)
{
    TempFolder tmp;
    // Differs from the first table's name only in case, which still counts as taken.
    WriteFile((tmp / "Taken.xlsx").string(), "x");
    const std::vector<TWorkbookTable> tables = {
        {QStringLiteral("taken"), 1}, {QStringLiteral("a<b>c\"d|e*f"), 2},
        {QStringLiteral(""), 3},      {QStringLiteral(" .hidden. "), 4},
        {QStringLiteral("Same"), 5},  {QStringLiteral("same"), 6},
        {QStringLiteral("行\n二"), 7}};
    // Names come back in table order. An empty name becomes 表格; " .hidden. " loses its outer
    // spaces and last dot, and its leading dot gets 表格 in front. "same" gives way to "Same" from
    // the same list, although no such file exists on disk.
    EXPECT_EQ(WorkbookFileNames(tables, QString::fromStdString(tmp.Path().string())),
              (QStringList{QStringLiteral("taken (2).xlsx"), QStringLiteral("a_b_c_d_e_f.xlsx"),
                           QStringLiteral("表格.xlsx"), QStringLiteral("表格.hidden.xlsx"),
                           QStringLiteral("Same.xlsx"), QStringLiteral("same (2).xlsx"),
                           QStringLiteral("行_二.xlsx")}));
}

// Takes the tables from the dialog's check marks instead of a list, and expects the same naming
// and the same tolerance of an unreadable table.
TEST_F(WorkbookExport, PrintDialogWritesTheCheckedTables)
{
    const std::filesystem::path folder = tmp / "dialog";
    std::filesystem::create_directories(folder);
    PrintViewer v;
    v.Open(volume);
    const auto dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    // The path is a list of labels, so the slash in this one does not split it into two levels.
    PressStateIcon(*dialog, DialogNode(*dialog, {QStringLiteral("表/B:?")})); // unchecked
    const auto answer = AnswerFileDialog(folder);
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    RunAsEvent(dialog.get(), [&] { Named<QAction>(*dialog, "act_export_xlsx")->trigger(); });
    ASSERT_TRUE(answer->bAnswered);
    ASSERT_TRUE(box->bAnswered);
    // Three tables stay checked, but 坏表 cannot be read, so 2 are written.
    EXPECT_TRUE(seen.text.contains(QStringLiteral("已导出 2 个工作簿"))) << seen.text.toStdString();
    // The folder starts empty, so the first 表A keeps its plain name and only the second gets a
    // number.
    EXPECT_EQ(WorkbookTexts(folder / "表A.xlsx"), "首页: 工程名称, ALPHA 18650.5");
    EXPECT_EQ(WorkbookTexts(folder / "表A (2).xlsx"), "丙: CHARLIE");
    // The name the unchecked table would have been given.
    EXPECT_FALSE(std::filesystem::exists(folder / "表_B__.xlsx"));
    // The dialog must be usable again once the export is over.
    EXPECT_TRUE(Named<QToolButton>(*dialog, "tbtn_export_pdf")->isEnabled());
}
