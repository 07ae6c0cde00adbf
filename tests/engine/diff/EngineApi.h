// One SQL engine's C interface as the differential test drives it: the
// unchanged library (ref_sqlite3_...) and the volume engine (zkdb_...) have
// the same calls under different names, so each fills this table in a
// translation unit of its own, where only its own header is seen.
#pragma once

#include <cstdint>

namespace enginediff {

struct EngineApi
{
    const char* name;
    // What the engine calls the reserved-name prefix ("sqlite_" or "zkdb_").
    const char* prefix;
    int (*open)(const char* path, void** db);
    // Installs the page cipher; null where the engine has none.
    int (*key)(void* db, const void* key, int length);
    int (*close)(void* db);
    int (*prepare)(void* db, const char* sql, int bytes, void** stmt, const char** tail);
    int (*step)(void* stmt);
    int (*finalize)(void* stmt);
    int (*columnCount)(void* stmt);
    const char* (*columnName)(void* stmt, int i);
    int (*columnType)(void* stmt, int i);
    std::int64_t (*columnInt64)(void* stmt, int i);
    double (*columnDouble)(void* stmt, int i);
    const unsigned char* (*columnText)(void* stmt, int i);
    const void* (*columnBlob)(void* stmt, int i);
    int (*columnBytes)(void* stmt, int i);
    const char* (*errmsg)(void* db);
    int (*extendedErrcode)(void* db);
    // Calls progress(arg) every `every` operations; a non-zero result interrupts.
    void (*onProgress)(void* db, int every, int (*progress)(void*), void* arg);
    void (*limit)(void* db, int id, int value);
};

// The unchanged library.
const EngineApi& ReferenceEngine();
// The volume engine.
const EngineApi& VolumeEngine();

} // namespace enginediff
