// The control with a 100,000-cell document: reading it in, the first paint
// after that, and a 5,000-row sheet printed to PDF. Each benchmark reports
// the process's peak resident memory; run one at a time (--benchmark_filter)
// for a peak of its own. Runs on the offscreen platform.
#include "BenchDocument.h"
#include "PageLayout.h"
#include "PrintToPdf.h"
#include "SheetPrinter.h"
#include "TCell.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

// 10,000 rows × 10 columns.
const QByteArray& benchBytes()
{
    static const QByteArray bytes = zksheet::writeDocument(zksheet::makeBenchDocument(10000, 10));
    return bytes;
}

void BM_ReadDocument100k(benchmark::State& state)
{
    const QByteArray& bytes = benchBytes();
    for (auto _ : state) {
        zksheet::DocumentResult doc = zksheet::readDocument(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ReadDocument100k)->Unit(benchmark::kMillisecond);

void BM_ReadFromBuffer100k(benchmark::State& state)
{
    const QByteArray& bytes = benchBytes();
    TCell cell;
    cell.resize(1280, 800);
    for (auto _ : state)
        benchmark::DoNotOptimize(cell.ReadFromBuffer(bytes));
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ReadFromBuffer100k)->Unit(benchmark::kMillisecond);

// The very first paint of the process (cold font caches); meaningful when
// run on its own.
void BM_FirstPaint100kCold(benchmark::State& state)
{
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    TCell cell;
    cell.resize(image.size());
    cell.ReadFromBuffer(benchBytes());
    for (auto _ : state)
        cell.render(&image);
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_FirstPaint100kCold)->Unit(benchmark::kMillisecond)->Iterations(1);

// A fresh control each time: read (not timed), then the first full paint.
void BM_FirstPaint100k(benchmark::State& state)
{
    const QByteArray& bytes = benchBytes();
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto cell = std::make_unique<TCell>();
        cell->resize(image.size());
        cell->ReadFromBuffer(bytes);
        state.ResumeTiming();
        cell->render(&image);
        benchmark::ClobberMemory();
    }
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_FirstPaint100k)->Unit(benchmark::kMillisecond);

// Scrolled far down: painting must not depend on the rows above.
void BM_PaintScrolled100k(benchmark::State& state)
{
    TCell cell;
    cell.resize(1280, 800);
    cell.ReadFromBuffer(benchBytes());
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&cell, &end);
    if (cell.cursorCell().y() != 9999)
        state.SkipWithError("not scrolled to the end");
    QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        cell.render(&image);
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_PaintScrolled100k)->Unit(benchmark::kMillisecond);

void BM_ExportPdf5000Rows(benchmark::State& state)
{
    const zksheet::Document doc = zksheet::makeBenchDocument(5000, 10);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    for (auto _ : state) {
        if (!zksheet::render::printSheetToPdf(doc, 0, path, doc.sheets[0].print, false))
            state.SkipWithError("printing failed");
    }
    state.counters["pdf_KiB"] = QFileInfo(path).size() / 1024.0;
    const auto& sheet = doc.sheets[0];
    const QSizeF area =
        zksheet::render::pageLayoutFor(sheet.page).paintRect(QPageLayout::Inch).size() * 96.0;
    state.counters["pages"] = zksheet::render::planPages(doc, sheet, area, sheet.print).pageCount();
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_ExportPdf5000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
