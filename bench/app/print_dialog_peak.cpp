// 打印工程 on one volume, as a process of its own: opens the volume in the main
// window, notes the peak resident size, then builds and shows the print
// dialog with its whole tree and times check all and uncheck all. Prints the
// time the dialog took to open, the two commands' times, and the peak before
// and after the dialog. The key comes from ZKVIEWER_VOLUME_KEY.
//
//   print_dialog_peak FILE
#include "BenchWindow.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"
#include "app/windows/Unit_PrintProjectForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <QTreeView>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: print_dialog_peak FILE\n");
        return 2;
    }
    TDataModule1 dataModule;
    const std::unique_ptr<TFormMain> window = ShowBenchWindow(dataModule);
    TFormMain& form = *window;
    form.OpenVolume(QString::fromLocal8Bit(argv[1]));
    QApplication::processEvents();
    if (!dataModule.pDataBase) {
        std::fprintf(stderr, "print_dialog_peak: the volume did not open\n");
        return 1;
    }
    const long mainPeak = PeakKilobytes();

    QElapsedTimer timer;
    timer.start();
    TFormPrintProject dialog(&form, dataModule, &form.Control(), false, false);
    dialog.show();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("tv_project"));
    tree->viewport()->repaint();
    const qint64 opened = timer.elapsed();

    const auto timed = [&](const char* button) {
        QElapsedTimer command;
        command.start();
        dialog.findChild<QToolButton*>(QString::fromLatin1(button))->click();
        tree->viewport()->repaint();
        return command.elapsed();
    };
    const qint64 checkAll = timed("tbtn_check_all");
    const qint64 uncheckAll = timed("tbtn_uncheck_all");

    std::printf("print dialog: opened in %lld ms; check all %lld ms, uncheck all %lld ms; "
                "peak resident %ld KB before the dialog, %ld KB with it\n",
                static_cast<long long>(opened), static_cast<long long>(checkAll),
                static_cast<long long>(uncheckAll), mainPeak, PeakKilobytes());
    return 0;
}
