// Print preview: what print current, overlay print and the print dialog's
// batch would print, page for page, in Qt's preview window, and printing
// from it.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "app/start/Translations.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// Form text in the first column, a value in the second, on every row: more
// rows than one page holds.
FormSheet LongSheet(const QString& name, int rows)
{
    FormSheet sheet{name, 2, rows, {}};
    for (int row = 0; row < rows; ++row) {
        sheet.cells.push_back({0, row, QStringLiteral("一二人大工日月水"), 5});
        sheet.cells.push_back({1, row, QStringLiteral("V%1").arg(row), 0});
    }
    return sheet;
}

VolumeSpec PreviewVolume()
{
    VolumeSpec v;
    v.nodes = {{1, 0, 2, 3, "长表", 1}, {2, 0, 1, 1, "文件夹", 0}, {3, 2, 2, 3, "两页表", 2}};
    v.objects = {
        {1, FormDocument({LongSheet(QStringLiteral("长表"), 90)})},
        {2,
         FormDocument({LongSheet(QStringLiteral("甲"), 10), LongSheet(QStringLiteral("乙"), 60)})},
    };
    return v;
}

struct SeenPreview
{
    int pages = -1;
    QString title;
    QSize size;
    QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
};

// Notes the page count and title of the next preview window, then hands it
// to then (which closes it) or closes it.
std::unique_ptr<ModalWatcher> WatchPreview(SeenPreview& seen,
                                           std::function<void(QPrintPreviewDialog*)> then = {})
{
    return std::make_unique<ModalWatcher>([&seen, then](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
        if (!dialog)
            return false;
        const auto* pages = dialog->findChild<QPrintPreviewWidget*>();
        seen.pages = pages ? pages->pageCount() : -1;
        seen.title = dialog->windowTitle();
        seen.size = dialog->size();
        if (pages)
            seen.zoom = pages->zoomMode();
        if (then)
            then(dialog);
        else
            dialog->reject();
        return true;
    });
}

class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(volume, PreviewVolume());
        v.Open(volume);
        v.Show(QStringLiteral("长表"));
    }

    int PrintedPages(void (TFormMain::*command)())
    {
        const std::filesystem::path file = tmp / ("job" + std::to_string(++nJobs) + ".pdf");
        v.realCell->SetPdfOutput(QString::fromStdString(file.string()));
        const auto confirm = ConfirmPrintDialog();
        (v.form.get()->*command)();
        v.realCell->SetPdfOutput(QString());
        EXPECT_TRUE(confirm->bAnswered);
        return PdfPages(file);
    }

    int PreviewPages(void (TFormMain::*command)())
    {
        SeenPreview seen;
        const auto watch = WatchPreview(seen);
        (v.form.get()->*command)();
        EXPECT_TRUE(watch->bAnswered);
        EXPECT_EQ(v.realCell->lastPreviewPages(), seen.pages);
        return seen.pages;
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "preview.zkv4";
    PrintViewer v{true};
    int nJobs = 0;
};

} // namespace

TEST_F(Preview, ShowsThePagesThatPrintNormallyAndInOverlay)
{
    struct Case
    {
        const char* what;
        void (TFormMain::*print)();
        void (TFormMain::*preview)();
    };
    const Case cases[] = {
        {"normal", &TFormMain::menu_print_cellClick, &TFormMain::menu_print_previewClick},
        {"overlay", &TFormMain::menu_print_formatClick, &TFormMain::menu_format_previewClick},
    };
    std::map<zksheet::Paper, int> pagesOn;
    // The run's page set-up reaches the preview as it reaches the print.
    for (const zksheet::Paper paper : {zksheet::Paper::A4, zksheet::Paper::A5}) {
        zksheet::PrintChoices choices;
        choices.page = zksheet::PageSetup{paper};
        v.realCell->setPrintChoices(choices);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + zksheet::paperName(paper));
            const int printed = PrintedPages(c.print);
            EXPECT_GT(printed, 1);
            EXPECT_EQ(PreviewPages(c.preview), printed);
            pagesOn[paper] = printed;
        }
    }
    EXPECT_GT(pagesOn[zksheet::Paper::A5], pagesOn[zksheet::Paper::A4]);
    // The overlay preview leaves the table in normal print state.
    for (const zksheet::Sheet& sheet : v.realCell->document().sheets) {
        EXPECT_EQ(sheet.print, zksheet::PrintParams{});
        for (const zksheet::Cell& cell : sheet.cells)
            EXPECT_FALSE(cell.printHide);
    }
}

// Printing from the preview writes the previewed pages with the cell text
// exactly, and the status bar names the file; the window speaks Chinese.
TEST_F(Preview, PrintFromThePreviewWritesItsPages)
{
    ASSERT_TRUE(InstallQtChineseTranslations(*QCoreApplication::instance()));
    // Jobs become PDF files whether or not this system has a printer.
    v.realCell->SetPdfOutput(QString::fromStdString(tmp.Path().string()));
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        SeenPreview seen;
        std::unique_ptr<ModalWatcher> confirm;
        const auto watch = WatchPreview(seen, [&](QPrintPreviewDialog* dialog) {
            confirm = ConfirmPrintDialog();
            const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
            for (QAction* action : dialog->findChildren<QAction*>())
                if (action->text() == print) {
                    action->trigger();
                    return;
                }
            dialog->reject();
        });
        (overlay ? Named<QAction>(*v.form, "menu_format_preview")
                 : Named<QAction>(*v.form, "menu_print_preview"))
            ->trigger();
        ASSERT_TRUE(watch->bAnswered);
        ASSERT_TRUE(confirm && confirm->bAnswered);
        const std::filesystem::path file = v.realCell->lastPdfFile().toStdString();
        EXPECT_EQ(file.parent_path(), tmp.Path());
        EXPECT_TRUE(seen.title.startsWith(overlay ? QStringLiteral("套打预览")
                                                  : QStringLiteral("打印预览")))
            << seen.title.toStdString();
        EXPECT_EQ(PdfPages(file), seen.pages);
        const QString text = PdfText(file);
        EXPECT_TRUE(text.contains(QStringLiteral("V89"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("一二人大工日月水")), !overlay)
            << text.toStdString();
        EXPECT_TRUE(Named<QLabel>(*v.form, "spanel_msg")
                        ->text()
                        .contains(QDir::toNativeSeparators(QString::fromStdString(file.string()))))
            << Named<QLabel>(*v.form, "spanel_msg")->text().toStdString();
    }
}

// The print dialog previews the checked tables as one document, with the
// pages its batch prints into one PDF.
TEST_F(Preview, BatchPreviewShowsThePagesTheBatchPrints)
{
    const std::filesystem::path out = tmp / "batch";
    std::filesystem::create_directory(out);
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        (overlay ? Named<QToolButton>(*dialog, "tbtn_print_format")
                 : Named<QToolButton>(*dialog, "tbtn_print"))
            ->click();
        const QStringList files = QDir(QString::fromStdString(out.string())).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const int printed = PdfPages(out / files.front().toStdString());
        EXPECT_GT(printed, 3);

        SeenPreview seen;
        const auto watch = WatchPreview(seen);
        (overlay ? Named<QAction>(*dialog, "act_preview_format")
                 : Named<QAction>(*dialog, "act_preview"))
            ->trigger();
        ASSERT_TRUE(watch->bAnswered);
        EXPECT_EQ(seen.pages, printed);
        EXPECT_TRUE(Named<QToolButton>(*dialog, "tbtn_preview")->isEnabled());
    }
}

// A preview opens about as large as the main window with the page fitted to
// its width, titled with what it shows: the table in view by its name in the
// tree, or the number of tables checked, in either kind.
TEST_F(Preview, OpensReadableAndTitledWithWhatItShows)
{
    v.form->resize(1100, 800);
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    struct Case
    {
        QAction* command;
        QString title;
    };
    const Case cases[] = {
        {Named<QAction>(*v.form, "menu_print_preview"), QStringLiteral("打印预览 – 长表")},
        {Named<QAction>(*v.form, "menu_format_preview"), QStringLiteral("套打预览 – 长表")},
        {Named<QAction>(*dialog, "act_preview"), QStringLiteral("打印预览 – 2 个表格")},
        {Named<QAction>(*dialog, "act_preview_format"), QStringLiteral("套打预览 – 2 个表格")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        SeenPreview seen;
        const auto watch = WatchPreview(seen);
        c.command->trigger();
        ASSERT_TRUE(watch->bAnswered);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.zoom, QPrintPreviewWidget::FitToWidth);
        EXPECT_NEAR(seen.size.width(), v.form->width(), v.form->width() / 10);
        EXPECT_NEAR(seen.size.height(), v.form->height(), v.form->height() / 10);
    }
}

// A preview holds every page it shows in memory: a table of more pages than
// that shows the first of them and says so.
TEST(PreviewLimit, AHugeTableShowsItsFirstPagesAndSaysSo)
{
    TempFolder tmp;
    const std::filesystem::path volume = tmp / "huge.zkv4";
    FormSheet huge{QStringLiteral("大表"), 1, 30000, {}};
    for (int row = 0; row < huge.rows; ++row)
        huge.cells.push_back({0, row, QString::number(row), 0});
    VolumeSpec spec;
    spec.nodes = {{1, 0, 2, 3, "大表", 1}};
    spec.objects = {{1, FormDocument({huge})}};
    WriteVolume(volume, spec);
    PrintViewer v(true);
    v.Open(volume);
    v.Show(QStringLiteral("大表"));
    SeenPreview seen;
    const auto watch = WatchPreview(seen);
    Named<QAction>(*v.form, "menu_print_preview")->trigger();
    ASSERT_TRUE(watch->bAnswered);
    EXPECT_EQ(seen.pages, zksheet::view::kMaxPreviewPages);
    EXPECT_TRUE(seen.title.contains(QString::number(zksheet::view::kMaxPreviewPages)))
        << seen.title.toStdString();
}

// Without a printer, a preview offers a name in the print folder but makes
// neither file nor folder; the folder comes with the first file printed.
TEST_F(Preview, APreviewAloneMakesNoFolder)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer";
    const QByteArray old = qgetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString((tmp / "docs").string()));
    const std::filesystem::path folder = tmp / "docs" / "zkviewer-prints";
    for (void (TFormMain::*preview)() :
         {&TFormMain::menu_print_previewClick, &TFormMain::menu_format_previewClick}) {
        SeenPreview seen;
        const auto watch = WatchPreview(seen);
        (v.form.get()->*preview)();
        EXPECT_TRUE(watch->bAnswered);
        EXPECT_GT(seen.pages, 0);
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
    const auto confirm = ConfirmPrintDialog();
    v.form->menu_print_cellClick();
    qputenv("XDG_DOCUMENTS_DIR", old);
    EXPECT_TRUE(confirm->bAnswered);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(QDir(QString::fromStdString(folder.string())).entryList(QDir::Files).size(), 1);
}
