#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct zkdb_stmt;
class VolumeKey;
class TZKDBTable;

// A document or picture as read from a volume.
using TBytes = std::vector<std::uint8_t>;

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
    void Close();
    // Runs one SQL text (UTF-8) and returns its complete result.
    std::unique_ptr<TZKDBTable> Query(const std::string& sql) const;

    std::string ErrorMessage() const;
    // For callers that need the engine's own interface (binding, read-only checks).
    sqlite3* Handle() const noexcept { return hDB; }

private:
    sqlite3* hDB = nullptr;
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
    TZKDBTable(sqlite3* db, const std::string& sql);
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
    using TCell = std::variant<std::monostate, std::int32_t, float, std::string, TBytes>;

    const TCell& Cell(std::int32_t column) const;
    void ReadRow(zkdb_stmt* stmt);

    std::vector<TCell> pValues;
    std::vector<std::int32_t> pTypes;
    std::int32_t nRows = 0;
    std::int32_t nCols = 0;
    std::int32_t nCurRow = 0;
    std::vector<std::string> pNames;
};
