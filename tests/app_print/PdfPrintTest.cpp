// Batch printing through the real sheet control into PDF files: pages in
// tree order, and overlay output without the form text and the borders.
#include "NamedChild.h"
#include "PdfOutline.h"
#include "PrintFixture.h"
#include "app/windows/WrappedLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// A form whose first row is boxed form text, with a value below it.
FormSheet BoxedForm(const QString& name, const QString& value)
{
    FormSheet sheet{name, 4, 3, {}};
    for (int col = 0; col < 4; ++col)
        sheet.cells.push_back({col, 0, QStringLiteral("FORM%1").arg(col), 5, false, true});
    sheet.cells.push_back({1, 2, value, 0});
    return sheet;
}

// Two folders and a top-level table; one table has two sheets.
VolumeSpec PdfVolume()
{
    VolumeSpec v;
    v.nodes = {
        {1, 0, 1, 1, "一楼", 0}, {2, 1, 2, 3, "表A", 1}, {3, 0, 1, 1, "二楼", 0},
        {4, 3, 2, 3, "表B", 2},  {5, 0, 2, 3, "表C", 3},
    };
    v.objects = {
        {1, FormDocument({BoxedForm(QStringLiteral("A"), QStringLiteral("ALPHA4711"))})},
        {2, FormDocument({BoxedForm(QStringLiteral("B1"), QStringLiteral("BRAVO4712")),
                          BoxedForm(QStringLiteral("B2"), QStringLiteral("BRAVO4713"))})},
        {3, FormDocument({BoxedForm(QStringLiteral("C"), QStringLiteral("CHARLIE4714"))})},
    };
    return v;
}

class PdfBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(volume, PdfVolume());
        std::filesystem::create_directory(out);
        v.Open(volume);
        v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
        dialog = v.Dialog();
        Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    }

    // The jobs' files in the order they were written.
    std::vector<std::filesystem::path> Jobs() const
    {
        std::vector<std::filesystem::path> files;
        for (const QString& name : QDir(QString::fromStdString(out.string()))
                                       .entryList({"*.pdf"}, QDir::Files, QDir::Name))
            files.push_back(out / name.toStdString());
        return files;
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "pdf.zkv4";
    std::filesystem::path out = tmp / "out";
    PrintViewer v{true};
    std::unique_ptr<TFormPrintProject> dialog;
};

// The longest run of dark pixels along any row of the first page, at 50 dpi.
int LongestDarkRun(const std::filesystem::path& pdf, const std::filesystem::path& scratch)
{
    const QString prefix = QString::fromStdString((scratch / "page").string());
    QProcess run;
    run.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
               QStringLiteral("-png"), QStringLiteral("-singlefile"),
               QString::fromStdString(pdf.string()), prefix});
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return -1;
    const QImage page(prefix + QStringLiteral(".png"));
    int longest = 0;
    for (int y = 0; y < page.height(); ++y) {
        int runLength = 0;
        for (int x = 0; x < page.width(); ++x) {
            runLength = qGray(page.pixel(x, y)) < 128 ? runLength + 1 : 0;
            longest = std::max(longest, runLength);
        }
    }
    return longest;
}

} // namespace

// With PDF output a batch makes one file, named after the volume and the
// time, its tables in tree order, inside bookmarks of their folders; the
// dialog names the file.
TEST_F(PdfBatch, BatchMakesOnePdfInTreeOrder)
{
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        (overlay ? Named<QToolButton>(*dialog, "tbtn_print_format")
                 : Named<QToolButton>(*dialog, "tbtn_print"))
            ->click();
        const std::vector<std::filesystem::path> jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        const std::filesystem::path& file = jobs.front();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-pdf\\.pdf$"))
                        .match(QString::fromStdString(file.filename().string()))
                        .hasMatch())
            << file.filename();
        EXPECT_EQ(Named<TWrappedLabel>(*dialog, "lbl_progress")->text(),
                  QStringLiteral("已打印 3 个表格，已写入 %1")
                      .arg(QDir::toNativeSeparators(QString::fromStdString(file.string()))));
        EXPECT_EQ(PdfPages(file), 4);
        EXPECT_EQ(
            PdfOutline(file),
            (std::vector<PdfBookmark>{
                {"一楼", 0, 1}, {"表A", 1, 1}, {"二楼", 0, 2}, {"表B", 1, 2}, {"表C", 0, 4}}));
        const QString text = PdfText(file);
        qsizetype at = -1;
        for (const char* value : {"ALPHA4711", "BRAVO4712", "BRAVO4713", "CHARLIE4714"}) {
            const qsizetype next = text.indexOf(QString::fromLatin1(value));
            EXPECT_GT(next, at) << value << "\n" << text.toStdString();
            at = next;
        }
        EXPECT_EQ(text.contains(QStringLiteral("FORM0")), !overlay) << text.toStdString();
        // Bordered form: a long line across the boxed row; none in overlay output.
        const int run = LongestDarkRun(file, tmp.Path());
        if (overlay) {
            EXPECT_GE(run, 0);
            EXPECT_LT(run, 40);
        } else {
            EXPECT_GT(run, 80);
        }
    }
    // The last table stays loaded, back in normal print state, and the
    // control's own output is back.
    const zksheet::Document& doc = v.realCell->document();
    ASSERT_EQ(doc.sheets.size(), 1u);
    EXPECT_EQ(doc.sheets[0].print, zksheet::PrintParams{});
    for (const zksheet::Cell& cell : doc.sheets[0].cells)
        EXPECT_FALSE(cell.printHide);
    EXPECT_EQ(v.realCell->pdfOutput(), QString::fromStdString(out.string()));
}

// Without a printer the batch's one file goes to the documents folder, and
// the main window's status bar names it.
TEST(PdfBatchNoPrinter, OneFileInTheDocumentsFolderNamedInTheStatusBar)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer";
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "工程甲.zkv4";
    WriteVolume(volume, PdfVolume());
    const ScopedEnv docs("XDG_DOCUMENTS_DIR", (tmp / "docs").string().c_str());
    PrintViewer v(true);
    v.Open(volume);
    const auto batch = std::make_unique<ModalWatcher>([](QWidget* modal) {
        auto* shown = qobject_cast<TFormPrintProject*>(modal);
        if (!shown)
            return false;
        Named<QToolButton>(*shown, "tbtn_check_all")->click();
        Named<QToolButton>(*shown, "tbtn_print")->click();
        shown->reject();
        return true;
    });
    v.form->menu_printClick();
    ASSERT_TRUE(batch->bAnswered);
    const QDir folder(QString::fromStdString((tmp / "docs" / "zkviewer-prints").string()));
    const QStringList files = folder.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u'|').toStdString();
    EXPECT_TRUE(files.front().endsWith(QStringLiteral("-工程甲.pdf")))
        << files.front().toStdString();
    const QString file = folder.filePath(files.front());
    EXPECT_EQ(PdfPages(file.toStdString()), 4);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_msg")->text(),
              QStringLiteral("已打印 3 个表格，已写入 %1").arg(QDir::toNativeSeparators(file)));
}

// 导出PDF…: the checked tables in tree order in one file chosen in a save
// dialog, the tree as bookmarks, overlay output without the form text, and a
// closing message that names the file.
// A batch stopped with 停止 still writes what printed, in a file whose name
// says it is partial, beside the output folder's other files or beside the
// output file; the status line names it.
TEST_F(PdfBatch, StoppedBatchNamesItsFilePartial)
{
    const std::filesystem::path ownFile = tmp / "own.pdf";
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "output file" : "output folder");
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        if (toFile)
            v.realCell->SetPdfOutput(QString::fromStdString(ownFile.string()));
        dialog->show();
        // Stopped while the second table loads: it still prints, the third does not.
        const auto stop = QObject::connect(dialog.get(), &TFormPrintProject::StatusMessage,
                                           dialog.get(), [this](const QString& text) {
                                               if (text.startsWith(QStringLiteral("正在打印 2/")))
                                                   QMetaObject::invokeMethod(
                                                       Named<QPushButton>(*dialog, "btn_stop"),
                                                       &QPushButton::click, Qt::QueuedConnection);
                                           });
        Named<QToolButton>(*dialog, "tbtn_print")->click();
        QObject::disconnect(stop);
        std::filesystem::path file;
        if (toFile) {
            file = tmp / "own-已停止.pdf";
            EXPECT_FALSE(std::filesystem::exists(ownFile));
        } else {
            const std::vector<std::filesystem::path> jobs = Jobs();
            ASSERT_EQ(jobs.size(), 1u);
            file = jobs.front();
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-pdf-已停止\\.pdf$"))
                    .match(QString::fromStdString(file.filename().string()))
                    .hasMatch())
                << file.filename();
        }
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(Named<TWrappedLabel>(*dialog, "lbl_progress")->text(),
                  QStringLiteral("打印已停止：已打印 2 个表格（共 3 个），已写入 %1")
                      .arg(QDir::toNativeSeparators(QString::fromStdString(file.string()))));
        // 表A and 表B's two sheets, not 表C.
        EXPECT_EQ(PdfPages(file), 3);
        EXPECT_FALSE(PdfText(file).contains(QStringLiteral("CHARLIE4714")));
    }
}

TEST_F(PdfBatch, ExportWritesCheckedTablesToOneBookmarkedPdf)
{
    PressStateIcon(*dialog, DialogNode(*dialog, {QStringLiteral("二楼"), QStringLiteral("表B")}));
    ASSERT_EQ(CheckedNodes(*dialog), "一楼, 一楼/表A, 表C");
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        const std::filesystem::path file = tmp / (overlay ? "套打.pdf" : "archive.pdf");
        const auto answer = AnswerFileDialog(file);
        SeenBox seen;
        const auto box = CatchMessageBox(seen);
        RunAsEvent(dialog.get(), [&] {
            (overlay ? Named<QAction>(*dialog, "act_export_pdf_format")
                     : Named<QAction>(*dialog, "act_export_pdf"))
                ->trigger();
        });
        EXPECT_TRUE(answer->bAnswered);
        ASSERT_TRUE(box->bAnswered);
        EXPECT_TRUE(seen.text.contains(QString::fromStdString(file.string())))
            << seen.text.toStdString();
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(PdfOutline(file),
                  (std::vector<PdfBookmark>{{"一楼", 0, 1}, {"表A", 1, 1}, {"表C", 0, 2}}));
        const QString text = PdfText(file);
        EXPECT_TRUE(text.contains(QStringLiteral("ALPHA4711"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("CHARLIE4714"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("BRAVO"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("FORM0")), !overlay) << text.toStdString();
        EXPECT_TRUE(Named<QToolButton>(*dialog, "tbtn_export_pdf")->isEnabled());
    }
    // Nothing in the folder but the two files: no temporary file left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        files += entry.path().extension() == ".pdf" ? 1 : 0;
    EXPECT_EQ(files, 2);
}

// 导出PDF… offers a file named after the volume, as 导出Excel… offers the
// table's name; cancelled, nothing is written.
TEST_F(PdfBatch, ExportOffersAFileNamedAfterTheVolume)
{
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        QString offered;
        const auto answer = std::make_unique<ModalWatcher>([&offered](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            if (!files)
                return false;
            offered = QFileInfo(files->selectedFiles().value(0)).fileName();
            files->reject();
            return true;
        });
        RunAsEvent(dialog.get(), [&] {
            Named<QAction>(*dialog, overlay ? "act_export_pdf_format" : "act_export_pdf")
                ->trigger();
        });
        ASSERT_TRUE(answer->bAnswered);
        EXPECT_EQ(offered, overlay ? QStringLiteral("pdf-套打.pdf") : QStringLiteral("pdf.pdf"));
    }
}

// A batch's bookmarks are the tree as 导出PDF makes them: folders hold their
// tables at every depth, a table holds the tables below it, and a folder
// with nothing printed is left out.
TEST(PdfBatchOutline, FollowsTheTreeAsTheExportDoes)
{
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "tree.zkv4";
    VolumeSpec spec;
    spec.nodes = {
        {1, 0, 1, 1, "一楼", 0}, {2, 1, 1, 1, "甲区", 0},  {3, 2, 2, 3, "表A", 1},
        {4, 1, 2, 3, "表B", 2},  {5, 4, 2, 3, "表B附", 3}, {6, 0, 1, 1, "二楼", 0},
        {7, 6, 2, 3, "表D", 4},  {8, 0, 2, 3, "表C", 5},
    };
    int object = 0;
    for (const char* value : {"ALPHA", "BRAVO", "BRAVOPLUS", "DELTA", "CHARLIE"})
        spec.objects.push_back({++object, FormDocument({BoxedForm(QString::fromLatin1(value),
                                                                  QString::fromLatin1(value))})});
    WriteVolume(volume, spec);
    const std::filesystem::path out = tmp / "out";
    std::filesystem::create_directory(out);
    PrintViewer v(true);
    v.Open(volume);
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    PressStateIcon(*dialog, DialogNode(*dialog, {QStringLiteral("二楼"), QStringLiteral("表D")}));

    Named<QToolButton>(*dialog, "tbtn_print")->click();
    const QStringList files = QDir(QString::fromStdString(out.string())).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const std::vector<PdfBookmark> batch = PdfOutline(out / files.front().toStdString());
    EXPECT_EQ(batch, (std::vector<PdfBookmark>{{"一楼", 0, 1},
                                               {"甲区", 1, 1},
                                               {"表A", 2, 1},
                                               {"表B", 1, 2},
                                               {"表B附", 2, 3},
                                               {"表C", 0, 4}}));

    const std::filesystem::path exported = tmp / "export.pdf";
    const auto answer = AnswerFileDialog(exported);
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    RunAsEvent(dialog.get(), [&] { Named<QAction>(*dialog, "act_export_pdf")->trigger(); });
    ASSERT_TRUE(answer->bAnswered);
    EXPECT_EQ(PdfOutline(exported), batch);
}

// A table below a chain of a million folders: the batch's file and 导出PDF
// both bookmark it inside every folder above it.
TEST(PdfDeepTree, MillionFolderChainIsBookmarkedWhole)
{
    static constexpr int Depth = 1'000'000;
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "deep.zkv4";
    VolumeSpec spec;
    spec.nodes = {{Depth + 1, Depth, 2, 3, "底表", 1}};
    spec.objects = {
        {1, FormDocument({BoxedForm(QStringLiteral("D"), QStringLiteral("DEEP4715"))})}};
    spec.bIndex = false;
    WriteVolume(volume, spec);
    ExecOnVolume(volume,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(Depth) +
                     ") INSERT INTO treenode SELECT i, i - 1, 1, 1, 'f' || i, 0, 1 FROM n;");
    const std::filesystem::path out = tmp / "out";
    std::filesystem::create_directory(out);
    PrintViewer v(true);
    v.Open(volume);
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();

    const auto expectWhole = [](const std::filesystem::path& file) {
        EXPECT_EQ(PdfPages(file), 1);
        const PdfOutlineShape outline = ScanPdfOutline(file);
        EXPECT_EQ(outline.bookmarks, size_t(Depth) + 1);
        EXPECT_EQ(outline.topTitles, std::vector<std::string>{"f1"});
        EXPECT_EQ(outline.deepest, Depth);
        EXPECT_EQ(outline.deepestTitle, "底表");
    };
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    const QStringList files = QDir(QString::fromStdString(out.string())).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    expectWhole(out / files.front().toStdString());

    const std::filesystem::path exported = tmp / "export.pdf";
    const auto answer = AnswerFileDialog(exported);
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    RunAsEvent(dialog.get(), [&] { Named<QAction>(*dialog, "act_export_pdf")->trigger(); });
    ASSERT_TRUE(answer->bAnswered);
    expectWhole(exported);
}

// 导出归档案卷…: the checked tables as one 案卷. The cover's dialog offers the
// nearest folder holding every checked table as 案卷题名 (the volume's name
// where none holds them all); the file has the cover, the list, the numbered
// pages (double-sided: even ones lower left) and the closing note, with
// their labels and bookmarks. Cancelling the dialog writes nothing.
TEST_F(PdfBatch, ArchiveVolumeExportAsksForTheCoverAndNumbersThePages)
{
    Named<QToolButton>(*dialog, "tbtn_uncheck_all")->click();
    PressStateIcon(*dialog, DialogNode(*dialog, {QStringLiteral("二楼"), QStringLiteral("表B")}));
    const std::filesystem::path file = tmp / "案卷.pdf";
    const auto answerCover = [](QString* offered, bool accept) {
        return std::make_unique<ModalWatcher>([offered, accept](QWidget* modal) {
            if (modal->objectName() != QStringLiteral("ArchiveVolumeDialog"))
                return false;
            *offered = Named<QLineEdit>(*modal, "edt_field0")->text();
            Named<QLineEdit>(*modal, "edt_field5")->setText(QStringLiteral("D-1"));
            Named<QCheckBox>(*modal, "chk_duplex")->setChecked(true);
            Named<QDialogButtonBox>(*modal, "buttons")
                ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
            return true;
        });
    };
    QString offered;
    {
        const auto cover = answerCover(&offered, true);
        const auto answer = AnswerFileDialog(file);
        SeenBox seen;
        const auto box = CatchMessageBox(seen);
        RunAsEvent(dialog.get(), [&] { Named<QAction>(*dialog, "act_export_archive")->trigger(); });
        ASSERT_TRUE(cover->bAnswered);
        ASSERT_TRUE(answer->bAnswered);
        EXPECT_TRUE(seen.text.contains(QString::fromStdString(file.string())))
            << seen.text.toStdString();
    }
    EXPECT_EQ(offered, QStringLiteral("二楼"));
    // 表B's two sheets are pages 1 and 2.
    EXPECT_EQ(PdfPageLabels(file),
              (std::vector<std::string>{"封面", "目录-1", "1", "2", "备考表"}));
    EXPECT_EQ(PdfOutline(file),
              (std::vector<PdfBookmark>{
                  {"卷内目录", 0, 2}, {"二楼", 0, 3}, {"表B", 1, 3}, {"卷内备考表", 0, 5}}));
    const QString path = QString::fromStdString(file.string());
    EXPECT_TRUE(PdfPageText(path, 1).contains(QStringLiteral("D-1")));
    EXPECT_TRUE(PdfPageText(path, 1).contains(QStringLiteral("二楼")));
    EXPECT_TRUE(PdfPageText(path, 5).contains(QStringLiteral("本卷共有文件材料 2 页")));
    // Page 1 lower right, page 2 (even, double-sided) lower left.
    int right = 0, left = 0;
    for (const PdfWord& word : PdfWords(path)) {
        const bool low = word.box.top() > 780;
        right += word.page == 3 && word.text == QStringLiteral("1") && low && word.box.left() > 500;
        left += word.page == 4 && word.text == QStringLiteral("2") && low && word.box.right() < 100;
    }
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 1);

    // Every table checked: no folder holds them all, the volume's name is offered.
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    std::filesystem::remove(file);
    const auto cover = answerCover(&offered, false);
    RunAsEvent(dialog.get(), [&] { Named<QAction>(*dialog, "act_export_archive")->trigger(); });
    ASSERT_TRUE(cover->bAnswered);
    EXPECT_EQ(offered, QStringLiteral("pdf"));
    EXPECT_FALSE(std::filesystem::exists(file));
}
