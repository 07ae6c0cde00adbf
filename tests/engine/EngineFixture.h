// Small helpers for engine tests: a connection that closes itself and a small
// volume; temporary folders and file bytes come from the shared support.
#pragma once

#include "FileBytes.h"
#include "TempFolder.h"
#include "zkdb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

using zktest::ReadFile;
using zktest::TempFolder;
using zktest::WriteFile;

inline const std::string kKey = "ABCDEFGHIJKLMNOP";

// One engine connection, closed on destruction.
class Db
{
public:
    explicit Db(const std::string& path, const std::string* key = &kKey,
                int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        openRc = zkdb_open_v2(path.c_str(), &db, flags, nullptr);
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
    uint32_t v = (uint32_t(plainPage1[16]) << 8) | (uint32_t(plainPage1[17]) << 16);
    return v;
}

} // namespace enginetest
