// Opening the project print dialog on a volume of 100,000 nodes without any
// index: the whole tree must come from one query, not one full scan per node.
#include "DataProvider/volume/VolumeKey.h"
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "app/tree/PrintTree.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_PrintProjectForm.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

constexpr int NodeCount = 100'000;

// Folders of up to ten children, filled breadth first, inserted in shuffled
// order so that no parent's children lie together in the file.
class BigVolume
{
public:
    BigVolume()
    {
        zktest::VolumeSpec spec;
        spec.bIndex = false;
        spec.images = {{1, zktest::PngBytes(Qt::darkYellow)},
                       {2, zktest::PngBytes(Qt::yellow)},
                       {3, zktest::PngBytes(Qt::blue)}};
        std::vector<int> ids(NodeCount);
        for (int i = 0; i < NodeCount; ++i)
            ids[static_cast<std::size_t>(i)] = i + 1;
        std::mt19937 random(2024);
        std::shuffle(ids.begin(), ids.end(), random);
        spec.nodes.reserve(ids.size());
        for (const int id : ids) {
            const bool bFolder = id * 10 < NodeCount;
            spec.nodes.push_back({id, id <= 10 ? 0 : (id - 1) / 10, bFolder ? 1 : 2,
                                  bFolder ? 1 : 3, "节点 " + std::to_string(id), bFolder ? 0 : id});
        }
        zktest::WriteVolume(folder / "big.zkv4", spec);
        const VolumeKey key = VolumeKey::FromEnvironment();
        dataModule.pDataBase = std::make_unique<TDataBase>(
            QFile::encodeName(QString::fromStdString((folder / "big.zkv4").string())).toStdString(),
            &key);
    }

    zktest::TempFolder folder;
    TDataModule1 dataModule;
};

BigVolume& Volume()
{
    static BigVolume volume;
    return volume;
}

// Construction reads the pictures and the whole tree; then the dialog shows
// and lays itself out. Construction never touches the sheet control.
void BM_OpenPrintDialog(benchmark::State& state)
{
    BigVolume& volume = Volume();
    for (auto _ : state) {
        auto dialog =
            std::make_unique<TFormPrintProject>(nullptr, volume.dataModule, nullptr, false, false);
        dialog->show();
        QApplication::processEvents();
        state.PauseTiming();
        if (zktest::Named<TPrintTree>(*dialog, "tv_project")->model()->rowCount() != 10)
            state.SkipWithError("the tree is not complete");
        dialog.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = NodeCount;
}
BENCHMARK(BM_OpenPrintDialog)->Unit(benchmark::kMillisecond)->Iterations(5);

// Check all, expand all and closing again, on the same tree.
void BM_CheckExpandClose(benchmark::State& state)
{
    BigVolume& volume = Volume();
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog =
            std::make_unique<TFormPrintProject>(nullptr, volume.dataModule, nullptr, false, false);
        dialog->show();
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->tbtn_check_allClick();
        dialog->tbtn_expand_allClick();
        QApplication::processEvents();
        dialog.reset();
    }
}
BENCHMARK(BM_CheckExpandClose)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZKVIEWER_VOLUME_KEY"))
        qputenv("ZKVIEWER_VOLUME_KEY", zktest::TestKey);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
