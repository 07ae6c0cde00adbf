/*
 * Opens a database file through the engine, creating it when absent, gives the key before any SQL
 * runs, and turns engine errors into std::runtime_error. MakeVolume uses a temporary Connection,
 * so the file is closed again on return.
 */
#include "VolumeFixture.h"

#include <zkdb.h>

#include <cstring>
#include <stdexcept>

namespace fixture {

Connection::Connection(const std::string& path, const char* key)
{
    const int rc =
        zkdb_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error(db ? zkdb_errmsg(db) : "out of memory");
    if (key && zkdb_key(db, key, static_cast<int>(std::strlen(key))) != SQLITE_OK)
        throw std::runtime_error(zkdb_errmsg(db));
}

Connection::~Connection()
{
    zkdb_close(db);
}

void Connection::Exec(const std::string& sql)
{
    char* error = nullptr;
    if (zkdb_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before zkdb_free, because the exception must outlive the engine's buffer.
        const std::string message = error ? error : zkdb_errmsg(db);
        zkdb_free(error);
        throw std::runtime_error(message);
    }
}

void MakeVolume(const std::string& path, const char* key, const std::string& sql)
{
    Connection(path, key).Exec(sql);
}

} // namespace fixture
