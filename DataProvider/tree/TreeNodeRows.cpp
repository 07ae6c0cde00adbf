#include "DataProvider/tree/TreeNodeRows.h"

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"

#include <zkdb.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

void SetName(TTreeNodeEntry& entry, std::string_view name)
{
    if (name.size() > std::numeric_limits<std::uint32_t>::max())
        throw EZKDBError("a node name is too long to read");
    entry.pName = name.data();
    entry.nNameLength = static_cast<std::uint32_t>(name.size());
}

struct TColumns
{
    template <class Row>
    explicit TColumns(const Row& row)
        : id(row.ColumnIndex("ID")), parent(row.ColumnIndex("ParentID")),
          type(row.ColumnIndex("TreeNodeTypeID")), image(row.ColumnIndex("ImageID")),
          name(row.ColumnIndex("NodeName")), object(row.ColumnIndex("ObjectID"))
    {
    }

    TTreeNodeRow Read(const TZKDBTable& table) const
    {
        return TTreeNodeRow{table.GetInt(id),    table.GetInt(parent),  table.GetInt(type),
                            table.GetInt(image), table.GetString(name), table.GetInt(object)};
    }

    // The same fields straight from the engine's row, into an entry whose
    // name goes to names; scratch is room to read the name in.
    void Read(const TZKDBRow& row, TTreeNodeEntry& to, TNameArena& names,
              std::string& scratch) const
    {
        to.ID = row.GetInt(id);
        to.ParentID = row.GetInt(parent);
        to.TreeNodeTypeID = row.GetInt(type);
        to.ImageID = row.GetInt(image);
        scratch.clear();
        row.AppendString(name, scratch);
        SetName(to, names.Add(scratch));
        to.ObjectID = row.GetInt(object);
    }

    std::int32_t id, parent, type, image, name, object;
};

// Rows as they come, each under the parent whose per-parent query finds it.
// Held in blocks, so that a large tree is never moved to grow.
class TParentRows
{
public:
    explicit TParentRows(TTreeReadProgress* progress = nullptr) : pProgress(progress) {}

    // A row of a whole-tree query, under its ParentKey.
    void Add(const TZKDBRow& row)
    {
        Count();
        if (!columns) {
            columns.emplace(row);
            key = row.ColumnIndex("ParentKey");
        }
        // No per-parent query finds this row.
        if (row.CellType(key) != TZKDBTable::TypeInteger)
            return;
        const std::int32_t parent = row.GetInt(key);
        columns->Read(row, NewRow(parent), *names, scratch);
    }

    // A row of parent's per-parent query; its id.
    std::int32_t Add(std::int32_t parent, const TZKDBTable& row)
    {
        Count();
        if (!columns)
            columns.emplace(row);
        TTreeNodeEntry& added = NewRow(parent);
        added = EntryOf(columns->Read(row), *names);
        return added.ID;
    }

    void Add(std::int32_t parent, const TTreeNodeRow& row)
    {
        NewRow(parent) = EntryOf(row, *names);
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
        for (std::size_t i = 0; i < parents.size(); ++i) {
            if (counts.contains(parents[i]))
                continue;
            if (kept != i) {
                Row(kept) = Row(i);
                parents[kept] = parents[i];
            }
            ++kept;
        }
        parents.resize(kept);
        rows.resize(kept);
        for (const auto& [parent, count] : counts) {
            const auto table = db.GetTreeNodes(treeId, parent);
            for (const TTreeNodeRow& row : ReadTreeNodeRows(*table))
                Add(parent, row);
        }
    }

    TTreeNodeRows Take() { return TTreeNodeRows(std::move(rows), parents, std::move(names)); }

private:
    void Count()
    {
        if (pProgress)
            pProgress->CountRow();
    }

    TTreeNodeEntry& NewRow(std::int32_t parent)
    {
        parents.push_back(parent);
        return rows.emplace_back();
    }

    TTreeNodeEntry& Row(std::size_t i) { return rows[i]; }

    std::optional<TColumns> columns;
    std::int32_t key = -1;
    TGrowingArray<TTreeNodeEntry> rows;
    TGrowingArray<std::int32_t> parents;
    std::shared_ptr<TNameArena> names = std::make_shared<TNameArena>();
    std::string scratch;
    TTreeReadProgress* pProgress;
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
                       std::optional<std::span<const std::int32_t>> parents,
                       TTreeReadProgress* progress = nullptr)
{
    // One version of the volume throughout, and the names of every query
    // counted against one budget as they come.
    const TDataBase::TReadTransaction transaction(db);
    const TZKDB::TSharedBudget budget(db.DB());
    const std::vector<std::int32_t> special = db.SpecialParents();
    TParentRows rows(progress);
    if (!db.ForEachTreeNode(treeId, parents, [&rows](const TZKDBRow& row) { rows.Add(row); })) {
        if (parents)
            ReadParentByParent(db, treeId, {parents->begin(), parents->end()}, false, rows);
        else
            ReadParentByParent(db, treeId, {0}, true, rows);
    }
    rows.Reorder(db, treeId, special);
    return rows.Take();
}

// Fibonacci hashing: consecutive ids spread over the whole table.
std::size_t Hash(std::int32_t id, int bits) noexcept
{
    if (bits == 0)
        return 0;
    const std::uint32_t mixed = static_cast<std::uint32_t>(id) * 0x9E3779B1u;
    return static_cast<std::size_t>(mixed >> (32 - bits));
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

TTreeNodeRows TTreeNodeRows::Load(const TDataBase& db, std::int32_t treeId,
                                  TTreeReadProgress* progress)
{
    return ReadTree(db, treeId, std::nullopt, progress);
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

TTreeNodeRow TTreeNodeEntry::Row() const
{
    return TTreeNodeRow{ID, ParentID, TreeNodeTypeID, ImageID, std::string(NodeName()), ObjectID};
}

TTreeNodeEntry EntryOf(const TTreeNodeRow& row, TNameArena& names)
{
    TTreeNodeEntry entry{row.ID, row.ParentID, row.TreeNodeTypeID, row.ImageID, row.ObjectID};
    SetName(entry, names.Add(row.NodeName));
    return entry;
}

std::vector<TTreeNodeRow> RowsOf(std::span<const TTreeNodeEntry> entries)
{
    std::vector<TTreeNodeRow> rows;
    rows.reserve(entries.size());
    for (const TTreeNodeEntry& entry : entries)
        rows.push_back(entry.Row());
    return rows;
}

TTreeNodeRows::TTreeNodeRows(const std::vector<TTreeNodeRow>& rows)
{
    std::vector<std::int32_t> parents;
    parents.reserve(rows.size());
    for (const TTreeNodeRow& row : rows)
        parents.push_back(row.ParentID);
    auto arena = std::make_shared<TNameArena>();
    TGrowingArray<TTreeNodeEntry> entries;
    for (const TTreeNodeRow& row : rows)
        entries.push_back(EntryOf(row, *arena));
    *this = TTreeNodeRows(std::move(entries), parents, std::move(arena));
}

TTreeNodeRows::TTreeNodeRows(TGrowingArray<TTreeNodeEntry> entries,
                             std::span<const std::int32_t> parents,
                             std::shared_ptr<TNameArena> names)
    : TTreeNodeRows(std::array{TPart{entries, parents}}, std::move(names))
{
}

TTreeNodeRows::TTreeNodeRows(std::span<const TPart> parts, std::shared_ptr<TNameArena> names)
    : pRows(std::make_shared<TGrowingArray<TTreeNodeEntry>>()), pNames(std::move(names))
{
    std::size_t n = 0;
    for (const TPart& part : parts) {
        if (part.rows.size() != part.parents.size())
            throw std::invalid_argument("tree rows and their parents differ in number");
        n += part.parents.size();
    }
    if (n > std::numeric_limits<std::uint32_t>::max() / 2)
        throw EZKDBError("the tree has too many nodes to read");
    // Grouped by parent, each parent's rows keeping their order: a group per
    // parent as first met, then the rows copied to their places.
    TGrowingArray<std::uint32_t> group;
    group.resize(n);
    std::vector<std::size_t> starts; // per group: its count, then its place
    std::vector<std::int32_t> groupParent;
    // The slot of a parent id: its own or the empty one where it belongs.
    const auto slotOf = [this](std::int32_t parent) -> TSlot& {
        for (std::size_t at = Hash(parent, nSlotBits);; at = (at + 1) & (vSlots.size() - 1)) {
            TSlot& slot = vSlots[at];
            if (slot.count == 0 || slot.parent == parent)
                return slot;
        }
    };
    vSlots.assign(1, TSlot{});
    std::size_t i = 0;
    for (const TPart& part : parts) {
        for (const std::int32_t parent : part.parents) {
            TSlot* slot = &slotOf(parent);
            if (slot->count == 0) {
                if (2 * (starts.size() + 1) > vSlots.size()) {
                    // Grown, and filled again from the groups so far.
                    ++nSlotBits;
                    vSlots.assign(std::size_t(1) << nSlotBits, TSlot{});
                    for (std::size_t g = 0; g < starts.size(); ++g)
                        slotOf(groupParent[g]) =
                            TSlot{groupParent[g], static_cast<std::uint32_t>(g), 1};
                    slot = &slotOf(parent);
                }
                *slot = TSlot{parent, static_cast<std::uint32_t>(starts.size()), 1};
                starts.push_back(0);
                groupParent.push_back(parent);
            }
            group[i++] = slot->first;
            ++starts[slot->first];
        }
    }
    // Each group's range, in the order first met.
    std::size_t next = 0;
    for (std::size_t g = 0; g < starts.size(); ++g) {
        TSlot& slot = slotOf(groupParent[g]);
        slot.first = static_cast<std::uint32_t>(next);
        slot.count = static_cast<std::uint32_t>(starts[g]);
        starts[g] = next;
        next += slot.count;
    }
    // Each row copied to its place in one pass: unlike swaps round a cycle of
    // places, the copies do not wait on each other.
    TGrowingArray<TTreeNodeEntry>& vRows = *pRows;
    vRows.resize(n);
    i = 0;
    for (const TPart& part : parts)
        for (const TTreeNodeEntry& row : part.rows)
            vRows[starts[group[i++]]++] = row;
    FindChildSlots();
}

void TTreeNodeRows::FindChildSlots()
{
    // Every walk asks each row for its children: the answer is found once,
    // for all rows in a row, each lookup started a few rows ahead so that
    // they overlap.
    constexpr std::size_t Ahead = 16;
    const TGrowingArray<TTreeNodeEntry>& vRows = *pRows;
    const std::size_t n = vRows.size();
    vChildSlot.assign(n, 0);
    std::vector<bool> owned(vSlots.size());
    bRepeatsParentIds = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + Ahead < n)
            __builtin_prefetch(&vSlots[Hash(vRows[i + Ahead].ID, nSlotBits)]);
        const TSlot* slot = Find(vRows[i].ID);
        if (!slot)
            continue;
        const auto at = static_cast<std::size_t>(slot - vSlots.data());
        vChildSlot[i] = static_cast<std::uint32_t>(at + 1);
        if (owned[at])
            bRepeatsParentIds = true;
        owned[at] = true;
    }
}

const TTreeNodeRows::TSlot* TTreeNodeRows::Find(std::int32_t parentId) const noexcept
{
    if (vSlots.empty())
        return nullptr;
    for (std::size_t at = Hash(parentId, nSlotBits);; at = (at + 1) & (vSlots.size() - 1)) {
        const TSlot& slot = vSlots[at];
        if (slot.count == 0)
            return nullptr;
        if (slot.parent == parentId)
            return &slot;
    }
}

std::span<const TTreeNodeEntry> TTreeNodeRows::Children(std::int32_t parentId) const
{
    const TSlot* slot = Find(parentId);
    if (!slot)
        return {};
    return std::span<const TTreeNodeEntry>(*pRows).subspan(slot->first, slot->count);
}

std::span<const TTreeNodeEntry> TTreeNodeRows::ChildrenOf(const TTreeNodeEntry& row) const
{
    const TGrowingArray<TTreeNodeEntry>& vRows = *pRows;
    if (&row < vRows.begin() || &row >= vRows.end())
        return Children(row.ID);
    const std::uint32_t at = vChildSlot[static_cast<std::size_t>(&row - vRows.begin())];
    if (at == 0)
        return {};
    const TSlot& slot = vSlots[at - 1];
    return std::span<const TTreeNodeEntry>(vRows).subspan(slot.first, slot.count);
}
