/*
 * Runs one query through the stock SQLite library and hands back its result or its error as text,
 * closing the database on each path.
 */
#include "StockSqlite.h"

#include <sqlite3.h>

namespace zktest {

std::string StockQuery(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        out = std::string("error: ") + sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            out = std::string("error: ") + sqlite3_errmsg(db);
        } else {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                if (out.empty() && sqlite3_column_text(st, 0))
                    out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // Stepping goes on past the first row, so an error in a later row still replaces the
            // value already found.
            if (rc != SQLITE_DONE)
                out = std::string("error: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

} // namespace zktest
