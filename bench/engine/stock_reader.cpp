/*
 * Runs one query on a read-only connection and returns the first column of its first row, or -1 if
 * opening, preparing or stepping yields no row.
 */
#include "stock_reader.h"

#include <sqlite3.h>

namespace enginebench {

int64_t stockScalar(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    int64_t v = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA cache_size=2000", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    // Outside the if, because a failed open can still leave a handle to release.
    sqlite3_close(db);
    return v;
}

} // namespace enginebench
