#include "TreeNodeRows.h"

#include "Unit_DataBase.h"

#include <algorithm>
#include <utility>

std::vector<TTreeNodeRow> ReadTreeNodeRows(TZKDBTable& table)
{
    std::vector<TTreeNodeRow> rows;
    if (table.AtEnd())
        return rows;
    const std::int32_t id = table.ColumnIndex("ID");
    const std::int32_t parent = table.ColumnIndex("ParentID");
    const std::int32_t type = table.ColumnIndex("TreeNodeTypeID");
    const std::int32_t image = table.ColumnIndex("ImageID");
    const std::int32_t name = table.ColumnIndex("NodeName");
    const std::int32_t object = table.ColumnIndex("ObjectID");
    rows.reserve(static_cast<std::size_t>(table.RowCount()));
    for (; !table.AtEnd(); table.MoveNext()) {
        // No per-parent query can reach a row whose parent is not a number.
        if (table.CellType(parent) != TZKDBTable::TypeInteger)
            continue;
        rows.push_back(TTreeNodeRow{table.GetInt(id), table.GetInt(parent), table.GetInt(type),
                                    table.GetInt(image), table.GetString(name),
                                    table.GetInt(object)});
    }
    return rows;
}

TTreeNodeRows TTreeNodeRows::Load(const TDataBase& db, std::int32_t treeId)
{
    const auto table = db.GetAllTreeNodes(treeId);
    return TTreeNodeRows(ReadTreeNodeRows(*table));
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
    const auto table = db.GetChildTreeNodes(treeId, parentIds);
    return TTreeNodeRows(ReadTreeNodeRows(*table));
}

TTreeNodeRows::TTreeNodeRows(std::vector<TTreeNodeRow> rows) : vRows(std::move(rows))
{
    std::stable_sort(vRows.begin(), vRows.end(), [](const TTreeNodeRow& a, const TTreeNodeRow& b) {
        return a.ParentID < b.ParentID;
    });
    for (std::size_t i = 0; i < vRows.size();) {
        std::size_t end = i + 1;
        while (end < vRows.size() && vRows[end].ParentID == vRows[i].ParentID)
            ++end;
        mChildren.emplace(vRows[i].ParentID, Range{i, end - i});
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
