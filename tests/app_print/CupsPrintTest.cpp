// The real print path: a private CUPS scheduler with a cups-pdf queue as the
// system's default printer, a table printed through the viewer, and the
// finished jobs' PDFs with the expected page counts.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "ViewerHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// Exit status of the helper when this machine cannot run the test at all.
constexpr int CannotRunHere = 3;

// Starts the helper's scheduler and stops it again on every way out.
class CupsQueue
{
public:
    explicit CupsQueue(const std::filesystem::path& dir) : dir(dir)
    {
        QProcess start;
        start.start(QStringLiteral(CUPS_QUEUE_SCRIPT),
                    {QStringLiteral("start"), QString::fromStdString(dir.string())});
        if (!start.waitForFinished(60000)) {
            reason = "the helper did not finish";
            return;
        }
        status = start.exitCode();
        reason = QString::fromUtf8(start.readAllStandardError()).trimmed().toStdString();
        for (const QString& line : QString::fromUtf8(start.readAllStandardOutput()).split('\n')) {
            if (line.startsWith(QStringLiteral("socket=")))
                socket = line.mid(7);
            else if (line.startsWith(QStringLiteral("out=")))
                out = line.mid(4);
        }
    }
    ~CupsQueue()
    {
        QProcess stop;
        stop.start(QStringLiteral(CUPS_QUEUE_SCRIPT),
                   {QStringLiteral("stop"), QString::fromStdString(dir.string())});
        stop.waitForFinished(30000);
    }
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    bool Running() const { return status == 0 && !socket.isEmpty() && !out.isEmpty(); }

    // Jobs of the queue that have completed.
    int CompletedJobs() const
    {
        QProcess run;
        run.start(QStringLiteral("lpstat"),
                  {QStringLiteral("-h"), socket, QStringLiteral("-W"), QStringLiteral("completed"),
                   QStringLiteral("-o"), QStringLiteral("zkpdf")});
        if (!run.waitForFinished(10000) || run.exitCode() != 0)
            return -1;
        return static_cast<int>(
            QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
    }

    // What the scheduler says about the jobs, and its log's last lines.
    std::string Diagnosis() const
    {
        QProcess run;
        run.start(QStringLiteral("lpstat"),
                  {QStringLiteral("-h"), socket, QStringLiteral("-W"), QStringLiteral("all"),
                   QStringLiteral("-l"), QStringLiteral("-o")});
        run.waitForFinished(10000);
        QFile log(QString::fromStdString((dir / "log" / "error_log").string()));
        log.open(QIODevice::ReadOnly);
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
        return (QString::fromUtf8(run.readAllStandardOutput()) + "\n" +
                lines.mid(std::max<qsizetype>(0, lines.size() - 20)).join('\n'))
            .toStdString();
    }

    std::filesystem::path dir;
    int status = -1;
    std::string reason;
    QString socket;
    QString out;
};

// The PDFs in folder that were not there before, once none of them grows any more.
QStringList NewPdfs(const QString& folder, const QStringList& before)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList({"*.pdf"}, QDir::Files))
        if (!before.contains(name))
            found << QDir(folder).filePath(name);
    return found;
}

// Two sheets: one page, and three pages of rows.
QByteArray PagedDocument()
{
    FormSheet one{QStringLiteral("ZKONE"), 2, 2, {{0, 0, QStringLiteral("ONE"), 0}}};
    FormSheet three{QStringLiteral("ZKTHREE"), 2, 120, {}};
    for (int row = 0; row < 120; ++row)
        three.cells.push_back({0, row, QStringLiteral("ROW%1").arg(row), 0});
    return FormDocument({one, three});
}

} // namespace

TEST(CupsPrintPath, TableThroughTheViewerEndsAsFinishedJobsWithTheirPages)
{
    TempFolder tmp;
    // The scheduler's filters run as another user and read the spool in here.
    std::filesystem::permissions(
        tmp.Path(), std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
        std::filesystem::perm_options::add);
    const CupsQueue cups(tmp / "cups");
    if (cups.status == CannotRunHere)
        GTEST_SKIP() << "CUPS with cups-pdf cannot run here: " << cups.reason;
    ASSERT_TRUE(cups.Running()) << "the private CUPS scheduler did not start: " << cups.reason;
    // Before anything in this process asks the print system.
    qputenv("CUPS_SERVER", cups.socket.toUtf8());
    if (!QPrinterInfo::availablePrinterNames().contains(QStringLiteral("zkpdf")))
        GTEST_SKIP() << "Qt's CUPS print support does not see the queue (plugin missing?)";
    EXPECT_EQ(QPrinterInfo::defaultPrinterName(), QStringLiteral("zkpdf"));

    const bool bOutExisted = QFileInfo::exists(cups.out);
    const QStringList before = QDir(cups.out).entryList({"*.pdf"}, QDir::Files);
    VolumeSpec spec;
    spec.nodes = {{1, 0, 2, 3, "两页表", 1}};
    spec.objects = {{1, PagedDocument()}};
    WriteVolume(tmp / "cups.zkv4", spec);

    PrintViewer v(true);
    v.Open(tmp / "cups.zkv4");
    // The batch: both sheets, one job each, no dialog.
    {
        const auto dialog = v.Dialog();
        Named<QToolButton>(*dialog, "tbtn_check_all")->click();
        Named<QToolButton>(*dialog, "tbtn_print")->click();
    }
    // Print current from the main window: the print dialog, confirmed.
    v.Show(QStringLiteral("两页表"));
    v.realCell->setCurrentSheet(1);
    const auto confirm = ConfirmPrintDialog();
    v.form->menu_print_cellClick();
    EXPECT_TRUE(confirm->bAnswered);

    // Three finished jobs: their three files, each a whole PDF. The scheduler's
    // job history can lag behind the files, so the files decide.
    QStringList pdfs;
    const bool bDone = QTest::qWaitFor(
        [&] {
            pdfs = NewPdfs(cups.out, before);
            if (pdfs.size() < 3)
                return false;
            for (const QString& pdf : pdfs)
                if (PdfPages(pdf.toStdString()) <= 0)
                    return false;
            return true;
        },
        90000);
    // Let cups-pdf finish writing: the files' sizes stop changing.
    auto sizes = [&] {
        qint64 total = 0;
        for (const QString& pdf : NewPdfs(cups.out, before))
            total += QFileInfo(pdf).size();
        return total;
    };
    for (qint64 last = -1, now = sizes(); now != last; last = now, now = sizes())
        QTest::qWait(500);
    pdfs = NewPdfs(cups.out, before);
    struct Cleanup
    {
        const QStringList& files;
        QString folder;
        bool bRemoveFolder;
        ~Cleanup()
        {
            for (const QString& file : files)
                QFile::remove(file);
            if (bRemoveFolder)
                QDir().rmdir(folder);
        }
    } cleanup{pdfs, cups.out, !bOutExisted};
    ASSERT_TRUE(bDone) << "completed jobs: " << cups.CompletedJobs()
                       << ", new files: " << pdfs.join(' ').toStdString() << "\n"
                       << cups.Diagnosis();
    ASSERT_EQ(pdfs.size(), 3);

    std::multiset<std::pair<std::string, int>> pages;
    for (const QString& pdf : pdfs) {
        const std::string name = QFileInfo(pdf).fileName().toStdString();
        const std::string sheet = name.find("ZKTHREE") != std::string::npos ? "ZKTHREE"
                                  : name.find("ZKONE") != std::string::npos ? "ZKONE"
                                                                            : name;
        pages.insert({sheet, PdfPages(pdf.toStdString())});
    }
    const std::multiset<std::pair<std::string, int>> expected = {
        {"ZKONE", 1}, {"ZKTHREE", 3}, {"ZKTHREE", 3}};
    EXPECT_EQ(pages, expected);
}
