#include "DataProvider/connection/SiblingOrder.h"

#include "DataProvider/connection/NameCompare.h"
#include "DataProvider/connection/Zkdb.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// index_xinfo's cid for the rowid and for an expression.
constexpr std::int32_t RowidColumn = -1;
constexpr std::int32_t ExpressionColumn = -2;

std::string Quoted(std::string_view text, char quote)
{
    std::string quoted(1, quote);
    for (const char c : text) {
        if (c == quote)
            quoted += quote;
        quoted += c;
    }
    return quoted + quote;
}

std::string QuotedName(std::string_view name)
{
    return Quoted(name, '"');
}

struct TOpened
{
    bool bKnown = true;              // every b-tree the plan opens is an ordinary read
    std::vector<std::int32_t> roots; // their root pages
};

// The b-trees that the statement's plan opens.
TOpened OpenedRoots(const TZKDB& db, const std::string& sql)
{
    const auto program = db.Query("EXPLAIN " + sql);
    TOpened opened;
    if (program->AtEnd())
        return opened;
    const std::int32_t opcode = program->ColumnIndex("opcode");
    const std::int32_t p2 = program->ColumnIndex("p2");
    const std::int32_t p3 = program->ColumnIndex("p3");
    for (; !program->AtEnd(); program->MoveNext()) {
        const std::string op = program->GetText(opcode);
        if (!op.starts_with("Open") && !op.starts_with("Reopen") && !op.starts_with("Sorter"))
            continue;
        // Anything else (a sorter, a transient index, another database) is a
        // plan whose order this does not follow.
        if ((op == "OpenRead" || op == "ReopenIdx") && program->GetInt(p3) == 0)
            opened.roots.push_back(program->GetInt(p2));
        else
            opened.bKnown = false;
    }
    return opened;
}

// A name for the rowid that no column of the table hides, or none.
std::string RowidName(const TZKDB& db, const std::string& table)
{
    const auto columns = db.Query("PRAGMA table_xinfo(" + QuotedName(table) + ")");
    std::vector<std::string> names;
    if (!columns->AtEnd()) {
        const std::int32_t name = columns->ColumnIndex("name");
        for (; !columns->AtEnd(); columns->MoveNext())
            names.push_back(columns->GetText(name));
    }
    for (const char* alias : {"rowid", "_rowid_", "oid"}) {
        if (std::none_of(names.begin(), names.end(),
                         [alias](const std::string& n) { return SameName(n, alias); }))
            return alias;
    }
    return {};
}

// ORDER BY terms that sort rows exactly as the index does, its trailing rowid
// or key columns included, so that no two rows tie; none when that cannot be
// spelled without the volume's own SQL (an expression) or a collation of its own.
std::string IndexOrder(const TZKDB& db, const std::string& index, const std::string& table)
{
    const auto columns = db.Query("PRAGMA index_xinfo(" + QuotedName(index) + ")");
    if (columns->AtEnd())
        return {};
    const std::int32_t cid = columns->ColumnIndex("cid");
    const std::int32_t name = columns->ColumnIndex("name");
    const std::int32_t desc = columns->ColumnIndex("desc");
    const std::int32_t coll = columns->ColumnIndex("coll");
    std::string terms;
    for (; !columns->AtEnd(); columns->MoveNext()) {
        std::string term;
        const std::int32_t column = columns->GetInt(cid);
        if (column == ExpressionColumn)
            return {};
        // Qualified, so that no name of the query's own result takes their place.
        if (column == RowidColumn) {
            const std::string rowid = RowidName(db, table);
            if (rowid.empty())
                return {};
            term = QuotedName(table) + "." + rowid;
        } else {
            if (columns->CellType(name) != TZKDBTable::TypeText)
                return {};
            const std::string collation = columns->GetText(coll);
            if (!SameName(collation, "BINARY") && !SameName(collation, "NOCASE") &&
                !SameName(collation, "RTRIM"))
                return {};
            term = QuotedName(table) + "." + QuotedName(columns->GetText(name)) + " COLLATE " +
                   collation;
        }
        if (columns->GetInt(desc) != 0)
            term += " DESC";
        terms += (terms.empty() ? "" : ", ") + term;
    }
    return terms;
}

} // namespace

TWholeTreeOrder FindWholeTreeOrder(const TZKDB& db, const std::string& perParentSql,
                                   const std::string& table)
{
    const TOpened opened = OpenedRoots(db, perParentSql);
    if (!opened.bKnown || opened.roots.empty())
        return {};

    // What each opened root is: the table itself or one of its indexes.
    const auto schema = db.Query("select type, name, rootpage from zkdb_master where tbl_name = " +
                                 Quoted(table, '\'') + " collate nocase");
    std::vector<std::string> indexes;
    std::size_t known = 0;
    if (!schema->AtEnd()) {
        const std::int32_t type = schema->ColumnIndex("type");
        const std::int32_t name = schema->ColumnIndex("name");
        const std::int32_t root = schema->ColumnIndex("rootpage");
        for (; !schema->AtEnd(); schema->MoveNext()) {
            if (schema->CellType(root) != TZKDBTable::TypeInteger)
                continue;
            const auto uses =
                std::count(opened.roots.begin(), opened.roots.end(), schema->GetInt(root));
            if (uses == 0)
                continue;
            known += static_cast<std::size_t>(uses);
            if (schema->GetText(type) == "index")
                indexes.push_back(schema->GetText(name));
            else if (schema->GetText(type) != "table")
                return {};
        }
    }
    // A root of something else, or more than one index: a plan this does not know.
    if (known != opened.roots.size() || indexes.size() > 1)
        return {};
    if (indexes.empty())
        return {TWholeTreeOrder::TKind::Table, {}};
    std::string order = IndexOrder(db, indexes.front(), table);
    if (order.empty())
        return {};
    return {TWholeTreeOrder::TKind::Index, std::move(order)};
}
