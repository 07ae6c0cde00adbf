#include "DataProvider/connection/ConnectionLimits.h"

#include <zkdb.h>

#include <algorithm>

namespace ConnectionLimits {

namespace {

// How often, in engine operations, the budget is looked at.
constexpr int CheckEveryOps = 10'000;
constexpr std::int64_t MaxBudget = 2'000'000'000;

// Stops the running statement once it has used up its budget. (The engine's
// own step counter of a statement is only brought up to date when a step
// returns, too late for this.)
int StopRunaway(void* pBudget)
{
    auto& budget = *static_cast<Budget*>(pBudget);
    budget.used += CheckEveryOps;
    return budget.used > budget.ops ? 1 : 0;
}

bool Config(sqlite3* db, int op, int value)
{
    int now = -1;
    return zkdb_db_config(db, op, value, &now) == SQLITE_OK && now == value;
}

} // namespace

std::int64_t OperationBudget(std::int64_t fileBytes) noexcept
{
    const std::int64_t bytes = std::clamp<std::int64_t>(fileBytes, 0, MaxBudget / PerByteOps);
    return std::min(BaseOps + PerByteOps * bytes, MaxBudget);
}

std::uint64_t ReadBytesBudget(std::int64_t fileBytes) noexcept
{
    constexpr std::uint64_t Base = 64 * 1024 * 1024;
    return Base + 4 * static_cast<std::uint64_t>(std::max<std::int64_t>(fileBytes, 0));
}

bool Apply(sqlite3* db, Budget& budget)
{
    // Process-wide: only ever lowered, never raised over a stricter setting.
    const std::int64_t heap = zkdb_hard_heap_limit64(-1);
    if (heap == 0 || heap > MaxEngineHeap)
        zkdb_hard_heap_limit64(MaxEngineHeap);

    // Views and triggers would run SQL that the volume brings along; the
    // schema functions and virtual tables of an untrusted schema stay off too.
    if (!Config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0) ||
        !Config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0) ||
        !Config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0) || !Config(db, SQLITE_DBCONFIG_DEFENSIVE, 1))
        return false;
    // Checks every cell's size against its page as the page is read. A flag
    // pragma: it reads nothing of the file.
    if (zkdb_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;

    zkdb_limit(db, SQLITE_LIMIT_LENGTH, MaxValueBytes);
    zkdb_limit(db, SQLITE_LIMIT_SQL_LENGTH, MaxSqlBytes);
    zkdb_progress_handler(db, CheckEveryOps, StopRunaway, &budget);
    return true;
}

} // namespace ConnectionLimits
