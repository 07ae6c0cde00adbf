/*
 * Opens a volume read-only, sets its limits and key, and runs SQL on it in several shapes: a whole
 * result copied out, one row at a time copied or read in place, one statement run again for many
 * values, or a single blob or integer. Each read starts the connection's budget, prepares a
 * statement and steps it. Cells of row reads pass through CheckCell, which counts texts and blobs
 * against the process's memory and the job's running total. Engine failures end in
 * RaiseEngineError, which picks the exception that explains them best.
 */
#include "DataProvider/connection/Zkdb.h"

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/VolumeErrors.h"
#include "DataProvider/volume/VolumeFileCheck.h"
#include "DataProvider/volume/VolumeKey.h"

#include <page_codec.h>
#include <page_reads.h>
#include <zkdb.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// Ties a statement's life to a scope, so that it is finalized even when a limit check or a
// caller's visitor throws halfway through the rows.
struct StatementFinalizer
{
    void operator()(zkdb_stmt* stmt) const noexcept { zkdb_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<zkdb_stmt, StatementFinalizer>;

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only ASCII letters change: names are UTF-8 and other bytes must stay intact.
std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = AsciiUpper(c);
    return upper;
}

// Bytes outside a-z and A-Z must match exactly, so "Id" equals "ID" while accented letters in
// different case stay different.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

StatementPtr Prepare(sqlite3* db, const std::string& sql)
{
    zkdb_stmt* raw = nullptr;
    const int rc = zkdb_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    // Takes ownership before rc is looked at, so that no way out below can leak the statement.
    StatementPtr stmt(raw);
    if (rc == SQLITE_BUSY)
        RaiseEngineError(db, "ZKDB is Busy", rc);
    if (rc != SQLITE_OK)
        RaiseEngineError(db, "Error executing SQL", rc);
    // The engine reports success with a null statement when the text holds no SQL, such as an
    // empty string or a lone comment.
    if (!stmt)
        throw EZKDBError("Could not prepare SQL statement");
    return stmt;
}

// True for a row, false when the statement is done.
bool Step(sqlite3* db, zkdb_stmt* stmt)
{
    const int rc = zkdb_step(stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc == SQLITE_BUSY)
        RaiseEngineError(db, "ZKDB is Busy", rc);
    if (rc != SQLITE_ROW)
        RaiseEngineError(db, "Error executing SQL", rc);
    return true;
}

} // namespace

// Always throws. The tests run from the most specific cause to the general one, and they look at
// the connection's last error, so call this right after the failed call, before another call on
// the same connection replaces that error. rc is what the exception carries in most cases; the
// cause is picked mainly from the extended code. Its low byte is the primary code:
// SQLITE_READONLY_ROLLBACK is 776, and 776 & 0xff gives 8, SQLITE_READONLY, so that case first
// gets the check for a foreign file and then its own.
void RaiseEngineError(sqlite3* db, const char* message, int rc)
{
    // The engine refuses such a file without saying which one or why.
    const int primary = zkdb_extended_errcode(db) & 0xff;
    if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) {
        const char* volume = zkdb_db_filename(db, "main");
        if (const auto foreign = ForeignFileBesideVolume(volume ? volume : ""))
            throw EForeignFileBeside(message, *foreign, rc);
    }
    // Read-only, the engine cannot roll back what a writer left unfinished;
    // its own message ("attempt to write a readonly database") would puzzle.
    if (zkdb_extended_errcode(db) == SQLITE_READONLY_ROLLBACK)
        throw EZKDBError(TZKDBErrorKind::UnfinishedWrite, message,
                         "the volume has an unfinished write (a journal beside it) that must be "
                         "rolled back before it can be read",
                         rc);
    // Read-only, the engine says "full" where an overflow chain points past
    // the largest page number a file may have: a damaged volume.
    if (primary == SQLITE_FULL && zkdb_db_readonly(db, "main") == 1)
        throw EZKDBError(TZKDBErrorKind::Damaged, message,
                         "the volume is damaged: a page number in it lies past the largest a "
                         "volume may have",
                         SQLITE_CORRUPT);
    // The engine's message names the bound of page reads that stopped it.
    if (rc == SQLITE_INTERRUPT && zkdb_extended_errcode(db) != ZKDB_INTERRUPT_READS)
        throw EZKDBError(message, "the statement ran too long and was stopped", rc);
    throw EZKDBError(message, zkdb_errmsg(db), rc);
}

// ---- TZKDB ----

TZKDB::~TZKDB()
{
    Close();
}

// Drops whatever was open before. On false after the engine gave a handle, the handle is kept, so
// that ErrorMessage and ErrorCode can still tell why; the next Open, Close or the destructor frees
// it. strPath is set only on success.
bool TZKDB::Open(const std::string& path, const VolumeKey* pKey)
{
    Close();
    // One thread uses a connection (see the class): the engine need not lock
    // it around every call, which costs more than reading a row.
    const int rc =
        zkdb_open_v2(path.c_str(), &hDB, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK || hDB == nullptr)
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be read counts as 0: the budgets are then those of an empty file and the
    // open goes on.
    const std::int64_t fileBytes = ec ? 0 : static_cast<std::int64_t>(size);
    budget.ops = ConnectionLimits::OperationBudget(fileBytes);
    nReadBudget = ConnectionLimits::ReadBytesBudget(fileBytes);
    nFileBytes = fileBytes;
    // The limits are set before the key and before any statement, so that no query can run on this
    // connection without them.
    if (!ConnectionLimits::Apply(hDB, budget))
        return false;
    // Without a cipher the volume would read as noise, or a plain file would be
    // read as if it were a volume: a failed key call is a failed open.
    if (pKey && zkdb_key(hDB, pKey->Data(), static_cast<int>(VolumeKey::Size)) != SQLITE_OK)
        return false;
    strPath = path;
    return true;
}

// A second connection to the same volume, for instance for another thread. The cipher is taken
// over from this connection, so the caller need not supply the key again. Null on any failure; a
// half-opened connection is closed when the unique_ptr drops it.
std::unique_ptr<TZKDB> TZKDB::OpenAnother() const
{
    if (!hDB)
        return nullptr;
    auto other = std::make_unique<TZKDB>();
    const int rc = zkdb_open_v2(strPath.c_str(), &other->hDB,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK || other->hDB == nullptr)
        return nullptr;
    // The figures are copied, not worked out again, so both connections keep the same limits even
    // if the file's size has changed since. Only the allowance is taken over, not what this
    // connection has used of it.
    other->budget.ops = budget.ops;
    other->nReadBudget = nReadBudget;
    other->nFileBytes = nFileBytes;
    if (!ConnectionLimits::Apply(other->hDB, other->budget) ||
        zkdbCipherShare(other->hDB, hDB) != SQLITE_OK)
        return nullptr;
    other->strPath = strPath;
    return other;
}

// Meant to be called while another thread is inside a read: the running statement stops with
// SQLITE_INTERRUPT, and RaiseEngineError turns that into an exception on the reading thread. The
// connection must not be closed during the call.
void TZKDB::Interrupt() const noexcept
{
    if (hDB)
        zkdb_interrupt(hDB);
}

// May be called repeatedly, since the handle is cleared once closed. Tables returned by Query own
// copies of their values and stay usable afterwards. Do not call it from inside a visitor, whose
// statement is still open on this connection.
void TZKDB::Close()
{
    if (hDB) {
        zkdb_close(hDB);
        hDB = nullptr;
    }
    strPath.clear();
}

// Copies the whole result before returning. The memory count moves into the table, so its bytes
// stay charged to the process until the table is destroyed, while budget.bytes goes by reference
// and keeps adding up for the job.
std::unique_ptr<TZKDBTable> TZKDB::Query(const std::string& sql, const TValueLimits& limits) const
{
    if (!hDB)
        throw EZKDBError("Error executing SQL", "no open volume");
    budget.Start();
    return std::unique_ptr<TZKDBTable>(new TZKDBTable(
        hDB, sql, limits, budget.bytes, TReadMemory(ReadMemoryLimit(), limits.strWhat)));
}

// Holds one row at a time in a single table object that is overwritten for each step. A visitor
// must copy what it wants to keep: references and blob pointers into the row end with its call.
void TZKDB::ForEachRow(const std::string& sql, const TValueLimits& limits,
                       const std::function<void(const TZKDBTable&)>& visit) const
{
    if (!hDB)
        throw EZKDBError("Error executing SQL", "no open volume");
    budget.Start();
    const StatementPtr stmt = Prepare(hDB, sql);
    TZKDBTable row(TReadMemory(ReadMemoryLimit(), limits.strWhat));
    while (row.ReadInPlace(stmt.get(), limits, budget.bytes))
        visit(row);
}

// Like ForEachRow but without copying values: the row reads its cells straight from the statement,
// so it is good only during the visitor's call.
void TZKDB::ForEachRowInPlace(const std::string& sql, const TValueLimits& limits,
                              const std::function<void(const TZKDBRow&)>& visit) const
{
    if (!hDB)
        throw EZKDBError("Error executing SQL", "no open volume");
    budget.Start();
    const StatementPtr stmt = Prepare(hDB, sql);
    TZKDBRow row(stmt.get(), TReadMemory(ReadMemoryLimit(), limits.strWhat));
    while (row.Next(limits, budget.bytes))
        visit(row);
}

// Prepares once and runs the statement again for each value that next() yields, bound to parameter
// 1, until it yields none. Yielding 5, 9 and then nothing runs it twice, and the visitor learns
// with each row whether it belongs to 5 or 9. The budget is started once, so all the values count
// as one job.
void TZKDB::ForEachRowOfEach(
    const std::string& sql, const TValueLimits& limits,
    const std::function<std::optional<std::int32_t>()>& next,
    const std::function<void(std::int32_t, const TZKDBTable&)>& visit) const
{
    if (!hDB)
        throw EZKDBError("Error executing SQL", "no open volume");
    budget.Start();
    const StatementPtr stmt = Prepare(hDB, sql);
    while (const auto value = next()) {
        // A statement that has been stepped refuses new bindings until it is reset. The result is
        // ignored because it would only repeat an error of the previous run, which has already
        // thrown.
        zkdb_reset(stmt.get());
        if (const int rc = zkdb_bind_int(stmt.get(), 1, *value); rc != SQLITE_OK)
            RaiseEngineError(hDB, "Error executing SQL", rc);
        // A fresh row object for each value, so that column types are taken from the first row of
        // that value's own result.
        TZKDBTable row(TReadMemory(ReadMemoryLimit(), limits.strWhat));
        while (row.ReadInPlace(stmt.get(), limits, budget.bytes))
            visit(*value, row);
    }
}

// Reads only the first column of the first row. No row, a value that is not a blob and an empty
// blob all give false, and allocate is then not called.
bool TZKDB::ReadBlob(const std::string& sql, const TBlobSink& allocate) const
{
    if (!hDB)
        throw EZKDBError("Error executing SQL", "no open volume");
    budget.Start();
    const StatementPtr stmt = Prepare(hDB, sql);
    if (!Step(hDB, stmt.get()) || zkdb_column_type(stmt.get(), 0) != SQLITE_BLOB)
        return false;
    const auto* data = static_cast<const std::uint8_t*>(zkdb_column_blob(stmt.get(), 0));
    const int n = zkdb_column_bytes(stmt.get(), 0);
    if (n <= 0)
        return false;
    // A positive length without data means that the engine ran out of memory.
    if (!data)
        RaiseEngineError(hDB, "Error executing SQL", SQLITE_NOMEM);
    const auto size = static_cast<std::size_t>(n);
    // The engine's copy of the value, held until the statement ends.
    TReadMemory held(ReadMemoryLimit(), "values");
    // Charged before allocate is called, so that a value over the memory limit is refused before
    // the caller makes room for a second copy.
    held.Charge(size);
    const std::span<std::uint8_t> target = allocate(size);
    // A sink that hands back a shorter span gets only the start: of 100 bytes, a span of 60
    // receives the first 60, and the result is still true.
    std::copy_n(data, std::min(size, target.size()), target.begin());
    return true;
}

// Gives the full 64 bits, where GetInt keeps only the low 32. No row, a null and a value of any
// other type give nullopt, so a stored 0 can be told from a missing value.
std::optional<std::int64_t> TZKDB::ReadInt64(const std::string& sql) const
{
    if (!hDB)
        throw EZKDBError("Error executing SQL", "no open volume");
    budget.Start();
    const StatementPtr stmt = Prepare(hDB, sql);
    if (!Step(hDB, stmt.get()) || zkdb_column_type(stmt.get(), 0) != SQLITE_INTEGER)
        return std::nullopt;
    return static_cast<std::int64_t>(zkdb_column_int64(stmt.get(), 0));
}

// Adds one to the connection's hold on overflow pages, and the destructor takes that one back. It
// keeps the bare handle, so it must be gone before the connection is closed.
TZKDB::TJobPageReads::TJobPageReads(const TZKDB& db) noexcept : hDB(db.Handle())
{
    zkdbOverflowPagesHold(hDB, 1);
}

TZKDB::TJobPageReads::~TJobPageReads()
{
    zkdbOverflowPagesHold(hDB, -1);
}

// Lets several reads count as one job. Only the outermost one zeroes the counts: it finds nShared
// at 0, while one nested inside finds 1 and goes on adding to the same totals. The ops figure in
// force is saved first, so a nested override lasts only as long as its object. The connection must
// outlive it.
TZKDB::TSharedBudget::TSharedBudget(const TZKDB& db, std::optional<std::int64_t> ops) noexcept
    : rDB(db), nSavedOps(db.budget.ops), pageReads(db)
{
    if (rDB.budget.nShared++ == 0) {
        rDB.budget.used = 0;
        rDB.budget.bytes = 0;
    }
    if (ops)
        rDB.budget.ops = *ops;
}

// Nested objects must end in reverse order of their making, or an outer figure would be replaced
// by an inner one. The counts are left as they are; the next outermost object zeroes them.
TZKDB::TSharedBudget::~TSharedBudget()
{
    assert(rDB.budget.nShared > 0);
    --rDB.budget.nShared;
    rDB.budget.ops = nSavedOps;
}

// Without a handle there is no connection to ask. The engine leaves the handle null on open only
// when it could not allocate one, hence the wording, with SQLITE_NOMEM as its match in ErrorCode.
std::string TZKDB::ErrorMessage() const
{
    return hDB ? zkdb_errmsg(hDB) : "out of memory";
}

int TZKDB::ErrorCode() const
{
    return hDB ? zkdb_extended_errcode(hDB) : SQLITE_NOMEM;
}

// ---- TZKDBTable ----

TZKDBTable::TZKDBTable(sqlite3* db, const std::string& sql, const TValueLimits& limits)
    : memory(TReadMemory::LimitFor(0), limits.strWhat)
{
    // This table belongs to no job, so its total starts at zero and is dropped afterwards. The
    // memory limit for a file of 0 bytes is the floor of 256 MB.
    std::uint64_t tally = 0;
    ReadAll(db, sql, limits, tally);
}

TZKDBTable::TZKDBTable(sqlite3* db, const std::string& sql, const TValueLimits& limits,
                       std::uint64_t& tally, TReadMemory held)
    : memory(std::move(held))
{
    ReadAll(db, sql, limits, tally);
}

// Names and types are taken from the first row, so a result without rows has none: ColumnIndex
// then gives -1 for every name. Callers should test AtEnd before looking up columns.
void TZKDBTable::ReadAll(sqlite3* db, const std::string& sql, const TValueLimits& limits,
                         std::uint64_t& tally)
{
    const StatementPtr stmt = Prepare(db, sql);
    while (Step(db, stmt.get())) {
        ReadRow(stmt.get(), limits, tally);
        // Every row adds exactly nCols cells, so that the row-major index holds.
        assert(pValues.size() == static_cast<std::size_t>(nRows) * static_cast<std::size_t>(nCols));
    }
}

namespace {

// One value of the statement's current row, its text or blob counted against
// the limits: every text and blob the engine has assembled counts, read out
// or not.
struct TCheckedCell
{
    int type = SQLITE_NULL;
    const char* text = nullptr;         // for SQLITE_TEXT
    const std::uint8_t* blob = nullptr; // for SQLITE_BLOB: null for none or one over the limit
    int bytes = 0;
};

// Gets one cell and applies the limits in a fixed order: memory, the job's total, then the size of
// the single value. A text over its limit throws, while a blob over its limit comes back without
// data, so that the rest of the row can still be read.
TCheckedCell CheckCell(zkdb_stmt* stmt, int c, const TValueLimits& limits, std::uint64_t& tally,
                       TReadMemory& held, const std::string& columnName)
{
    // Memory is charged first; if that throws, the tally is unchanged. Reaching the limit exactly
    // is allowed: with a limit of 100 and a tally of 90, a value of 10 passes and one of 11
    // throws.
    const auto count = [&](std::size_t n) {
        held.Charge(n);
        tally += n;
        if (tally > limits.nMaxTotal)
            throw EZKDBError("Error executing SQL",
                             std::string("the ") + limits.strWhat + " read come to more than " +
                                 std::to_string(limits.nMaxTotal) +
                                 " bytes, four times the volume's size and 64 MB: its rows "
                                 "share stored values",
                             SQLITE_TOOBIG);
    };
    sqlite3* db = zkdb_db_handle(stmt);
    TCheckedCell cell;
    cell.type = zkdb_column_type(stmt, c);
    if (cell.type == SQLITE_TEXT) {
        cell.text = reinterpret_cast<const char*>(zkdb_column_text(stmt, c));
        if (!cell.text)
            RaiseEngineError(db, "Error executing SQL", SQLITE_NOMEM);
        // The length is asked for after the text, since fetching the text may convert it and
        // change its byte count.
        cell.bytes = zkdb_column_bytes(stmt, c);
        const auto bytes = static_cast<std::size_t>(cell.bytes);
        count(bytes);
        if (bytes > limits.nMaxText)
            throw EZKDBError("Error executing SQL",
                             "a text of " + std::to_string(bytes) + " bytes in column " +
                                 columnName + " is over the limit of " +
                                 std::to_string(limits.nMaxText) + " bytes",
                             SQLITE_TOOBIG);
    } else if (cell.type == SQLITE_BLOB) {
        const int n = zkdb_column_bytes(stmt, c);
        const auto* data = static_cast<const std::uint8_t*>(zkdb_column_blob(stmt, c));
        count(static_cast<std::size_t>(std::max(n, 0)));
        // With nMaxBlob at 1000, a blob of 1000 bytes is handed on and one of 1001 is not, though
        // both have been counted above. An empty blob also leaves cell.blob null.
        if (n > 0 && static_cast<std::size_t>(n) <= limits.nMaxBlob) {
            if (!data)
                RaiseEngineError(db, "Error executing SQL", SQLITE_NOMEM);
            cell.blob = data;
            cell.bytes = n;
        }
    }
    return cell;
}

// The low 32 bits, as the windows have always read them.
std::int32_t Low32(zkdb_stmt* stmt, int c)
{
    // Values beyond 32 bits wrap: 4294967297 becomes 1 and 4294967295 becomes -1.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(zkdb_column_int64(stmt, c) & 0xffffffffu));
}

// Fifteen digits show the rounding of a float: a stored 0.1 comes out as 0.100000001490116. The
// longest result, with sign and exponent, fits well within the buffer.
std::string FloatText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(value));
    return buffer;
}

} // namespace

void TZKDBTable::ReadRow(zkdb_stmt* stmt, const TValueLimits& limits, std::uint64_t& tally)
{
    sqlite3* db = zkdb_db_handle(stmt);
    // Names and types are set up once. Types describe the first row only; a later row may hold
    // another type in the same column, which CellType reports.
    if (nRows == 0) {
        nCols = zkdb_column_count(stmt);
        pNames.reserve(static_cast<std::size_t>(nCols));
        pTypes.reserve(static_cast<std::size_t>(nCols));
        for (int c = 0; c < nCols; ++c) {
            const char* name = zkdb_column_name(stmt, c);
            if (!name)
                RaiseEngineError(db, "Error executing SQL", SQLITE_NOMEM);
            pNames.push_back(AsciiUpper(name));
            pTypes.push_back(zkdb_column_type(stmt, c));
        }
    }
    ++nRows;
    for (int c = 0; c < nCols; ++c) {
        const TCheckedCell cell =
            CheckCell(stmt, c, limits, tally, memory, pNames[static_cast<std::size_t>(c)]);
        switch (cell.type) {
        case SQLITE_INTEGER:
            pValues.emplace_back(Low32(stmt, c));
            break;
        case SQLITE_FLOAT:
            // Narrowed to float, so digits are lost for good here: 16777217 is kept as 16777216,
            // and GetFloat widens that rounded value.
            pValues.emplace_back(static_cast<float>(zkdb_column_double(stmt, c)));
            break;
        case SQLITE_TEXT:
            // Up to the first NUL, as a C string.
            pValues.emplace_back(std::string(cell.text));
            break;
        case SQLITE_BLOB:
            // An empty or oversized blob still takes a cell, as a missing value; leaving it out
            // would shift every later cell in the row-major grid.
            if (cell.blob)
                pValues.emplace_back(TBytes(cell.blob, cell.blob + cell.bytes));
            else
                pValues.emplace_back(std::monostate{});
            break;
        default:
            pValues.emplace_back(std::monostate{});
            break;
        }
    }
}

// Steps first and clears afterwards, so when the statement is done the last row and its memory
// charge are still in place.
bool TZKDBTable::ReadInPlace(zkdb_stmt* stmt, const TValueLimits& limits, std::uint64_t& tally)
{
    if (!Step(zkdb_db_handle(stmt), stmt))
        return false;
    pValues.clear();
    // The previous row's bytes are given back before the new ones are charged, so memory counts
    // one row while tally goes on growing over all of them.
    memory.ReleaseAll();
    ReadRow(stmt, limits, tally);
    // One row held; names and types stay those of the first.
    nRows = 1;
    nCurRow = 0;
    assert(pValues.size() == static_cast<std::size_t>(nCols));
    return true;
}

// Moving past the last row also returns true; false means that the table was already at its end.
// With two rows, two calls return true and the third false, so loop on AtEnd, not on this result.
bool TZKDBTable::MoveNext() noexcept
{
    if (AtEnd())
        return false;
    ++nCurRow;
    return true;
}

std::int32_t TZKDBTable::ColumnType(std::int32_t column) const
{
    if (column < 0 || column >= nCols)
        throw std::out_of_range("List index out of bounds (" + std::to_string(column) + ")");
    return pTypes[static_cast<std::size_t>(column)];
}

std::int32_t TZKDBTable::CellType(std::int32_t column) const
{
    const TCell& cell = Cell(column);
    if (std::holds_alternative<std::int32_t>(cell))
        return TypeInteger;
    if (std::holds_alternative<float>(cell))
        return TypeFloat;
    if (std::holds_alternative<std::string>(cell))
        return TypeText;
    if (std::holds_alternative<TBytes>(cell))
        return TypeBlob;
    return TypeNull;
}

// With duplicate names the first column wins. The -1 for an unknown name is not a usable index:
// passed on to a getter, it throws out_of_range.
std::int32_t TZKDBTable::ColumnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < pNames.size(); ++i) {
        if (EqualIgnoringAsciiCase(pNames[i], name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

const TZKDBTable::TCell& TZKDBTable::Cell(std::int32_t column) const
{
    if (column < 0 || column >= nCols)
        throw std::out_of_range("List index out of bounds (" + std::to_string(column) + ")");
    if (AtEnd())
        throw std::out_of_range("List index out of bounds (row " + std::to_string(nCurRow) + ")");
    // Rows lie one after another: with 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
    const auto index = static_cast<std::size_t>(nCurRow) * static_cast<std::size_t>(nCols) +
                       static_cast<std::size_t>(column);
    return pValues[index];
}

// Does not convert: a text "12", a float or a missing value gives 0, the same as a stored 0. Use
// CellType where the difference matters.
std::int32_t TZKDBTable::GetInt(std::int32_t column) const
{
    const auto* value = std::get_if<std::int32_t>(&Cell(column));
    return value ? *value : 0;
}

double TZKDBTable::GetFloat(std::int32_t column) const
{
    const auto* value = std::get_if<float>(&Cell(column));
    return value ? static_cast<double>(*value) : 0.0;
}

// Anything but a text gives "0", even the integer 5; GetString is the one that converts.
std::string TZKDBTable::GetText(std::int32_t column) const
{
    const auto* value = std::get_if<std::string>(&Cell(column));
    return value ? *value : std::string("0");
}

// The form for display: numbers are spelled out, and a blob is named, not shown.
std::string TZKDBTable::GetString(std::int32_t column) const
{
    const TCell& cell = Cell(column);
    if (const auto* i = std::get_if<std::int32_t>(&cell))
        return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&cell))
        return FloatText(*f);
    if (const auto* text = std::get_if<std::string>(&cell))
        return *text;
    if (std::holds_alternative<TBytes>(cell))
        return "<Blob>";
    // A missing value: a blob column still says what it is.
    return pTypes[static_cast<std::size_t>(column)] == TypeBlob ? "<Blob>" : "0";
}

std::string TZKDBTable::GetString(std::string_view name) const
{
    return GetString(ColumnIndex(name));
}

// Points into the table's own storage, so it ends with the table or with the next row read in
// place. Null for any other type, and for a blob that was empty or over the limit.
const TBytes* TZKDBTable::GetBlob(std::int32_t column) const
{
    return std::get_if<TBytes>(&Cell(column));
}

// ---- TZKDBRow ----

bool TZKDBRow::Next(const TValueLimits& limits, std::uint64_t& tally)
{
    sqlite3* db = zkdb_db_handle(pStmt);
    if (!Step(db, pStmt))
        return false;
    const int nCols = zkdb_column_count(pStmt);
    if (pNames.empty() && nCols > 0) {
        for (int c = 0; c < nCols; ++c) {
            const char* name = zkdb_column_name(pStmt, c);
            if (!name)
                RaiseEngineError(db, "Error executing SQL", SQLITE_NOMEM);
            pNames.push_back(AsciiUpper(name));
            // Keeps the engine's own type code, which AppendString later compares with TypeBlob,
            // so the two constants must stay equal.
            pFirstTypes.push_back(zkdb_column_type(pStmt, c));
        }
        pTypes.resize(pNames.size());
    }
    // The step above has already replaced the previous row, so its bytes are given back before the
    // new cells are charged.
    memory.ReleaseAll();
    for (int c = 0; c < nCols; ++c) {
        const TCheckedCell cell =
            CheckCell(pStmt, c, limits, tally, memory, pNames[static_cast<std::size_t>(c)]);
        std::int32_t type = TZKDBTable::TypeNull;
        switch (cell.type) {
        case SQLITE_INTEGER:
            type = TZKDBTable::TypeInteger;
            break;
        case SQLITE_FLOAT:
            type = TZKDBTable::TypeFloat;
            break;
        case SQLITE_TEXT:
            type = TZKDBTable::TypeText;
            break;
        case SQLITE_BLOB:
            // A blob that CheckCell held back is reported as null, so that callers do not go
            // looking for its data.
            type = cell.blob ? TZKDBTable::TypeBlob : TZKDBTable::TypeNull;
            break;
        default:
            break;
        }
        pTypes[static_cast<std::size_t>(c)] = type;
    }
    return true;
}

// Checks the index for the getters of this class. Before the first Next there are no types yet, so
// every column throws.
std::int32_t TZKDBRow::Type(std::int32_t column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= pTypes.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(column) + ")");
    return pTypes[static_cast<std::size_t>(column)];
}

std::int32_t TZKDBRow::ColumnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < pNames.size(); ++i) {
        if (EqualIgnoringAsciiCase(pNames[i], name))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TZKDBRow::CellType(std::int32_t column) const
{
    return Type(column);
}

std::int32_t TZKDBRow::GetInt(std::int32_t column) const
{
    return Type(column) == TZKDBTable::TypeInteger ? Low32(pStmt, column) : 0;
}

// Returns all 64 bits, or nullopt for anything but an integer, where GetInt would wrap the value
// or give 0.
std::optional<std::int64_t> TZKDBRow::GetInt64(std::int32_t column) const
{
    if (Type(column) != TZKDBTable::TypeInteger)
        return std::nullopt;
    return zkdb_column_int64(pStmt, column);
}

// Appends the same text that TZKDBTable::GetString returns for the value, but straight into the
// caller's string, without a temporary copy of a text cell. Keep the two in step.
void TZKDBRow::AppendString(std::int32_t column, std::string& to) const
{
    switch (Type(column)) {
    case TZKDBTable::TypeInteger:
        to += std::to_string(Low32(pStmt, column));
        return;
    case TZKDBTable::TypeFloat:
        // Narrowed to float first, as TZKDBTable stores it, so that both ways of reading spell a
        // number alike.
        to += FloatText(static_cast<float>(zkdb_column_double(pStmt, column)));
        return;
    case TZKDBTable::TypeText:
        // Up to the first NUL, as a C string; the text was read when the row was checked.
        to += reinterpret_cast<const char*>(zkdb_column_text(pStmt, column));
        return;
    case TZKDBTable::TypeBlob:
        to += "<Blob>";
        return;
    default:
        // A missing value: a blob column still says what it is.
        to +=
            pFirstTypes[static_cast<std::size_t>(column)] == TZKDBTable::TypeBlob ? "<Blob>" : "0";
        return;
    }
}
