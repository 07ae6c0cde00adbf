#include "TreeNodeRows.h"

#include "Unit_DataBase.h"
#include "VolumeFormat.h"
#include "ZkdbError.h"

#include <zkdb.h>

#include <algorithm>
#include <cassert>
#include <optional>
#include <span>
#include <unordered_map>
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

// Rows as they come, each under the parent whose per-parent query finds it.
class TParentRows
{
public:
    // A row of a whole-tree query, under its ParentKey.
    void Add(const TZKDBTable& row)
    {
        if (!columns) {
            columns.emplace(row);
            key = row.ColumnIndex("ParentKey");
        }
        // No per-parent query finds this row.
        if (row.CellType(key) != TZKDBTable::TypeInteger)
            return;
        Add(row.GetInt(key), columns->Read(row));
    }

    // A row of parent's per-parent query; its id.
    std::int32_t Add(std::int32_t parent, const TZKDBTable& row)
    {
        if (!columns)
            columns.emplace(row);
        Add(parent, columns->Read(row));
        return rows.back().ID;
    }

    void Add(std::int32_t parent, TTreeNodeRow row)
    {
        rows.push_back(std::move(row));
        parents.push_back(parent);
    }

    // The children of each parent that a partial index names, and so may be
    // planned apart, in the order of its own query instead. Their rows are the
    // same whatever the plan: only the order can differ, and only with two.
    void Reorder(const TDataBase& db, std::int32_t treeId, std::span<const std::int32_t> special)
    {
        std::unordered_map<std::int32_t, std::size_t> counts;
        for (const std::int32_t parent : special)
            counts.emplace(parent, 0);
        for (const std::int32_t parent : parents)
            if (const auto it = counts.find(parent); it != counts.end())
                ++it->second;
        std::erase_if(counts, [](const auto& entry) { return entry.second < 2; });
        if (counts.empty())
            return;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (counts.contains(parents[i]))
                continue;
            if (kept != i) {
                rows[kept] = std::move(rows[i]);
                parents[kept] = parents[i];
            }
            ++kept;
        }
        rows.resize(kept);
        parents.resize(kept);
        for (const auto& [parent, count] : counts) {
            const auto table = db.GetTreeNodes(treeId, parent);
            for (TTreeNodeRow& row : ReadTreeNodeRows(*table))
                Add(parent, std::move(row));
        }
    }

    TTreeNodeRows Take() { return TTreeNodeRows(std::move(rows), parents); }

private:
    std::optional<TColumns> columns;
    std::int32_t key = -1;
    std::vector<TTreeNodeRow> rows;
    std::vector<std::int32_t> parents;
};

// Per-parent reading is a lookup per parent where an index serves it and a
// scan per parent where none does: bounded by a few scans' worth of work.
constexpr std::int64_t ParentByParentBaseOps = 10'000'000;
constexpr std::int64_t ParentByParentOpsPerRow = 100;

// The per-parent queries of the given parents, each asked once, and with
// bDescend those of every id found below them, as a walk down would run them.
void ReadParentByParent(const TDataBase& db, std::int32_t treeId, std::vector<std::int32_t> pending,
                        bool bDescend, TParentRows& rows)
{
    const auto count = db.DB().Query(std::string("select count(*) from ") + TreeNodeTable);
    const std::int64_t nRows = count->AtEnd() ? 0 : std::max(count->GetInt(0), 0);
    const TZKDB::TSharedBudget budget(db.DB(),
                                      ParentByParentBaseOps + ParentByParentOpsPerRow * nRows);
    std::unordered_set<std::int32_t> asked(pending.begin(), pending.end());
    try {
        db.ForEachChildRow(
            treeId,
            [&pending]() -> std::optional<std::int32_t> {
                if (pending.empty())
                    return std::nullopt;
                const std::int32_t parent = pending.back();
                pending.pop_back();
                return parent;
            },
            [&](std::int32_t parent, const TZKDBTable& row) {
                const std::int32_t id = rows.Add(parent, row);
                if (bDescend && asked.insert(id).second)
                    pending.push_back(id);
            });
    } catch (const EZKDBError& e) {
        if (e.Code() != SQLITE_INTERRUPT)
            throw;
        throw EZKDBError(e.what(),
                         "reading the tree parent by parent, as its indexes require, ran too "
                         "long and was stopped",
                         e.Code());
    }
}

// The children of the given parents, or of the whole tree, in the order of
// their per-parent queries: in one query where one gives that order,
// otherwise parent by parent; all of it as one read, under one budget.
TTreeNodeRows ReadTree(const TDataBase& db, std::int32_t treeId,
                       std::optional<std::span<const std::int32_t>> parents)
{
    const TZKDB::TSharedBudget budget(db.DB());
    const std::vector<std::int32_t> special = db.SpecialParents();
    TParentRows rows;
    if (!db.ForEachTreeNode(treeId, parents, [&rows](const TZKDBTable& row) { rows.Add(row); })) {
        if (parents)
            ReadParentByParent(db, treeId, {parents->begin(), parents->end()}, false, rows);
        else
            ReadParentByParent(db, treeId, {0}, true, rows);
    }
    rows.Reorder(db, treeId, special);
    return rows.Take();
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
    return ReadTree(db, treeId, std::nullopt);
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
    return ReadTree(db, treeId, std::span<const std::int32_t>(parentIds));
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
    assert(parents.size() == n);
    // Grouped by parent in two passes, each parent's rows keeping their
    // order: a group per parent as first met, then each row's place.
    std::vector<std::uint32_t> group(n);
    std::vector<std::size_t> starts;
    mChildren.reserve(n / 4 + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [it, bNew] = mChildren.try_emplace(parents[i], Range{starts.size(), 0});
        if (bNew)
            starts.push_back(0);
        group[i] = static_cast<std::uint32_t>(it->second.first);
        ++it->second.count;
        nNameBytes += rows[i].NodeName.size();
    }
    std::size_t next = 0;
    for (auto& [parent, range] : mChildren) {
        const std::size_t at = next;
        next += range.count;
        starts[range.first] = at;
        range.first = at;
    }
    // group[i] becomes the place of row i; the rows move there cycle by
    // cycle, so that they are never held twice.
    for (std::size_t i = 0; i < n; ++i)
        group[i] = static_cast<std::uint32_t>(starts[group[i]]++);
    for (std::size_t i = 0; i < n; ++i) {
        while (group[i] != i) {
            const std::uint32_t to = group[i];
            std::swap(rows[i], rows[to]);
            std::swap(group[i], group[to]);
        }
    }
    vRows = std::move(rows);
}

std::span<const TTreeNodeRow> TTreeNodeRows::Children(std::int32_t parentId) const
{
    const auto it = mChildren.find(parentId);
    if (it == mChildren.end())
        return {};
    return std::span<const TTreeNodeRow>(vRows).subspan(it->second.first, it->second.count);
}
