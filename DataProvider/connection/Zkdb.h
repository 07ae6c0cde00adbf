#pragma once

#include "DataProvider/connection/ConnectionLimits.h"
#include "DataProvider/connection/ReadBudget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct zkdb_stmt;
class VolumeKey;
class TZKDBTable;
class TZKDBRow;

// A document or picture as read from a volume.
using TBytes = std::vector<std::uint8_t>;

// Gives room for a value of the given size, owned by the caller.
using TBlobSink = std::function<std::span<std::uint8_t>(std::size_t)>;

// Bounds on the values one query may hand over.
struct TValueLimits
{
    static constexpr std::size_t Unlimited = static_cast<std::size_t>(-1);
    // A longer text fails the query.
    std::size_t nMaxText = Unlimited;
    // A longer blob reads as no value.
    std::size_t nMaxBlob = Unlimited;
    // Texts and blobs of one read together, oversized blobs included: past
    // this the read fails, naming strWhat, since rows that share stored
    // values can make a small file read as an enormous one.
    std::uint64_t nMaxTotal = static_cast<std::uint64_t>(-1);
    const char* strWhat = "values";
};

// Throws the provider's error for a failed engine call: message with the
// engine's reason (or a plainer one where the engine's would puzzle) as cause.
[[noreturn]] void RaiseEngineError(sqlite3* db, const char* message, int rc);

// One read-only engine connection: the viewer never writes a volume. All
// calls from one thread.
class TZKDB
{
public:
    TZKDB() = default;
    TZKDB(const TZKDB&) = delete;
    TZKDB& operator=(const TZKDB&) = delete;
    ~TZKDB();

    // Opens the file (UTF-8 path) and, given a key, installs the page cipher
    // before anything is read. True when both succeeded; otherwise
    // ErrorMessage() tells why. A wrong key is only found by the first query.
    bool Open(const std::string& path, const VolumeKey* pKey);
    // Another connection to the file this one has open, with its cipher and
    // limits, for reading part of the file on another thread; null where none
    // can be had.
    std::unique_ptr<TZKDB> OpenAnother() const;
    void Close();
    // Stops what the connection is running, from any thread: the statement
    // fails as one that ran too long.
    void Interrupt() const noexcept;
    // Runs one SQL text (UTF-8) and returns its complete result.
    std::unique_ptr<TZKDBTable> Query(const std::string& sql,
                                      const TValueLimits& limits = {}) const;

    // Runs one SQL text and hands its rows to visit one at a time, each as a
    // table of that one row (column types as the first row gave them), so that
    // a large result is never held whole.
    void ForEachRow(const std::string& sql, const TValueLimits& limits,
                    const std::function<void(const TZKDBTable&)>& visit) const;

    // The same rows and limits as ForEachRow, each read where the engine holds
    // it: nothing is copied that visit does not ask for.
    void ForEachRowInPlace(const std::string& sql, const TValueLimits& limits,
                           const std::function<void(const TZKDBRow&)>& visit) const;

    // Prepares sql, whose one parameter ?1 is an integer, once, and runs it for
    // each value that next gives until it gives none, handing each row to
    // visit with the value it was run for.
    void ForEachRowOfEach(const std::string& sql, const TValueLimits& limits,
                          const std::function<std::optional<std::int32_t>()>& next,
                          const std::function<void(std::int32_t, const TZKDBTable&)>& visit) const;

    // Runs one SQL text and copies the blob in column 0 of its first row straight
    // into the room that allocate gives (the one copy out of the engine). False,
    // without calling allocate, when there is no row or no non-empty blob.
    bool ReadBlob(const std::string& sql, const TBlobSink& allocate) const;
    // Runs one SQL text and returns the integer in column 0 of its first row;
    // none when there is no row or the value is not an integer.
    std::optional<std::int64_t> ReadInt64(const std::string& sql) const;

    // While one lives, the overflow pages that the connection's statements
    // walk count together against the engine's bound of one statement, so
    // that a job of many reads (an export's documents, each read by a
    // statement of its own) stops where one statement would.
    class TJobPageReads
    {
    public:
        explicit TJobPageReads(const TZKDB& db) noexcept;
        ~TJobPageReads();
        TJobPageReads(const TJobPageReads&) = delete;
        TJobPageReads& operator=(const TJobPageReads&) = delete;

    private:
        sqlite3* hDB;
    };

    // While one lives, the statements of its connection share one statement's
    // operation budget, so that a run of many queries is bounded as one is.
    // With ops, that many operations in place of one statement's budget.
    class TSharedBudget
    {
    public:
        explicit TSharedBudget(const TZKDB& db, std::optional<std::int64_t> ops = {}) noexcept;
        ~TSharedBudget();
        TSharedBudget(const TSharedBudget&) = delete;
        TSharedBudget& operator=(const TSharedBudget&) = delete;

    private:
        const TZKDB& rDB;
        std::int64_t nSavedOps;
        TJobPageReads pageReads;
    };

    // The bytes of names or pictures one read may hand over (ReadBytesBudget
    // of the file's size at Open).
    std::uint64_t ReadBudget() const noexcept { return nReadBudget; }
    // What all reads of the process may hold at once while reading this
    // volume (TReadMemory::LimitFor the file's size at Open): results held
    // as tables, the row in hand, a document or picture being copied.
    std::uint64_t ReadMemoryLimit() const noexcept { return TReadMemory::LimitFor(nFileBytes); }
    // The file's size at Open.
    std::int64_t FileBytes() const noexcept { return nFileBytes; }
    // The bytes of texts and blobs the last statement handed over (all of a
    // shared budget's statements while one lives), as checked against ReadBudget.
    std::uint64_t BytesRead() const noexcept { return budget.bytes; }

    std::string ErrorMessage() const;
    // The engine's extended result code of the last failed call.
    int ErrorCode() const;
    // For callers that need the engine's own interface (binding, read-only checks).
    sqlite3* Handle() const noexcept { return hDB; }

private:
    sqlite3* hDB = nullptr;
    mutable ConnectionLimits::Budget budget;
    std::uint64_t nReadBudget = 0;
    std::int64_t nFileBytes = 0;
    std::string strPath;
};

// The complete result of one SQL text, read into memory on construction, with
// a cursor over its rows. Holds no engine statement afterwards.
class TZKDBTable
{
public:
    // Engine type codes.
    static constexpr std::int32_t TypeInteger = 1;
    static constexpr std::int32_t TypeFloat = 2;
    static constexpr std::int32_t TypeText = 3;
    static constexpr std::int32_t TypeBlob = 4;
    static constexpr std::int32_t TypeNull = 5;

    // Throws EZKDBError: "Error executing SQL", "Could not prepare SQL
    // statement" or "ZKDB is Busy", with the engine's message as the cause.
    TZKDBTable(sqlite3* db, const std::string& sql, const TValueLimits& limits = {});
    TZKDBTable(const TZKDBTable&) = delete;
    TZKDBTable& operator=(const TZKDBTable&) = delete;

    bool AtEnd() const noexcept { return nCurRow >= nRows; }
    bool MoveNext() noexcept;

    std::int32_t RowCount() const noexcept { return nRows; }
    std::int32_t ColumnCount() const noexcept { return nCols; }
    // Type of the column as the first row gave it.
    std::int32_t ColumnType(std::int32_t column) const;

    // Type of the cursor row's own value in the column (TypeNull for an empty blob).
    std::int32_t CellType(std::int32_t column) const;

    // -1 when the table has no rows or no such column; letter case is ignored.
    std::int32_t ColumnIndex(std::string_view name) const;

    // Accessors read the cursor row. A cell answers from its own value's type;
    // a NULL or a value of another kind reads as the absent value: 0, "0", no blob.
    // A column outside the table or a cursor past the end throws std::out_of_range.
    std::int32_t GetInt(std::int32_t column) const;
    double GetFloat(std::int32_t column) const;
    std::string GetText(std::int32_t column) const;
    std::string GetString(std::int32_t column) const;
    std::string GetString(std::string_view name) const;
    // The cell's bytes, owned by the table, or null.
    const TBytes* GetBlob(std::int32_t column) const;

private:
    friend class TZKDB;
    using TCell = std::variant<std::monostate, std::int32_t, float, std::string, TBytes>;

    explicit TZKDBTable(TReadMemory held) : memory(std::move(held)) {}
    TZKDBTable(sqlite3* db, const std::string& sql, const TValueLimits& limits,
               std::uint64_t& tally, TReadMemory held);
    void ReadAll(sqlite3* db, const std::string& sql, const TValueLimits& limits,
                 std::uint64_t& tally);
    // Reads the statement's next row in place of the one held; false at the end.
    bool ReadInPlace(zkdb_stmt* stmt, const TValueLimits& limits, std::uint64_t& tally);

    const TCell& Cell(std::int32_t column) const;
    // Adds the bytes of the row's texts and blobs to tally, checked against limits.
    void ReadRow(zkdb_stmt* stmt, const TValueLimits& limits, std::uint64_t& tally);

    friend class TZKDBRow;
    std::vector<TCell> pValues;
    std::vector<std::int32_t> pTypes;
    std::int32_t nRows = 0;
    std::int32_t nCols = 0;
    std::int32_t nCurRow = 0;
    std::vector<std::string> pNames;
    // The texts and blobs the table holds, counted while it holds them.
    TReadMemory memory;
};

// The row a statement stands on, read in place: the accessors answer exactly
// as a TZKDBTable's do for that row, without copying it into cells first.
class TZKDBRow
{
public:
    std::int32_t ColumnIndex(std::string_view name) const;
    std::int32_t CellType(std::int32_t column) const;
    std::int32_t GetInt(std::int32_t column) const;
    // The whole integer; none for a cell of another type.
    std::optional<std::int64_t> GetInt64(std::int32_t column) const;
    // Appends what TZKDBTable::GetString gives.
    void AppendString(std::int32_t column, std::string& to) const;

private:
    friend class TZKDB;
    TZKDBRow(zkdb_stmt* stmt, TReadMemory held) : pStmt(stmt), memory(std::move(held)) {}
    // Steps to the next row and checks its values against limits; false at the end.
    bool Next(const TValueLimits& limits, std::uint64_t& tally);
    std::int32_t Type(std::int32_t column) const;

    zkdb_stmt* pStmt;
    std::vector<std::string> pNames;
    std::vector<std::int32_t> pFirstTypes; // as the first row gave them
    std::vector<std::int32_t> pTypes;      // the row's own, TypeNull for an absent blob
    TReadMemory memory;                    // the row's values, as the engine holds them
};
