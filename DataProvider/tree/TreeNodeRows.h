#pragma once

#include "DataProvider/connection/Zkdb.h"
#include "DataProvider/memory/GrowingArray.h"
#include "DataProvider/memory/LargeAllocator.h"
#include "DataProvider/tree/NameArena.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TDataBase;

// A read of rows that was asked to stop.
class ETreeReadStopped : public std::exception
{
public:
    const char* what() const noexcept override { return "the tree read was stopped"; }
};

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

// Lets another thread follow a read of rows and stop it.
class TTreeReadProgress
{
public:
    // The read ends with ETreeReadStopped at its next row.
    void Stop() noexcept { bStop.store(true, std::memory_order_relaxed); }
    bool Stopped() const noexcept { return bStop.load(std::memory_order_relaxed); }
    // The rows read so far.
    std::uint64_t Rows() const noexcept { return nRows.load(std::memory_order_relaxed); }
    // One more row read; throws ETreeReadStopped once stopped.
    void CountRow()
    {
        if (Stopped())
            throw ETreeReadStopped();
        nRows.store(nRows.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

private:
    std::atomic<bool> bStop{false};
    std::atomic<std::uint64_t> nRows{0};
};

// A whole tree, grouped by parent, each parent's children in the order that
// its per-parent query gives them, so that a walk over this equals a walk of
// per-parent queries without a query per node.
class TTreeNodeRows
{
public:
    // In one query where one gives that order; otherwise parent by parent from
    // the top level down, all of it within one statement's operation budget,
    // in one read transaction. With progress, another thread may follow and
    // stop the read.
    static TTreeNodeRows Load(const TDataBase& db, std::int32_t treeId,
                              TTreeReadProgress* progress = nullptr);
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
