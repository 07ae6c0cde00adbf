// bench_sheet_core: reading, writing and the JSON form of generated
// documents (makeBenchDocument). The headline figure is BM_Read/1000/100:
// a 100,000-cell document (1000 rows × 100 columns), target < 50 ms.
#include "BenchDocument.h"
#include "SheetDocument.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// The figure is the high-water mark of the whole process and never falls, so a benchmark run after
// a hungrier one reports that one's peak. Linux counts it in KiB, hence the division.
double maxRssMiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

void BM_Read(benchmark::State& state)
{
    // Built and written once, before the loop, so that only readDocument is timed.
    const QByteArray bytes = zksheet::writeDocument(
        zksheet::makeBenchDocument(int(state.range(0)), int(state.range(1))));
    size_t cells = 0;
    for (auto _ : state) {
        zksheet::DocumentResult r = zksheet::readDocument(bytes);
        // SkipWithError does not leave the loop body. The lines below still run for this pass,
        // which is why r is tested again before it is dereferenced.
        if (!r.ok())
            state.SkipWithError("read failed");
        cells = r.ok() ? r->sheets[0].cells.size() : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["cells"] = double(cells);
    state.counters["bytes"] = double(bytes.size());
    state.counters["maxrss_MiB"] = maxRssMiB();
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
// Arguments are rows, then columns. The first two shapes both have 100,000 cells, so they differ
// only in how rows and columns share them; the third has 1,000,000.
BENCHMARK(BM_Read)
    ->Args({1000, 100})
    ->Args({5000, 20})
    ->Args({100000, 10})
    ->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state)
{
    const zksheet::Document d =
        zksheet::makeBenchDocument(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zksheet::writeDocument(d));
}
BENCHMARK(BM_Write)->Args({1000, 100})->Unit(benchmark::kMillisecond);

void BM_ToJson(benchmark::State& state)
{
    const zksheet::Document d =
        zksheet::makeBenchDocument(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zksheet::documentToJson(d));
}
BENCHMARK(BM_ToJson)->Args({1000, 100})->Unit(benchmark::kMillisecond);

void BM_FromJson(benchmark::State& state)
{
    const QByteArray json = zksheet::documentToJson(
        zksheet::makeBenchDocument(int(state.range(0)), int(state.range(1))));
    for (auto _ : state) {
        zksheet::DocumentResult r = zksheet::documentFromJson(json);
        if (!r.ok())
            state.SkipWithError("JSON read failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FromJson)->Args({1000, 100})->Unit(benchmark::kMillisecond);

void BM_FromCsv(benchmark::State& state)
{
    QByteArray csv;
    const int rows = int(state.range(0)), cols = int(state.range(1));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c)
                csv += ',';
            // Odd columns are quoted text and even ones plain numbers, so both kinds of field are
            // parsed: row 3 starts 1.5,"项目 3",3.5.
            csv += (c % 2) ? QByteArray("\"项目 ") + QByteArray::number(r) + "\""
                           : QByteArray::number(r * 0.5 + c);
        }
        csv += "\r\n";
    }
    for (auto _ : state) {
        zksheet::DocumentResult r = zksheet::documentFromCsv(csv, QStringLiteral("bench"));
        if (!r.ok())
            state.SkipWithError("CSV import failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FromCsv)->Args({1000, 100})->Unit(benchmark::kMillisecond);

void BM_VisibleRect(benchmark::State& state)
{
    // What a paint does: the cells of a 40 × 15 window somewhere in the sheet.
    const zksheet::Document d = zksheet::makeBenchDocument(100000, 10);
    const zksheet::Sheet& sh = d.sheets[0];
    int r0 = 0;
    for (auto _ : state) {
        size_t n = 0;
        int top = sh.rowAtY(sh.rowY(r0));
        // Both ends of each range count: columns 0 to 14, rows top to top + 39. The sheet has 10
        // columns, so the window reaches past its right edge.
        sh.forEachCellIn(0, top, 14, top + 39,
                         [&](const zksheet::Cell& c) { n += size_t(c.text.size()); });
        benchmark::DoNotOptimize(n);
        // Jumps about instead of scrolling: 0, 7919, and so on to 95028, then 3947. The step
        // shares no factor with 99000, so every start row comes up before one repeats, and the
        // window's last row stays below 100,000.
        r0 = (r0 + 7919) % 99000;
    }
}
BENCHMARK(BM_VisibleRect);

} // namespace

BENCHMARK_MAIN();
