#pragma once

#include <cstdint>

struct sqlite3;

// Settings under which a volume from outside is read. A volume is hostile
// input: it must not run code of its own (views, triggers, schema functions),
// allocate without bound, or keep a statement running for ever.
namespace ConnectionLimits {

// Longest text or blob a volume may hand over: larger than any real document.
inline constexpr int MaxValueBytes = 256 * 1024 * 1024;
// Longest SQL text, the schema's own CREATE texts included.
inline constexpr int MaxSqlBytes = 1024 * 1024;
// The engine's whole heap in this process: page caches, statements and the
// value being read.
inline constexpr std::int64_t MaxEngineHeap = std::int64_t{1024} * 1024 * 1024;
// A statement may run this many engine operations, plus PerByteOps for each
// byte of the file: reading stored rows costs far fewer.
inline constexpr std::int64_t BaseOps = 100'000'000;
inline constexpr std::int64_t PerByteOps = 16;

// The operation budget of one statement for a file of fileBytes; the engine
// counts in 31 bits, so it stays below that.
std::int64_t OperationBudget(std::int64_t fileBytes) noexcept;

// What one read of names or pictures may hand over in all, from a file of
// fileBytes: rows may share one stored value, so that a small file would
// otherwise read as an enormous one.
std::uint64_t ReadBytesBudget(std::int64_t fileBytes) noexcept;

// The operations one statement may still run, counted in steps of the progress
// check. It must outlive the connection; Start() before each statement.
struct Budget
{
    std::int64_t ops = 0;
    std::int64_t used = 0;
    std::uint64_t bytes = 0; // texts and blobs handed over so far
    int nShared = 0;         // while above 0, statements go on using one budget

    void Start() noexcept
    {
        if (nShared == 0) {
            used = 0;
            bytes = 0;
        }
    }
};

// Applies every setting to a freshly opened connection before anything of the
// file is read. False when the engine refused a setting.
bool Apply(sqlite3* db, Budget& budget);

} // namespace ConnectionLimits
