// Small helpers for engine tests: a temporary folder, a connection that closes
// itself, and file byte access.
#pragma once

#include "zkdb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

// Sets up and inspects volumes for engine tests. TempDir gives a folder that is deleted with it,
// makeVolume fills a file through a short-lived connection, and a test then reopens the file
// through Db or reads its bytes. Db keeps the result codes of opening and keying instead of
// failing, and exec and column overwrite the one message member, so read it before the next
// statement. Declare the folder before the connections into it: destruction runs in reverse, so
// they close before the files go.
inline const std::string kKey = "ABCDEFGHIJKLMNOP";

class TempDir
{
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "zkdb-test-XXXXXX").string();
        // mkdtemp writes the unique letters over the X's in place, so the template has to be a
        // writable string.
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One engine connection, closed on destruction.
class Db
{
public:
    explicit Db(const std::string& path, const std::string* key = &kKey,
                int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        openRc = zkdb_open_v2(path.c_str(), &db, flags, nullptr);
        // A null key skips the call and leaves keyRc at -1; an empty string still makes it, with
        // length 0.
        if (key)
            keyRc = zkdb_key(db, key->data(), int(key->size()));
    }
    ~Db() { zkdb_close(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs SQL; returns the result code and keeps the message.
    int exec(const std::string& sql)
    {
        char* err = nullptr;
        int rc = zkdb_exec(db, sql.c_str(), nullptr, nullptr, &err);
        message = err ? err : "";
        zkdb_free(err);
        return rc;
    }

    // First column of every row of a query, as text; rc holds the outcome.
    std::vector<std::string> column(const std::string& sql, int* rcOut = nullptr)
    {
        std::vector<std::string> out;
        zkdb_stmt* st = nullptr;
        int rc = zkdb_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = zkdb_step(st)) == SQLITE_ROW) {
                const unsigned char* t = zkdb_column_text(st, 0);
                out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        message = zkdb_errmsg(db);
        zkdb_finalize(st);
        if (rcOut)
            *rcOut = rc;
        return out;
    }

    std::string one(const std::string& sql)
    {
        auto rows = column(sql);
        // A NULL value arrives from column as an empty string, so the marker stands for no row at
        // all, a query that failed before its first row included.
        return rows.empty() ? std::string("<none>") : rows.front();
    }

    zkdb* db = nullptr;
    int openRc = -1;
    int keyRc = -1;
    std::string message;
};

// A small volume: a table of rows long enough to fill several pages.
inline void makeVolume(const std::string& path, int pageSize = 0, const std::string* key = &kKey,
                       int rows = 200)
{
    Db d(path, key);
    // A failed ASSERT ends this function and not the test that called it, which goes on with
    // whatever file is there.
    ASSERT_EQ(d.openRc, SQLITE_OK);
    if (pageSize) {
        ASSERT_EQ(d.exec("PRAGMA page_size=" + std::to_string(pageSize)), SQLITE_OK);
    }
    ASSERT_EQ(d.exec("CREATE TABLE treenode(ID INTEGER PRIMARY KEY, NodeName TEXT);"
                     "CREATE INDEX byname ON treenode(NodeName);"),
              SQLITE_OK)
        << d.message;
    ASSERT_EQ(d.exec("BEGIN"), SQLITE_OK);
    for (int i = 1; i <= rows; ++i)
        ASSERT_EQ(d.exec("INSERT INTO treenode VALUES(" + std::to_string(i) + ", 'node " +
                         std::to_string(i) + " ' || hex(zeroblob(20)))"),
                  SQLITE_OK);
    ASSERT_EQ(d.exec("COMMIT"), SQLITE_OK);
}

inline uint32_t pageSizeOf(const std::vector<uint8_t>& plainPage1)
{
    // Bytes 04 00 give 0x04 << 8 = 1024 and 80 00 give 32768; the second byte is shifted by 16, so
    // 00 01 reads as 65536.
    uint32_t v = (uint32_t(plainPage1[16]) << 8) | (uint32_t(plainPage1[17]) << 16);
    return v;
}

} // namespace enginetest
