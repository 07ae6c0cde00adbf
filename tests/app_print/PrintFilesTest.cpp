// The PDF files printing makes: names whose counter counts the files of a
// run 1, 2, 3, and the permissions of any other new document.
#include "NamedChild.h"
#include "PrintFixture.h"

#include <QAction>
#include <QDir>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

VolumeSpec TwoTables()
{
    VolumeSpec v;
    v.nodes = {{1, 0, 2, 3, "表一", 1}, {2, 0, 1, 1, "文件夹", 0}, {3, 2, 2, 3, "表二", 2}};
    v.objects = {
        {1, FormDocument(ThreeSheetForm(QStringLiteral("首页")))},
        {2, FormDocument({{QStringLiteral("乙"), 1, 1, {{0, 0, QStringLiteral("乙"), 0}}}})}};
    return v;
}

// Closes the next window of this kind without going on.
template <class Window> std::unique_ptr<ModalWatcher> Dismiss()
{
    return std::make_unique<ModalWatcher>([](QWidget* modal) {
        auto* window = qobject_cast<Window*>(modal);
        if (!window)
            return false;
        window->reject();
        return true;
    });
}

// Sets the file-creation mask for one scope.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : old(umask(mask)) {}
    ~ScopedUmask() { umask(old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old;
};

mode_t ModeOf(const QString& file)
{
    struct stat st
    {
    };
    return stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PrintFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(volume, TwoTables());
        v.Open(volume);
        v.Show(QStringLiteral("表一"));
        dialog = v.Dialog();
        Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    }

    // Points the control's jobs at a fresh folder.
    QString FreshFolder(const std::string& name)
    {
        const std::filesystem::path folder = tmp / name;
        std::filesystem::create_directory(folder);
        v.realCell->SetPdfOutput(QString::fromStdString(folder.string()));
        return QString::fromStdString(folder.string());
    }

    void PrintCurrent()
    {
        const auto confirm = ConfirmPrintDialog();
        Named<QAction>(*v.form, "menu_print_cell")->trigger();
        EXPECT_TRUE(confirm->bAnswered);
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "files.zkv4";
    PrintViewer v{true};
    std::unique_ptr<TFormPrintProject> dialog;
};

} // namespace

// Only a file that is made takes a number: a preview closed without
// printing, a cancelled print dialog and the single jobs a batch joins into
// its one file take none.
TEST_F(PrintFiles, CounterCountsTheFilesOfARun)
{
    const QString folder = FreshFolder("counted");
    PrintCurrent();
    {
        const auto close = Dismiss<QPrintPreviewDialog>();
        Named<QAction>(*v.form, "menu_print_preview")->trigger();
        EXPECT_TRUE(close->bAnswered);
    }
    {
        const auto cancel = Dismiss<QPrintDialog>();
        Named<QAction>(*v.form, "menu_print_cell")->trigger();
        EXPECT_TRUE(cancel->bAnswered);
    }
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    {
        const auto confirm = ConfirmPrintDialog();
        Named<QAction>(*v.form, "menu_print_format")->trigger();
        EXPECT_TRUE(confirm->bAnswered);
    }
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    const QRegularExpression name(QStringLiteral("^\\d{8}-\\d{6}-(\\d{3})-.+\\.pdf$"));
    std::vector<int> counters;
    for (const QString& file : files) {
        const QRegularExpressionMatch match = name.match(file);
        EXPECT_TRUE(match.hasMatch()) << file.toStdString();
        counters.push_back(match.captured(1).toInt());
    }
    std::sort(counters.begin(), counters.end());
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3})) << files.join(u'|').toStdString();
}

// Every PDF the viewer writes is made as other new documents are, whatever
// the way: a print, a batch's joined file, 导出PDF.
TEST_F(PrintFiles, EveryPdfGetsTheModeOfTheUsersMask)
{
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const ScopedUmask masked(mask);
        const QString folder = FreshFolder("mask" + std::to_string(mask));
        PrintCurrent();
        Named<QToolButton>(*dialog, "tbtn_print")->click();
        const std::filesystem::path exported = tmp / ("export" + std::to_string(mask) + ".pdf");
        const auto answer = AnswerFileDialog(exported);
        SeenBox seen;
        const auto box = CatchMessageBox(seen);
        RunAsEvent(dialog.get(), [&] { Named<QAction>(*dialog, "act_export_pdf")->trigger(); });
        ASSERT_TRUE(answer->bAnswered);

        QStringList files;
        for (const QString& file : QDir(folder).entryList(QDir::Files))
            files << QDir(folder).filePath(file);
        ASSERT_EQ(files.size(), 2);
        files << QString::fromStdString(exported.string());
        for (const QString& file : files)
            EXPECT_EQ(ModeOf(file), 0666 & ~mask) << file.toStdString();
    }
}
