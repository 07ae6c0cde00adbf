// The viewer's speed where volumes are large: opening to the first tree,
// expanding everything, finding a node by name, and showing a large table.
#include "BenchVolumes.h"
#include "BenchWindow.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "TCell.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Window
{
    Window() : form(dataModule, std::make_unique<TCell>())
    {
        form.setWindowState(Qt::WindowNoState);
        form.resize(1280, 900);
        form.show();
        QApplication::processEvents();
    }
    TDataModule1 dataModule;
    TFormMain form;
};

QString PathOf(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

void BM_OpenOneGigabyteVolume(benchmark::State& state)
{
    const QString file = PathOf(appbench::BigVolume());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.toStdString()));
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        w.form.CloseVolume();
        state.ResumeTiming();
        w.form.OpenVolume(file);
    }
    state.counters["top_nodes"] = ProjectTreeOf(w.form)->model()->rowCount();
}
BENCHMARK(BM_OpenOneGigabyteVolume)->Unit(benchmark::kMillisecond)->Iterations(20);

// The top level and its children in one pass: on a volume without an index
// the children's query scans the whole tree once.
void BM_Open100kNodeTreeNoIndex(benchmark::State& state)
{
    const QString file = PathOf(appbench::WideTreeVolume());
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        w.form.CloseVolume();
        state.ResumeTiming();
        w.form.OpenVolume(file);
    }
    state.counters["nodes_read"] =
        static_cast<double>(ProjectTreeOf(w.form)->ProjectModel()->NodeCount());
}
BENCHMARK(BM_Open100kNodeTreeNoIndex)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ExpandAll100kNodesNoIndex(benchmark::State& state)
{
    const QString file = PathOf(appbench::WideTreeVolume());
    Window w;
    int nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.form.OpenVolume(file);
        QApplication::processEvents();
        state.ResumeTiming();
        w.form.menu_expand_allClick();
        // Until the expanded tree has been laid out and painted.
        ProjectTreeOf(w.form)->viewport()->repaint();
        state.PauseTiming();
        nodes = static_cast<int>(ProjectTreeOf(w.form)->ProjectModel()->NodeCount());
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ExpandAll100kNodesNoIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CollapseAll100kNodesNoIndex(benchmark::State& state)
{
    const QString file = PathOf(appbench::WideTreeVolume());
    Window w;
    w.form.OpenVolume(file);
    for (auto _ : state) {
        state.PauseTiming();
        w.form.menu_expand_allClick();
        ProjectTreeOf(w.form)->viewport()->repaint();
        state.ResumeTiming();
        w.form.menu_collapse_allClick();
        ProjectTreeOf(w.form)->viewport()->repaint();
    }
}
BENCHMARK(BM_CollapseAll100kNodesNoIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstExpansionOf99ChildrenNoIndex(benchmark::State& state)
{
    const QString file = PathOf(appbench::WideTreeVolume());
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        w.form.OpenVolume(file);
        const QModelIndex top = ProjectTreeOf(w.form)->model()->index(0, 0);
        ProjectTreeOf(w.form)->expand(top);
        const QModelIndex folder = ProjectTreeOf(w.form)->model()->index(0, 0, top);
        state.ResumeTiming();
        // Reads one level ahead: the grandchildren of 99 tables.
        ProjectTreeOf(w.form)->expand(folder);
        ProjectTreeOf(w.form)->viewport()->repaint();
    }
}
BENCHMARK(BM_FirstExpansionOf99ChildrenNoIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer of the find benchmarks: the one query that reads the whole tree.
void BM_ReadWholeTree100kNodesNoIndex(benchmark::State& state)
{
    const QString file = PathOf(appbench::WideTreeVolume());
    Window w;
    w.form.OpenVolume(file);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = TTreeNodeRows::Load(*w.dataModule.pDataBase, ProjectTreeId).Size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ReadWholeTree100kNodesNoIndex)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first search after an open, without an index: the whole tree read in one
// query, walked to the hit, the way to it opened, the hit selected and shown.
// Arg 0: a top-level folder near the end, going forward (a walk over 99% of
// the nodes); arg 1: the very last node, two levels down, going back from the
// first (a walk over every node, and two folders opened).
void BM_FindFirstHitAmong100kNodesNoIndex(benchmark::State& state)
{
    const QString file = PathOf(appbench::WideTreeVolume());
    const bool bLast = state.range(0) == 1;
    const QString text = bLast ? QStringLiteral("检验批记录 98") : QStringLiteral("单位工程 99");
    Window w;
    QString found;
    for (auto _ : state) {
        state.PauseTiming();
        w.form.OpenVolume(file);
        ProjectTreeOf(w.form)->SelectNode(ProjectTreeOf(w.form)->model()->index(0, 0));
        QApplication::processEvents();
        state.ResumeTiming();
        if (!w.form.FindInTree(text, !bLast))
            state.SkipWithError("not found");
        ProjectTreeOf(w.form)->viewport()->repaint();
        state.PauseTiming();
        const QModelIndex hit = ProjectTreeOf(w.form)->currentIndex();
        found = hit.parent().isValid()
                    ? hit.parent().parent().data().toString() + u'/' + hit.data().toString()
                    : hit.data().toString();
        state.ResumeTiming();
    }
    state.SetLabel(found.toStdString());
}
BENCHMARK(BM_FindFirstHitAmong100kNodesNoIndex)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_ShowTableOf100kCells(benchmark::State& state)
{
    const QString file = PathOf(appbench::LargeTableVolume());
    Window w;
    w.form.OpenVolume(file);
    ProjectTreeOf(w.form)->SelectNode(ProjectTreeOf(w.form)->model()->index(0, 0));
    for (auto _ : state) {
        w.form.tv_projectDblClick();
        // Until the first screen of the table has been painted.
        w.form.Control().widget()->repaint();
    }
    auto* cell = static_cast<TCell*>(&w.form.Control());
    state.counters["cells"] = static_cast<double>(cell->document().sheets.at(0).cells.size());
}
BENCHMARK(BM_ShowTableOf100kCells)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZKVIEWER_VOLUME_KEY", appbench::BenchKey.c_str());
    qunsetenv("ZKVIEWER_VOLUME_KEY_FILE");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
