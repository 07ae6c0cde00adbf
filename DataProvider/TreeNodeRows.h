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

// Reads every row of a tree-node result from the cursor on; rows whose ParentID
// is not an integer are left out, as no per-parent query finds them.
std::vector<TTreeNodeRow> ReadTreeNodeRows(TZKDBTable& table);

// A whole tree read in one query, grouped by parent. Within one parent the
// rows keep the order of the whole-tree result, which is the order that the
// per-parent query gives, so a walk over this equals a walk of per-parent
// queries without a query per node.
class TTreeNodeRows
{
public:
    static TTreeNodeRows Load(const TDataBase& db, std::int32_t treeId);
    // The children of the given parents: one query naming them, or the whole
    // tree when they are too many to name in one statement.
    static TTreeNodeRows LoadChildren(const TDataBase& db, std::int32_t treeId,
                                      std::vector<std::int32_t> parentIds);
    explicit TTreeNodeRows(std::vector<TTreeNodeRow> rows);

    std::span<const TTreeNodeRow> Children(std::int32_t parentId) const;
    std::size_t Size() const noexcept { return vRows.size(); }

private:
    struct Range
    {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    std::vector<TTreeNodeRow> vRows; // stably sorted by ParentID
    std::unordered_map<std::int32_t, Range> mChildren;
};
