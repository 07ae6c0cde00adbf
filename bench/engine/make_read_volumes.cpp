// Makes the files that read_pages_processes.sh reads: an enciphered volume of
// 1 MiB documents at 1 KiB pages, the same volume deciphered (a plain volume
// for the same engine), and the same pages with the stock header for Debian's
// sqlite3. All three hold the same pages in the same places.
//
//   bench_engine_make_read_volumes DIR KEY [DOCUMENTS]
#include "page_codec.h"
#include "zkdb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kPage = 1024;

bool makeVolume(const std::string& path, const std::string& key, int documents)
{
    zkdb* db = nullptr;
    if (zkdb_open(path.c_str(), &db) != SQLITE_OK ||
        zkdb_key(db, key.data(), int(key.size())) != SQLITE_OK) {
        zkdb_close(db);
        return false;
    }
    // The recursive query yields 1 to documents, one 1 MiB blob each, so 256 makes about 256 MiB.
    // Row 1 comes before the limit is tested, so 0 still makes one document.
    const std::string sql =
        "PRAGMA page_size=1024; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE Object(ID INTEGER PRIMARY KEY, Data BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
        std::to_string(documents) + ") INSERT INTO Object SELECT i, randomblob(1048576) FROM n;";
    char* err = nullptr;
    const int rc = zkdb_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK)
        std::fprintf(stderr, "make_read_volumes: %s\n", err ? err : "failed");
    zkdb_free(err);
    zkdb_close(db);
    return rc == SQLITE_OK;
}

// Works on the raw file: one page-long keystream is XORed onto every page alike, which restores
// the bytes because a second XOR cancels the first.
bool decipher(const std::string& from, const std::string& key, const std::string& plain,
              const std::string& stock)
{
    std::vector<unsigned char> ks(kPage);
    if (zkdbCipherKeystream(key.data(), key.size(), ks.data(), ks.size()) != 0)
        return false;
    std::ifstream in(from, std::ios::binary);
    std::ofstream outPlain(plain, std::ios::binary | std::ios::trunc);
    std::ofstream outStock(stock, std::ios::binary | std::ios::trunc);
    std::vector<char> page(kPage);
    bool first = true;
    while (in.read(page.data(), std::streamsize(kPage))) {
        for (size_t j = 0; j < kPage; ++j)
            page[j] = char(page[j] ^ char(ks[j]));
        outPlain.write(page.data(), std::streamsize(kPage));
        // Only page 1 carries the file header. The plain copy is already written and keeps its
        // own; the 16 bytes are 15 characters and the closing zero.
        if (first)
            std::memcpy(page.data(), "SQLite format 3", 16);
        first = false;
        outStock.write(page.data(), std::streamsize(kPage));
    }
    // A trailing piece of, say, 300 bytes leaves gcount at 300 and fails, as does an input that
    // never opened, since it never reaches eof.
    return in.eof() && in.gcount() == 0 && outPlain.good() && outStock.good();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR KEY [DOCUMENTS]\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    const std::string key = argv[2];
    const int documents = argc > 3 ? std::atoi(argv[3]) : 256;
    fs::create_directories(dir);
    const std::string keyed = (dir / "keyed.zkv4").string();
    // CREATE TABLE would fail on a volume left by an earlier run.
    fs::remove(keyed);
    if (!makeVolume(keyed, key, documents) ||
        !decipher(keyed, key, (dir / "plain.zkv4").string(), (dir / "stock.db").string())) {
        std::fprintf(stderr, "make_read_volumes: could not make the volumes in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
