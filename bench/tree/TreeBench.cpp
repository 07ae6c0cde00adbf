// zkvol tree over a volume of 100,000 nodes with no index: the whole tree must
// come from one query, not one full scan per node.
#include "Command.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "DataProvider/volume/VolumeKey.h"
#include "TempFolder.h"
#include "VolumeFixture.h"
#include "VolumeWriter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr int NodeCount = 100'000;

// Discards what is printed, so the benchmarks time the making of the output and not a terminal or
// file. No put area is set, so characters arrive through these two overrides; both report success,
// or the stream would turn bad and skip later writes.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Folders of up to ten children, filled breadth first, inserted in shuffled
// order so that no parent's children lie together in the file.
class BigVolume
{
public:
    BigVolume() : path(dir.File("big.zkv4"))
    {
        VolumeWriter writer(
            path, zktest::TestKey,
            {.bKeyedIds = true, .bTreeIndex = false, .pageSize = std::nullopt, .bJournal = true});
        std::vector<int> ids(NodeCount);
        for (int i = 0; i < NodeCount; ++i)
            ids[static_cast<std::size_t>(i)] = i + 1;
        // A fixed seed gives the same insertion order on each run with one standard library, so
        // timings can be compared.
        std::mt19937 random(2024);
        std::shuffle(ids.begin(), ids.end(), random);
        for (const int id : ids) {
            // Ids 1 to 9999 are folders and 10000 to 100000 tables. Folder p holds ids 10p + 1 to
            // 10p + 10: folder 1 has 11 to 20, folder 9999 has 99991 to 100000. Ids 1 to 10 lie
            // under parent 0.
            const bool bFolder = id * 10 < NodeCount;
            writer.AddNode({.id = id,
                            .parentId = id <= 10 ? 0 : (id - 1) / 10,
                            .type = bFolder ? FolderNodeType : TableNodeType,
                            .imageId = bFolder ? 1 : 3,
                            .name = "节点 " + std::to_string(id),
                            .objectId = bFolder ? 0 : id,
                            .treeId = ProjectTreeId});
        }
        writer.Commit();
    }

    // Must stay declared before path, which is initialised from it.
    zktest::TempFolder dir;
    const std::string path;
};

const BigVolume& Volume()
{
    // Built on the first call and shared by the benchmarks after that. Callers fetch it before
    // their timed loop, so the cost of building stays out of the figures.
    static const BigVolume volume;
    return volume;
}

void BM_ZkvolTreeTsv(benchmark::State& state)
{
    const std::vector<std::string> args{"tree", "--tsv", Volume().path};
    NullBuffer nothing;
    std::ostream out(&nothing);
    CommandIo io{out, out};
    for (auto _ : state) {
        if (ZkvolMain(args, io) != 0)
            state.SkipWithError("zkvol tree failed");
    }
    state.counters["nodes"] = NodeCount;
}
BENCHMARK(BM_ZkvolTreeTsv)->Unit(benchmark::kMillisecond);

void BM_ZkvolTreeIndented(benchmark::State& state)
{
    const std::vector<std::string> args{"tree", Volume().path};
    NullBuffer nothing;
    std::ostream out(&nothing);
    CommandIo io{out, out};
    for (auto _ : state) {
        if (ZkvolMain(args, io) != 0)
            state.SkipWithError("zkvol tree failed");
    }
}
BENCHMARK(BM_ZkvolTreeIndented)->Unit(benchmark::kMillisecond);

// The real program, started as a user starts it, output to /dev/null.
void BM_ZkvolProcess(benchmark::State& state)
{
    std::string program = ZKVOL_PATH;
    std::string command = "tree";
    std::string tsv = "--tsv";
    std::string path = Volume().path;
    // posix_spawn takes pointers to non-const char, hence the named strings above; they must live
    // as long as this array. The null ends the list.
    char* argv[] = {program.data(), command.data(), tsv.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The order matters: waitpid needs the pid of a successful spawn, and WEXITSTATUS means
        // something only after a normal exit.
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("zkvol tree failed");
    }
    posix_spawn_file_actions_destroy(&actions);
}
// The work is done in a child process, whose CPU time the default clock of this process does not
// count, so wall time has to decide the result and the number of iterations.
BENCHMARK(BM_ZkvolProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The query and the grouping alone, without printing.
void BM_LoadWholeTree(benchmark::State& state)
{
    // Declared before db, which is given its address, so that it is destroyed after it.
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "bench key");
    const TDataBase db(Volume().path, &key);
    for (auto _ : state) {
        const TTreeNodeRows tree = TTreeNodeRows::Load(db, 1);
        benchmark::DoNotOptimize(tree.Size());
    }
}
BENCHMARK(BM_LoadWholeTree)->Unit(benchmark::kMillisecond);

// What one per-parent query costs here: a walk by per-parent queries pays it
// once for every node.
void BM_OnePerParentQuery(benchmark::State& state)
{
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "bench key");
    const TDataBase db(Volume().path, &key);
    std::int32_t parent = 0;
    for (auto _ : state) {
        const auto table = db.GetTreeNodes(1, parent);
        benchmark::DoNotOptimize(table->RowCount());
        // Visits 0, 7, 14 and on to 9996, then 3. As 7 and 10,000 share no factor, all parents
        // from 0 to 9999 come up, and each of them has exactly ten children.
        parent = (parent + 7) % 10'000;
    }
}
BENCHMARK(BM_OnePerParentQuery)->Unit(benchmark::kMillisecond);

} // namespace

// The key goes into the environment before anything runs, because the spawned program inherits it
// from there. It is the key the volume is written under.
int main(int argc, char** argv)
{
    ::setenv(VolumeKey::EnvKey, zktest::TestKey, 1);
    ::unsetenv(VolumeKey::EnvKeyFile);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left is a mistyped option, and stopping
    // here comes before the large volume is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
