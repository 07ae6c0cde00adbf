// Reading every page of a 64 MB volume: enciphered against the same content in
// the clear (same engine), and against Debian's stock SQLite reading the
// deciphered copy. Each iteration opens a fresh connection, so every page goes
// through the pager (and the cipher) once; the OS file cache is warm.
#include "page_codec.h"
#include "stock_reader.h"
#include "zkdb.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string kKey = "BENCHMARKKEY0001";
// Counting rows walks every leaf page of the table and does no work per row,
// so the pages themselves are what is measured.
const char* kScan = "SELECT count(*) FROM pages";
constexpr int kRows = 80000; // one ~800-byte row per 1024-byte page: ~70 MB

struct Volumes
{
    fs::path dir = fs::temp_directory_path() / "zkviewer-bench-engine";
    std::string keyed = (dir / "keyed.zkv4").string();
    std::string plain = (dir / "plain.zkv4").string();
    std::string stock = (dir / "stock.db").string();

    Volumes()
    {
        fs::create_directories(dir);
        if (!fs::exists(keyed))
            make(keyed, true);
        if (!fs::exists(plain))
            make(plain, false);
        if (!fs::exists(stock))
            decipherToStock();
    }

    static void make(const std::string& path, bool withKey)
    {
        zkdb* db = nullptr;
        zkdb_open(path.c_str(), &db);
        if (withKey)
            zkdb_key(db, kKey.data(), int(kKey.size()));
        zkdb_exec(db,
                  "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                  "CREATE TABLE pages(id INTEGER PRIMARY KEY, payload TEXT);"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<80000) "
                  "INSERT INTO pages SELECT i, printf('%.800c', char(65 + i % 26)) FROM n;",
                  nullptr, nullptr, nullptr);
        zkdb_close(db);
    }

    void decipherToStock() const
    {
        std::ifstream in(keyed, std::ios::binary);
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<unsigned char> ks(1024);
        zkdbCipherKeystream(kKey.data(), kKey.size(), ks.data(), ks.size());
        for (size_t p = 0; p < bytes.size(); p += 1024)
            for (size_t j = 0; j < 1024; ++j)
                bytes[p + j] ^= ks[j];
        std::memcpy(bytes.data(), "SQLite format 3\0", 16);
        std::ofstream out(stock, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

Volumes& volumes()
{
    static Volumes v;
    return v;
}

int64_t engineScan(const std::string& path, bool withKey)
{
    zkdb* db = nullptr;
    zkdb_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (withKey)
        zkdb_key(db, kKey.data(), int(kKey.size()));
    zkdb_stmt* st = nullptr;
    int64_t v = -1;
    if (zkdb_prepare_v2(db, kScan, -1, &st, nullptr) == SQLITE_OK && zkdb_step(st) == SQLITE_ROW)
        v = zkdb_column_int64(st, 0);
    zkdb_finalize(st);
    zkdb_close(db);
    return v;
}

void setBytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}

void BM_ReadAllPages_Enciphered(benchmark::State& state)
{
    auto& v = volumes();
    for (auto _ : state)
        benchmark::DoNotOptimize(engineScan(v.keyed, true));
    if (engineScan(v.keyed, true) != int64_t(kRows))
        state.SkipWithError("enciphered volume did not read back");
    setBytes(state, v.keyed);
}

void BM_ReadAllPages_Plain(benchmark::State& state)
{
    auto& v = volumes();
    for (auto _ : state)
        benchmark::DoNotOptimize(engineScan(v.plain, false));
    setBytes(state, v.plain);
}

void BM_ReadAllPages_StockSqlite(benchmark::State& state)
{
    auto& v = volumes();
    for (auto _ : state)
        benchmark::DoNotOptimize(enginebench::stockScalar(v.stock, kScan));
    if (enginebench::stockScalar(v.stock, kScan) != int64_t(kRows))
        state.SkipWithError("deciphered copy did not read back");
    setBytes(state, v.stock);
}

} // namespace

BENCHMARK(BM_ReadAllPages_Enciphered)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReadAllPages_Plain)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReadAllPages_StockSqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
