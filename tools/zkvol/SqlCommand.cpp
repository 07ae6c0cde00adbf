/*
 * Runs one read-only SQL statement against a volume and prints the result as tab-separated lines,
 * column names first. The statement is prepared, then checked to be present, single and read-only,
 * and only then stepped. Rows are printed as they arrive, so an error midway leaves the earlier
 * ones already written. The exit status tells whether there were rows.
 */
#include "Args.h"
#include "Command.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "ToolSupport.h"

#include <zkdb.h>

#include <cctype>
#include <charconv>
#include <memory>

namespace {

struct StatementFinalizer
{
    void operator()(zkdb_stmt* stmt) const noexcept { zkdb_finalize(stmt); }
};

// Accepts what may follow the one statement: white space and semicolons, or nothing. After "select
// 1" a tail of " ; " passes, but "; select 2" does not, and neither does a trailing comment.
bool IsBlankTail(const char* tail)
{
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            return false;
    }
    return true;
}

std::string FormatValue(zkdb_stmt* stmt, int column)
{
    switch (zkdb_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return std::to_string(zkdb_column_int64(stmt, column));
    case SQLITE_FLOAT: {
        // to_chars gives the shortest text that reads back as the same double, such as 0.1,
        // whatever the locale; 64 bytes are ample for that form.
        char buffer[64];
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, zkdb_column_double(stmt, column));
        return std::string(buffer, r.ptr);
    }
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(zkdb_column_text(stmt, column));
        // Asked for after the text, so that it counts the bytes of the UTF-8 form just fetched.
        // Using it instead of a terminator keeps embedded zero bytes.
        const int n = zkdb_column_bytes(stmt, column);
        return text ? EscapeField(std::string_view(text, static_cast<std::size_t>(n))) : "";
    }
    case SQLITE_BLOB:
        return "<Blob " + std::to_string(zkdb_column_bytes(stmt, column)) + " bytes>";
    default:
        return "NULL";
    }
}

} // namespace

int RunSql(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const auto positionals = list.Positionals(2);
    const std::string& sql = positionals[1];

    // The last argument skips the check of the tables, so a volume that fails it can still be
    // queried.
    const auto volume = OpenVolumeReadOnly(positionals[0], bNoKey, true);
    // Read the header and schema first: until then a pragma such as page_size
    // answers the engine's provisional value, not the volume's own.
    volume->DB().Query("select count(*) from zkdb_master");
    sqlite3* db = volume->DB().Handle();
    zkdb_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length includes the string's terminating zero.
    const int rc = zkdb_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, &tail);
    // Takes ownership before any check can throw. Being declared after volume, it is finalized
    // before the volume closes.
    const std::unique_ptr<zkdb_stmt, StatementFinalizer> stmt(raw);
    if (rc != SQLITE_OK)
        throw EZKDBError("Error executing SQL", zkdb_errmsg(db), rc);
    // Text of only blanks or comments prepares without error but yields no statement.
    if (!stmt)
        throw EZKDBError("Could not prepare SQL statement", "the text holds no statement");
    if (!IsBlankTail(tail))
        throw ToolError("give one statement only");
    // Refused before it runs: this tool never changes a volume.
    if (!zkdb_stmt_readonly(stmt.get()))
        throw ToolError("only read-only statements are allowed; this one could change the volume");

    const int columns = zkdb_column_count(stmt.get());
    for (int c = 0; c < columns; ++c) {
        const char* name = zkdb_column_name(stmt.get(), c);
        io.out << (c ? "\t" : "") << EscapeField(name ? name : "");
    }
    // A statement without columns prints no header line.
    if (columns > 0)
        io.out << '\n';
    std::size_t rows = 0;
    for (;;) {
        const int step = zkdb_step(stmt.get());
        if (step == SQLITE_DONE)
            break;
        if (step == SQLITE_BUSY)
            throw EZKDBError("ZKDB is Busy", zkdb_errmsg(db), step);
        if (step != SQLITE_ROW)
            throw EZKDBError("Error executing SQL", zkdb_errmsg(db), step);
        for (int c = 0; c < columns; ++c)
            io.out << (c ? "\t" : "") << FormatValue(stmt.get(), c);
        io.out << '\n';
        ++rows;
    }
    // An empty result still prints its header but returns ExitNotFound, so a script can tell it
    // from a result with rows.
    return rows > 0 ? ExitOk : ExitNotFound;
}
