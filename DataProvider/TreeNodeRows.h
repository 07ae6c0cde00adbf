#pragma once

#include "Zkdb.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class TDataBase;

// One row of treenode as the windows read it.
struct TTreeNodeRow
{
    std::int32_t ID = 0;
    std::int32_t ParentID = 0;
    std::int32_t TreeNodeTypeID = 0;
    std::int32_t ImageID = 0;
    std::string NodeName;
    std::int32_t ObjectID = 0;
};

// Reads every row of a tree-node result from the cursor on.
std::vector<TTreeNodeRow> ReadTreeNodeRows(TZKDBTable& table);

// A whole tree, grouped by parent, each parent's children in the order that
// its per-parent query gives them, so that a walk over this equals a walk of
// per-parent queries without a query per node.
class TTreeNodeRows
{
public:
    // In one query where one gives that order; otherwise parent by parent from
    // the top level down, all of it within one statement's operation budget.
    static TTreeNodeRows Load(const TDataBase& db, std::int32_t treeId);
    // The children of the given parents, as their per-parent queries give them:
    // one query naming them, or the whole tree when they are too many to name
    // in one statement.
    static TTreeNodeRows LoadChildren(const TDataBase& db, std::int32_t treeId,
                                      std::vector<std::int32_t> parentIds);
    // Each row a child of its ParentID.
    explicit TTreeNodeRows(std::vector<TTreeNodeRow> rows);
    // Each rows[i] a child of parents[i]; the two have the same size.
    TTreeNodeRows(std::vector<TTreeNodeRow> rows, const std::vector<std::int32_t>& parents);

    std::span<const TTreeNodeRow> Children(std::int32_t parentId) const;
    std::size_t Size() const noexcept { return vRows.size(); }
    // The bytes of all the names together.
    std::size_t NameBytes() const noexcept { return nNameBytes; }

private:
    struct Range
    {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    std::vector<TTreeNodeRow> vRows; // stably sorted by parent
    std::unordered_map<std::int32_t, Range> mChildren;
    std::size_t nNameBytes = 0;
};
