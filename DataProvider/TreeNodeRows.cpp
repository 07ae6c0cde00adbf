#include "TreeNodeRows.h"

#include "Unit_DataBase.h"
#include "ZkdbError.h"

#include <zkdb.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>

namespace {

struct TColumns
{
    explicit TColumns(const TZKDBTable& table)
        : id(table.ColumnIndex("ID")), parent(table.ColumnIndex("ParentID")),
          type(table.ColumnIndex("TreeNodeTypeID")), image(table.ColumnIndex("ImageID")),
          name(table.ColumnIndex("NodeName")), object(table.ColumnIndex("ObjectID"))
    {
    }

    TTreeNodeRow Read(const TZKDBTable& table) const
    {
        return TTreeNodeRow{table.GetInt(id),    table.GetInt(parent),  table.GetInt(type),
                            table.GetInt(image), table.GetString(name), table.GetInt(object)};
    }

    std::int32_t id, parent, type, image, name, object;
};

// The rows of a tree-order query as they come, each under the parent whose
// per-parent query finds it.
class TOrderedRows
{
public:
    void Add(const TZKDBTable& row)
    {
        if (!columns) {
            columns.emplace(row);
            key = row.ColumnIndex("ParentKey");
        }
        // No per-parent query finds this row.
        if (row.CellType(key) != TZKDBTable::TypeInteger)
            return;
        rows.push_back(columns->Read(row));
        parents.push_back(row.GetInt(key));
    }

    TTreeNodeRows Take() { return TTreeNodeRows(std::move(rows), parents); }

private:
    std::optional<TColumns> columns;
    std::int32_t key = -1;
    std::vector<TTreeNodeRow> rows;
    std::vector<std::int32_t> parents;
};

// Row by row, so that the result is never held whole as a table as well.
std::optional<TTreeNodeRows> ReadInTreeOrder(const TDataBase& db, std::int32_t treeId,
                                             std::optional<std::span<const std::int32_t>> parents)
{
    TOrderedRows rows;
    if (!db.ForEachTreeNode(treeId, parents, [&rows](const TZKDBTable& row) { rows.Add(row); }))
        return std::nullopt;
    return rows.Take();
}

// The per-parent queries of the given parents, each asked once, and with
// bDescend those of every id found below them, as a walk down would run them.
TTreeNodeRows ReadParentByParent(const TDataBase& db, std::int32_t treeId,
                                 std::vector<std::int32_t> pending, bool bDescend)
{
    const TZKDB::TSharedBudget budget(db.DB());
    std::vector<TTreeNodeRow> rows;
    std::vector<std::int32_t> parents;
    std::unordered_set<std::int32_t> asked(pending.begin(), pending.end());
    try {
        while (!pending.empty()) {
            const std::int32_t parent = pending.back();
            pending.pop_back();
            const auto table = db.GetTreeNodes(treeId, parent);
            for (TTreeNodeRow& row : ReadTreeNodeRows(*table)) {
                if (bDescend && asked.insert(row.ID).second)
                    pending.push_back(row.ID);
                rows.push_back(std::move(row));
                parents.push_back(parent);
            }
        }
    } catch (const EZKDBError& e) {
        if (e.Code() != SQLITE_INTERRUPT)
            throw;
        throw EZKDBError(e.what(),
                         "reading the tree parent by parent, as its indexes require, ran too "
                         "long and was stopped",
                         e.Code());
    }
    return TTreeNodeRows(std::move(rows), parents);
}

} // namespace

std::vector<TTreeNodeRow> ReadTreeNodeRows(TZKDBTable& table)
{
    std::vector<TTreeNodeRow> rows;
    if (table.AtEnd())
        return rows;
    const TColumns columns(table);
    rows.reserve(static_cast<std::size_t>(table.RowCount()));
    for (; !table.AtEnd(); table.MoveNext())
        rows.push_back(columns.Read(table));
    return rows;
}

TTreeNodeRows TTreeNodeRows::Load(const TDataBase& db, std::int32_t treeId)
{
    if (auto tree = ReadInTreeOrder(db, treeId, std::nullopt))
        return std::move(*tree);
    return ReadParentByParent(db, treeId, {0}, true);
}

TTreeNodeRows TTreeNodeRows::LoadChildren(const TDataBase& db, std::int32_t treeId,
                                          std::vector<std::int32_t> parentIds)
{
    // Well inside the engine's statement length; one scan of the whole tree
    // costs no more than a statement naming more parents than this.
    constexpr std::size_t MaxNamedParents = 10'000;
    std::sort(parentIds.begin(), parentIds.end());
    parentIds.erase(std::unique(parentIds.begin(), parentIds.end()), parentIds.end());
    if (parentIds.empty())
        return TTreeNodeRows({});
    if (parentIds.size() > MaxNamedParents)
        return Load(db, treeId);
    if (auto tree = ReadInTreeOrder(db, treeId, parentIds))
        return std::move(*tree);
    return ReadParentByParent(db, treeId, std::move(parentIds), false);
}

TTreeNodeRows::TTreeNodeRows(std::vector<TTreeNodeRow> rows)
{
    std::vector<std::int32_t> parents;
    parents.reserve(rows.size());
    for (const TTreeNodeRow& row : rows)
        parents.push_back(row.ParentID);
    *this = TTreeNodeRows(std::move(rows), parents);
}

TTreeNodeRows::TTreeNodeRows(std::vector<TTreeNodeRow> rows,
                             const std::vector<std::int32_t>& parents)
{
    const std::size_t n = rows.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&parents](std::size_t a, std::size_t b) { return parents[a] < parents[b]; });
    // Row order[i] goes to place i, cycle by cycle, so that the rows are never
    // held twice.
    std::vector<bool> placed(n);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start])
            continue;
        TTreeNodeRow held = std::move(rows[start]);
        for (std::size_t at = start;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                rows[at] = std::move(held);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
    vRows = std::move(rows);
    for (std::size_t i = 0; i < n;) {
        const std::int32_t parent = parents[order[i]];
        std::size_t end = i + 1;
        while (end < n && parents[order[end]] == parent)
            ++end;
        mChildren.emplace(parent, Range{i, end - i});
        i = end;
    }
}

std::span<const TTreeNodeRow> TTreeNodeRows::Children(std::int32_t parentId) const
{
    const auto it = mChildren.find(parentId);
    if (it == mChildren.end())
        return {};
    return std::span<const TTreeNodeRow>(vRows).subspan(it->second.first, it->second.count);
}
