#pragma once

#include "DataProvider/connection/Zkdb.h"
#include "DataProvider/memory/GrowingArray.h"
#include "DataProvider/memory/LargeAllocator.h"
#include "DataProvider/tree/NameArena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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

// One row of a whole-tree read: the same fields, the name held by the tree
// that holds the entry, so that a million of them are a few compact arrays.
struct TTreeNodeEntry
{
    std::int32_t ID = 0;
    std::int32_t ParentID = 0;
    std::int32_t TreeNodeTypeID = 0;
    std::int32_t ImageID = 0;
    std::int32_t ObjectID = 0;
    std::uint32_t nNameLength = 0;
    const char* pName = nullptr;

    std::string_view NodeName() const noexcept { return {pName, nNameLength}; }
    TTreeNodeRow Row() const;
};

// The row as an entry whose name goes to names.
TTreeNodeEntry EntryOf(const TTreeNodeRow& row, TNameArena& names);

// The entries as rows of their own.
std::vector<TTreeNodeRow> RowsOf(std::span<const TTreeNodeEntry> entries);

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
    explicit TTreeNodeRows(const std::vector<TTreeNodeRow>& rows);
    // Entries, the i-th of them a child of parents[i]; as many entries as
    // parents. Their names are in names. The entries are grouped by parent.
    TTreeNodeRows(TGrowingArray<TTreeNodeEntry> entries, std::span<const std::int32_t> parents,
                  std::shared_ptr<TNameArena> names);
    // The same from two reads, the rows of the second after those of the first.
    TTreeNodeRows(TGrowingArray<TTreeNodeEntry> first, std::span<const std::int32_t> firstParents,
                  TGrowingArray<TTreeNodeEntry> second, std::span<const std::int32_t> secondParents,
                  std::shared_ptr<TNameArena> names);

    std::span<const TTreeNodeEntry> Children(std::int32_t parentId) const;
    // The same for a row's own id; quickest for a row of this tree.
    std::span<const TTreeNodeEntry> ChildrenOf(const TTreeNodeEntry& row) const;
    std::size_t Size() const noexcept { return pRows->size(); }
    // Whether some id with children belongs to more than one row. Without
    // that, a walk from any parent visits each row at most twice (the second
    // time as a cycle), so only then can a walk grow past the rows there are.
    bool RepeatsParentIds() const noexcept { return bRepeatsParentIds; }
    // Where the entries and their names live: whoever keeps an entry beyond
    // the tree keeps these too.
    std::shared_ptr<const TGrowingArray<TTreeNodeEntry>> Entries() const noexcept { return pRows; }
    const std::shared_ptr<const TNameArena>& Names() const noexcept { return pNames; }

private:
    // One parent's children: an open-addressed table, since every node of a
    // walk asks for its children and most have none.
    struct TSlot
    {
        std::int32_t parent = 0;
        std::uint32_t first = 0;
        std::uint32_t count = 0; // 0: an empty slot
    };
    const TSlot* Find(std::int32_t parentId) const noexcept;
    // Rows read in parts, each row a child of its parent.
    struct TPart
    {
        std::span<const TTreeNodeEntry> rows;
        std::span<const std::int32_t> parents;
    };
    // The rows of the parts, one after another, grouped.
    TTreeNodeRows(std::span<const TPart> parts, std::shared_ptr<TNameArena> names);
    // Each row's own children, and whether ids with children repeat.
    void FindChildSlots();

    std::shared_ptr<TGrowingArray<TTreeNodeEntry>> pRows; // stably sorted by parent
    TLargeVector<TSlot> vSlots; // a power of two of them, at most half in use
    int nSlotBits = 0;
    TLargeVector<std::uint32_t> vChildSlot; // per row: its id's slot + 1; 0: no children
    bool bRepeatsParentIds = false;
    std::shared_ptr<const TNameArena> pNames;
};
