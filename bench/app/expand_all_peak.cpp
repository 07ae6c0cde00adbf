// The main window's expand-all on one volume, as a process of its own so that
// its peak memory can be read: opens the volume in a real window (offscreen),
// expands everything and paints, then prints the time of the command and the
// process's peak resident size, and the window's longest pause while the
// whole tree is read: the longest wait of a 10 ms timer between two of its
// ticks while the read lasts (expand-all's own layout comes after it). With --scroll it then also
// paints a screen of rows at places spread over the open tree and prints how long that took; a
// process timed as open and expand-all runs without it. The key comes from
// ZKVIEWER_VOLUME_KEY.
//
//   expand_all_peak [--scroll] FILE
#include "BenchWindow.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/WholeTreeRead.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    const bool bScroll = argc == 3 && std::strcmp(argv[1], "--scroll") == 0;
    if (argc != 2 && !bScroll) {
        std::fprintf(stderr, "usage: expand_all_peak [--scroll] FILE\n");
        return 2;
    }
    const char* file = argv[argc - 1];
    TDataModule1 dataModule;
    const std::unique_ptr<TFormMain> window = ShowBenchWindow(dataModule);
    TFormMain& form = *window;

    // The timer ticks all along; only its waits while the read lasts count.
    auto* read = form.findChild<TWholeTreeRead*>(QStringLiteral("tree_read"));
    QElapsedTimer clock;
    clock.start();
    bool bReading = false;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        if (bReading)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    };
    QObject::connect(read, &TWholeTreeRead::Started, [&] {
        bReading = true;
        lastTick = clock.nsecsElapsed();
    });
    QObject::connect(read, &TWholeTreeRead::Ended, [&] {
        tick();
        bReading = false;
    });
    QTimer ticker;
    ticker.setInterval(10);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();

    QElapsedTimer opening;
    opening.start();
    form.OpenVolume(QString::fromLocal8Bit(file));
    QApplication::processEvents();
    const qint64 openMs = opening.elapsed();
    if (!dataModule.pDataBase) {
        std::fprintf(stderr, "expand_all_peak: the volume did not open\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    form.menu_expand_allClick();
    ProjectTreeOf(form)->viewport()->repaint();
    const qint64 elapsed = timer.elapsed();

    const auto nodes = static_cast<long>(ProjectTreeOf(form)->ProjectModel()->NodeCount());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    ticker.stop();
    std::printf("open: %lld ms; expand-all: %ld nodes in %lld ms; peak resident %ld KB; "
                "longest pause while the tree was read: %.1f ms\n",
                static_cast<long long>(openMs), nodes, static_cast<long long>(elapsed),
                usage.ru_maxrss, static_cast<double>(longestGap) / 1e6);
    if (!bScroll)
        return 0;

    // Scrolling: a screen of rows painted at places spread over the tree.
    QScrollBar* bar = ProjectTreeOf(form)->verticalScrollBar();
    std::vector<qint64> paints;
    for (int step = 1; step <= 20; ++step) {
        bar->setValue(static_cast<int>(static_cast<qint64>(bar->maximum()) * step / 21));
        QElapsedTimer paint;
        paint.start();
        ProjectTreeOf(form)->viewport()->repaint();
        paints.push_back(paint.nsecsElapsed());
    }
    std::sort(paints.begin(), paints.end());
    std::printf("a screen of rows painted in %.2f ms (median), %.2f ms (slowest)\n",
                paints[paints.size() / 2] / 1e6, paints.back() / 1e6);
    return 0;
}
