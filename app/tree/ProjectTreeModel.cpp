/*
 * Serves the project tree to Qt views from one flat array of records, where the children of a node
 * lie side by side and record 0 is the unseen root. A model index carries its record number in
 * scrambled form, so a lookup is a multiplication and an array access. An expansion reads two
 * levels at a time, so that the new children already know whether they can be opened. Records
 * point at entries held by the model itself or by shared trees it keeps alive. Ticks spread up and
 * down the tree within a quiet period, which ends in one repaint.
 */
#include "app/tree/ProjectTreeModel.h"

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/VolumeFormat.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The children of one record, as the tree walk takes them.
struct TChildRange
{
    // Holds record numbers, not pointers into vNodes, so a range stays usable while the walk in
    // ExpandAll makes the array grow.
    std::int32_t first = 0;
    std::int32_t count = 0;

    std::size_t size() const noexcept { return static_cast<std::size_t>(count); }
    std::int32_t operator[](std::size_t i) const noexcept
    {
        return first + static_cast<std::int32_t>(i);
    }
};

// Record numbers are 32-bit signed, so the array must never hold more records than that type can
// count.
constexpr std::size_t MaxNodes = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

void CheckRoomFor(std::size_t have, std::size_t more)
{
    // Subtracting instead of adding keeps the test itself from overflowing. With 2147483640
    // records present, 7 more still fit, and 8 more throw.
    if (more > MaxNodes || have > MaxNodes - more)
        throw EZKDBError("the tree has too many nodes to show");
}

// A node's record number spread over the whole internal id, and back: views
// keep open nodes in hash tables keyed on row plus internal id, where dense
// record numbers beside small rows collide by the thousand.
constexpr quintptr SpreadFactor = static_cast<quintptr>(0x9E3779B97F4A7C15u); // odd

// The inverse of an odd number modulo the word: each step doubles the bits
// that are right.
constexpr quintptr Inverse(quintptr odd) noexcept
{
    // An odd number times itself is 1 modulo 8, so the number is its own inverse in the lowest 3
    // bits. The steps then make 6, 12, 24, 48 and 96 bits right, which covers a 64-bit word by the
    // fifth.
    quintptr inverse = odd;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - odd * inverse;
    return inverse;
}

// Unsigned multiplication wraps, so multiplying by one factor and then the other gives back the
// number: record 3 spreads to a large id and gathers to 3 again. The assertion below stops the
// build if the two ever cease to match.
constexpr quintptr GatherFactor = Inverse(SpreadFactor);
static_assert(SpreadFactor * GatherFactor == 1);

quintptr InternalId(std::int32_t node) noexcept
{
    return static_cast<quintptr>(node) * SpreadFactor;
}

} // namespace

TProjectTreeModel::TProjectTreeModel(bool withCheckStates, QObject* parent)
    : QAbstractItemModel(parent), bWithStates(withCheckStates),
      pOwnNames(std::make_shared<TNameArena>())
{
    // Record 0 is the root that no view shows. It must exist at all times, because an invalid
    // index is looked up as record 0.
    vNodes.emplace_back();
}

TProjectTreeModel::~TProjectTreeModel() = default;

// ---------------------------------------------------------------- the model

std::int32_t TProjectTreeModel::At(const QModelIndex& index) const
{
    // An invalid index and one of another model both count as the root, which lets the callers use
    // the result as an array position without a further test.
    if (!index.isValid() || index.model() != this)
        return 0;
    return static_cast<std::int32_t>(index.internalId() * GatherFactor);
}

QModelIndex TProjectTreeModel::IndexOf(std::int32_t node) const
{
    if (node <= 0)
        return {};
    // The row follows from the position within the parent's block: with nFirstChild 5, record 7 is
    // row 2. This holds only as long as siblings stay side by side and in order.
    const TNode& parent =
        vNodes[static_cast<std::size_t>(vNodes[static_cast<std::size_t>(node)].nParent)];
    return createIndex(node - parent.nFirstChild, 0, InternalId(node));
}

QModelIndex TProjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNode& p = vNodes[static_cast<std::size_t>(At(parent))];
    if (column != 0 || row < 0 || row >= p.nChildren)
        return {};
    return createIndex(row, 0, InternalId(p.nFirstChild + row));
}

QModelIndex TProjectTreeModel::parent(const QModelIndex& child) const
{
    const std::int32_t node = At(child);
    if (node == 0)
        return {};
    // A top-level node has parent 0, for which IndexOf gives the invalid index that Qt expects
    // there.
    return IndexOf(vNodes[static_cast<std::size_t>(node)].nParent);
}

int TProjectTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return vNodes[static_cast<std::size_t>(At(parent))].nChildren;
}

int TProjectTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

bool TProjectTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    // The answer can be true while rowCount is still 0. The view then shows a button, and
    // ExpandOnce fetches the rows or, by setting bExpandedOnce, makes the button go.
    const TNode& node = vNodes[static_cast<std::size_t>(At(parent))];
    // A placeholder only gives its parent an expand button until the first expansion.
    return node.nChildren > 0 || (node.bHasPlaceholder && !node.bExpandedOnce);
}

QVariant TProjectTreeModel::data(const QModelIndex& index, int role) const
{
    const std::int32_t node = At(index);
    if (node == 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Name(index);
    case Qt::DecorationRole: {
        const int position = ImagePosition(index);
        return position < 0 ? QIcon() : vImages[static_cast<std::size_t>(position)];
    }
    case ImageIndexRole:
        return ImagePosition(index);
    case StateIndexRole:
        return bWithStates ? QVariant(StateIndex(index)) : QVariant();
    case Qt::CheckStateRole:
        if (!bWithStates)
            return {};
        return StateIndex(index) == StateChecked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

Qt::ItemFlags TProjectTreeModel::flags(const QModelIndex& index) const
{
    if (At(index) == 0)
        return Qt::NoItemFlags;
    // Views skip their bookkeeping of open nodes for a node that says it has
    // no children; a node that gets some later says so again when asked.
    if (!hasChildren(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TProjectTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !bWithStates || At(index) == 0)
        return false;
    // Any value but Qt::Checked unticks the node.
    const int state = value.value<Qt::CheckState>() == Qt::Checked ? StateChecked : StateUnchecked;
    BeginQuiet();
    // The node's own state must be set first, since PassStateUp reads it back from the record. The
    // quiet period holds back a signal per ancestor, and the repaint at its end shows the changed
    // ancestors and descendants; only the node itself is reported through dataChanged.
    SetStateIndex(index, state);
    PassStateUp(index);
    SetDescendantStates(index, state);
    EndQuiet();
    emit dataChanged(index, index, {Qt::CheckStateRole, StateIndexRole});
    return true;
}

// ---------------------------------------------------------------- contents

void TProjectTreeModel::Clear()
{
    beginResetModel();
    // The records go before the entries and names they point at, and a fresh root takes their
    // place. The pictures are dropped as well, so they must be set again for the next contents.
    vNodes.assign(1, TNode{});
    vNodes.shrink_to_fit();
    dOwnEntries.clear();
    pOwnNames = std::make_shared<TNameArena>();
    vKept.clear();
    vImages.clear();
    endResetModel();
}

void TProjectTreeModel::SetImages(std::vector<QIcon> images)
{
    vImages = std::move(images);
    RepaintAll();
}

void TProjectTreeModel::SetRecord(TNode& node, const TTreeNodeRow& from)
{
    // The record keeps the address of the new element, so dOwnEntries must be a container that
    // leaves its elements in place when it grows at the end.
    node.pEntry = &dOwnEntries.emplace_back(EntryOf(from, *pOwnNames));
}

void TProjectTreeModel::SetRecord(TNode& node, const TTreeNodeEntry& from)
{
    // Only the address is taken. The tree that holds the entry must be passed to KeepTree, or the
    // record would be left pointing at freed memory.
    node.pEntry = &from;
}

void TProjectTreeModel::KeepTree(const TTreeNodeRows& tree)
{
    // Sharing the entries and the names keeps both alive until Clear, even if the caller lets go
    // of the tree. The search keeps vKept short when children are taken from the same tree for one
    // parent after another.
    for (std::shared_ptr<const void> held :
         {std::shared_ptr<const void>(tree.Entries()), std::shared_ptr<const void>(tree.Names())})
        if (std::find(vKept.begin(), vKept.end(), held) == vKept.end())
            vKept.push_back(std::move(held));
}

template <class Row>
void TProjectTreeModel::AddChildren(std::int32_t node, std::span<const Row> rows,
                                    bool bExpandedOnce, bool bHasPlaceholder)
{
    // The new block goes at the end of vNodes, and the parent is then pointed at it. The parent
    // should have no children yet, since an earlier block would no longer be reachable through it.
    // Nothing is reported to the views here; that is up to the caller.
    CheckRoomFor(vNodes.size(), rows.size());
    const auto first = static_cast<std::int32_t>(vNodes.size());
    vNodes.resize(vNodes.size() + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        TNode& added = vNodes[static_cast<std::size_t>(first) + i];
        SetRecord(added, rows[i]);
        added.nParent = node;
        added.bExpandedOnce = bExpandedOnce;
        added.bHasPlaceholder = bHasPlaceholder;
    }
    // This reference may be taken only after the resize above, which can move the whole array. For
    // the same reason callers must not hold a reference to a record across a call.
    TNode& parent = vNodes[static_cast<std::size_t>(node)];
    parent.nFirstChild = first;
    parent.nChildren = static_cast<std::int32_t>(rows.size());
}

void TProjectTreeModel::AppendChildren(const QModelIndex& parent,
                                       std::span<const TTreeNodeRow> rows, bool bExpandedOnce,
                                       bool bHasPlaceholder)
{
    AppendRows(parent, rows, bExpandedOnce, bHasPlaceholder);
}

void TProjectTreeModel::AppendChildren(const QModelIndex& parent, const TTreeNodeRows& tree,
                                       std::int32_t parentId)
{
    // Unlike the overload for loose rows, this one copies no entries: the new records point
    // straight into the tree.
    KeepTree(tree);
    AppendRows(parent, tree.Children(parentId), false, false);
}

template <class Row>
void TProjectTreeModel::AppendRows(const QModelIndex& parent, std::span<const Row> rows,
                                   bool bExpandedOnce, bool bHasPlaceholder)
{
    const std::int32_t node = At(parent);
    // Zero rows would give beginInsertRows a last row of -1, and a second block would cut off the
    // first, so both cases do nothing.
    if (rows.empty() || vNodes[static_cast<std::size_t>(node)].nChildren > 0)
        return;
    // AddChildren checks this too, but an exception there would leave the views inside an
    // unfinished insertion.
    CheckRoomFor(vNodes.size(), rows.size());
    beginInsertRows(parent, 0, static_cast<int>(rows.size()) - 1);
    AddChildren(node, rows, bExpandedOnce, bHasPlaceholder);
    endInsertRows();
}

void TProjectTreeModel::AppendSubtree(const QModelIndex& parent, const TTreeNodeRows& tree,
                                      std::int32_t parentId)
{
    const std::int32_t top = At(parent);
    if (vNodes[static_cast<std::size_t>(top)].nChildren > 0)
        return;
    // The ids from the parent up to the top level let the walk notice a row that repeats an
    // ancestor already in the model, not just one inside the new subtree.
    std::vector<std::int32_t> idsAbove;
    for (std::int32_t up = top; up != 0; up = vNodes[static_cast<std::size_t>(up)].nParent)
        idsAbove.push_back(vNodes[static_cast<std::size_t>(up)].pEntry->ID);

    // The walk gives the nodes depth first; records want each node's children
    // side by side. Visit i has parent visit up[i] (-1: top) and is child
    // rank[i] of it; the children of each visit get one block of records.
    TLargeVector<const TTreeNodeEntry*> rows;
    TLargeVector<std::int32_t> up;
    TLargeVector<std::int32_t> rank;
    TLargeVector<std::int32_t> children{0}; // per visit + 1; entry 0 for top
    std::vector<std::int32_t> lastAtDepth;
    // Room for a tree without repeated ids.
    rows.reserve(tree.Size());
    up.reserve(tree.Size());
    rank.reserve(tree.Size());
    children.reserve(tree.Size() + 1);
    WalkTreeRows(
        tree, parentId, idsAbove,
        [&](const TTreeRowVisit& v) {
            // Checked at each visit, while the model is still untouched, so a tree that is too
            // large throws without leaving a half-built one behind. It also keeps the visit
            // numbers below within 32 bits.
            CheckRoomFor(vNodes.size(), rows.size() + 1);
            const auto depth = static_cast<std::size_t>(v.depth);
            // Cutting the list to the current depth forgets the finished branches. Its last entry
            // is then the latest visit one level up, which in a depth-first walk is the parent,
            // and the push at the end puts this visit at its own depth.
            lastAtDepth.resize(depth);
            const std::int32_t p = depth == 0 ? -1 : lastAtDepth[depth - 1];
            const auto self = static_cast<std::int32_t>(rows.size());
            rows.push_back(&v.node);
            up.push_back(p);
            // The count so far is the rank of this child, and the increment counts it. The shift
            // by one maps parent -1 to entry 0.
            rank.push_back(children[static_cast<std::size_t>(p + 1)]++);
            children.push_back(0);
            // The walk does not descend into a node that repeats an
            // ancestor's id, so it gets no children.
            lastAtDepth.push_back(self);
        },
        DefaultMaxVisits(tree));
    if (rows.empty())
        return;

    // Blocks in visit order: top's children first.
    const auto base = static_cast<std::int32_t>(vNodes.size());
    // Running sums turn the counts into block starts. Say the parent gets A and C, and A has a
    // child B. The visits are A, B, C, the counts 2, 1, 0, 0, and the blocks start at base + 0, 2,
    // 3, 3. So A lands at base, C at base + 1 and B at base + 2.
    TLargeVector<std::int32_t> blockStart(children.size());
    std::int32_t next = base;
    for (std::size_t i = 0; i < children.size(); ++i) {
        blockStart[i] = next;
        next += children[i];
    }
    const auto slot = [&](std::size_t i) {
        return blockStart[static_cast<std::size_t>(up[i] + 1)] + rank[i];
    };

    // Only the direct children are reported. Their descendants are in place by endInsertRows, so
    // views find them when they ask for the children of a new row.
    beginInsertRows(parent, 0, children[0] - 1);
    KeepTree(tree);
    vNodes.resize(vNodes.size() + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TTreeNodeEntry& from = *rows[i];
        TNode& node = vNodes[static_cast<std::size_t>(slot(i))];
        SetRecord(node, from);
        node.nParent = up[i] < 0 ? top : slot(static_cast<std::size_t>(up[i]));
        // For a leaf this is merely where the next block starts; its count of 0 keeps the number
        // from being used.
        node.nFirstChild = blockStart[i + 1];
        node.nChildren = children[i + 1];
        // The whole subtree is present, so a later expansion has nothing to read for these nodes.
        node.bExpandedOnce = true;
    }
    TNode& parentNode = vNodes[static_cast<std::size_t>(top)];
    parentNode.nFirstChild = blockStart[0];
    parentNode.nChildren = children[0];
    endInsertRows();
}

std::optional<TTreeNodeData> TProjectTreeModel::Record(const QModelIndex& index) const
{
    const std::int32_t at = At(index);
    if (at == 0)
        return std::nullopt;
    const TNode& node = vNodes[static_cast<std::size_t>(at)];
    const TTreeNodeEntry& entry = *node.pEntry;
    // The name is copied into a string of its own, so the returned record stays usable after
    // Clear.
    return TTreeNodeData{entry.ID,
                         entry.ParentID,
                         entry.TreeNodeTypeID,
                         entry.ImageID,
                         std::string(entry.NodeName()),
                         entry.ObjectID,
                         node.bExpandedOnce,
                         node.bHasPlaceholder};
}

QString TProjectTreeModel::Name(const QModelIndex& index) const
{
    const std::int32_t at = At(index);
    if (at == 0)
        return {};
    const TNode& node = vNodes[static_cast<std::size_t>(at)];
    const std::string_view name = node.pEntry->NodeName();
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::int32_t TProjectTreeModel::ObjectID(const QModelIndex& index) const
{
    const std::int32_t at = At(index);
    return at == 0 ? 0 : vNodes[static_cast<std::size_t>(at)].pEntry->ObjectID;
}

// ---------------------------------------------------------------- reading

std::optional<TProjectTreeModel::TExpansion>
TProjectTreeModel::ReadExpansion(std::int32_t at, const ChildSource& source) const
{
    const TNode& node = vNodes[static_cast<std::size_t>(at)];
    if (at == 0 || node.bExpandedOnce)
        return std::nullopt;
    // With a placeholder, the node's own children are read first and then the children of each;
    // otherwise its children are already records and only the level below them is read. Either way
    // grand[i] belongs to child i. The model is not changed here, so an exception from the source
    // leaves it as it was.
    TExpansion read;
    if (node.bHasPlaceholder) {
        read.own = source(node.pEntry->ID);
        read.grand.reserve(read.own.size());
        for (const TTreeNodeRow& row : read.own)
            read.grand.push_back(source(row.ID));
    } else {
        read.grand.reserve(static_cast<std::size_t>(node.nChildren));
        for (std::int32_t c = 0; c < node.nChildren; ++c)
            read.grand.push_back(
                source(vNodes[static_cast<std::size_t>(node.nFirstChild + c)].pEntry->ID));
    }
    return read;
}

void TProjectTreeModel::ApplyExpansion(std::int32_t at, TExpansion read, bool bReport)
{
    if (vNodes[static_cast<std::size_t>(at)].bHasPlaceholder) {
        if (!read.own.empty()) {
            if (bReport)
                beginInsertRows(IndexOf(at), 0, static_cast<int>(read.own.size()) - 1);
            AddChildren<TTreeNodeRow>(at, read.own, false, false);
            if (bReport)
                endInsertRows();
        }
    }
    // A copy, not a reference, because AddChildren in the loop can move the array. It is taken
    // after the step above so that it includes the children just added.
    const TNode node = vNodes[static_cast<std::size_t>(at)];
    for (std::int32_t c = 0; c < node.nChildren && static_cast<std::size_t>(c) < read.grand.size();
         ++c) {
        const std::vector<TTreeNodeRow>& rows = read.grand[static_cast<std::size_t>(c)];
        const std::int32_t child = node.nFirstChild + c;
        // A child that already has children keeps them; an empty list needs no insertion.
        if (rows.empty() || vNodes[static_cast<std::size_t>(child)].nChildren > 0)
            continue;
        if (bReport)
            beginInsertRows(IndexOf(child), 0, static_cast<int>(rows.size()) - 1);
        AddChildren<TTreeNodeRow>(child, rows, false, false);
        if (bReport)
            endInsertRows();
    }
    // Set last, and through the array again, as the copy above would not pass the change on.
    vNodes[static_cast<std::size_t>(at)].bExpandedOnce = true;
    // Without children the placeholder's expand button goes.
    if (bReport && node.nChildren == 0 && node.bHasPlaceholder) {
        const QModelIndex index = IndexOf(at);
        emit dataChanged(index, index);
    }
}

void TProjectTreeModel::ExpandOnce(const QModelIndex& index, const ChildSource& source)
{
    const std::int32_t at = At(index);
    // All reading is done before the first change is reported. A second call for the same node
    // gets nothing from ReadExpansion and so has no effect.
    if (auto read = ReadExpansion(at, source))
        ApplyExpansion(at, std::move(*read), true);
}

bool TProjectTreeModel::HasUnreadNodes() const
{
    // Starts at 1 because the root is not a node that gets expanded.
    for (std::size_t i = 1; i < vNodes.size(); ++i)
        if (!vNodes[i].bExpandedOnce)
            return true;
    return false;
}

std::vector<QModelIndex> TProjectTreeModel::UnreadNodesWithoutChildren() const
{
    std::vector<QModelIndex> unread;
    for (std::size_t i = 1; i < vNodes.size(); ++i) {
        const TNode& node = vNodes[i];
        // The same condition under which hasChildren promises a button without any rows behind it.
        if (node.nChildren == 0 && node.bHasPlaceholder && !node.bExpandedOnce)
            unread.push_back(IndexOf(static_cast<std::int32_t>(i)));
    }
    return unread;
}

void TProjectTreeModel::ExpandFrom(std::int32_t at, const TTreeNodeRows& tree)
{
    // Does the two-level step of ReadExpansion and ApplyExpansion in one go, from a tree already
    // in memory and without telling the views. It may therefore run only between beginResetModel
    // and endResetModel, and only on a tree already given to KeepTree.
    if (at == 0 || vNodes[static_cast<std::size_t>(at)].bExpandedOnce)
        return;
    if (vNodes[static_cast<std::size_t>(at)].bHasPlaceholder &&
        vNodes[static_cast<std::size_t>(at)].nChildren == 0)
        AddChildren(at, tree.ChildrenOf(*vNodes[static_cast<std::size_t>(at)].pEntry), false,
                    false);
    // Copied after the node's own children were added and before the loop, in which the array can
    // move again.
    const TNode node = vNodes[static_cast<std::size_t>(at)];
    for (std::int32_t c = 0; c < node.nChildren; ++c) {
        const std::int32_t child = node.nFirstChild + c;
        if (vNodes[static_cast<std::size_t>(child)].nChildren == 0)
            AddChildren(child, tree.ChildrenOf(*vNodes[static_cast<std::size_t>(child)].pEntry),
                        false, false);
    }
    vNodes[static_cast<std::size_t>(at)].bExpandedOnce = true;
}

std::vector<QModelIndex> TProjectTreeModel::ExpandAll(const TTreeNodeRows* tree,
                                                      std::size_t maxVisits)
{
    // Nothing is reported node by node: the views start again from the
    // whole model once, and their expansions come back from the returned list.
    const bool bReads = tree && HasUnreadNodes();
    // The views forget what is open when the model starts again.
    std::vector<bool> wasOpen(vNodes.size());
    // Must be asked before the reset. Without reading there is no reset, the loop does not run,
    // and the views are asked directly at the end instead.
    for (std::size_t i = 1; bReads && i < vNodes.size(); ++i)
        wasOpen[i] = vNodes[i].nChildren > 0 && ShownOpen(IndexOf(static_cast<std::int32_t>(i)));
    if (bReads) {
        beginResetModel();
        // Room for the tree as it is; repeated ids may need more.
        vNodes.reserve(vNodes.size() + tree->Size());
        KeepTree(*tree);
    }
    std::vector<bool> open(vNodes.size());
    try {
        WalkPreorder<std::int32_t>(
            TChildRange{vNodes[0].nFirstChild, vNodes[0].nChildren},
            [this](std::int32_t n) {
                const TNode& node = vNodes[static_cast<std::size_t>(n)];
                return TChildRange{node.nFirstChild, node.nChildren};
            },
            [this](std::int32_t n) { return vNodes[static_cast<std::size_t>(n)].pEntry->ID; },
            [&](const TTreeVisit<std::int32_t>& v) {
                // A node that repeats an ancestor's id is neither read further nor marked open, so
                // a chain of ids that leads back to itself comes to an end. If it has children, it
                // lands in the closed list unless it was open before.
                if (v.bCycle)
                    return;
                if (bReads)
                    ExpandFrom(v.node, *tree);
                // ExpandFrom may have added records since the flags were sized.
                if (static_cast<std::size_t>(v.node) >= open.size())
                    open.resize(vNodes.size());
                open[static_cast<std::size_t>(v.node)] = true;
            },
            {}, maxVisits);
    } catch (...) {
        // The reset has to be closed on this way out too, or the views would wait for its end.
        // What was read until then stays in the model.
        if (bReads)
            endResetModel();
        throw;
    }
    if (bReads)
        endResetModel();
    // Collected after the reset, so the indexes are valid for the caller, in the form
    // TProjectTree::ExpandAllBut takes. A node is listed if it has children, the walk did not open
    // it and no view showed it open before. Records added during the walk lie beyond wasOpen and
    // count as not open before.
    std::vector<QModelIndex> closed;
    for (std::size_t i = 1; i < vNodes.size(); ++i) {
        const TNode& node = vNodes[i];
        const bool bWasOpen =
            i < wasOpen.size() &&
            (bReads ? wasOpen[i] : ShownOpen(IndexOf(static_cast<std::int32_t>(i))));
        if (node.nChildren > 0 && !(i < open.size() && open[i]) && !bWasOpen)
            closed.push_back(IndexOf(static_cast<std::int32_t>(i)));
    }
    return closed;
}

// ---------------------------------------------------------------- pictures

void TProjectTreeModel::SetOpenState(TOpenState isOpen)
{
    fIsOpen = std::move(isOpen);
}

bool TProjectTreeModel::ShownOpen(const QModelIndex& index) const
{
    // Until SetOpenState has supplied a function, no node counts as open.
    return At(index) != 0 && fIsOpen && fIsOpen(index);
}

void TProjectTreeModel::OpenStateChanged(const QModelIndex& index)
{
    const std::int32_t at = At(index);
    // Only folders change their picture when opened or closed. During a quiet period the report is
    // skipped, since the repaint at its end covers it.
    if (at != 0 && nQuiet == 0 &&
        vNodes[static_cast<std::size_t>(at)].pEntry->TreeNodeTypeID == FolderNodeType)
        emit dataChanged(index, index, {Qt::DecorationRole, ImageIndexRole});
}

int TProjectTreeModel::ImagePosition(const QModelIndex& index) const
{
    const std::int32_t at = At(index);
    if (at == 0)
        return -1;
    const TNode& node = vNodes[static_cast<std::size_t>(at)];
    // A folder without children is never shown open.
    const bool bOpen =
        node.pEntry->TreeNodeTypeID == FolderNodeType && node.nChildren > 0 && ShownOpen(index);
    // An open folder uses the picture at ImageID and everything else the one before it: with
    // ImageID 3, position 3 when open and 2 otherwise. ImageID 0 gives -1 for a closed node, which
    // means no picture. The 64-bit type keeps the subtraction from overflowing for the lowest
    // ImageID.
    const std::int64_t position = static_cast<std::int64_t>(node.pEntry->ImageID) - (bOpen ? 0 : 1);
    if (position < 0 || position >= static_cast<std::int64_t>(vImages.size()))
        return -1;
    return static_cast<int>(position);
}

// ---------------------------------------------------------------- check states

int TProjectTreeModel::StateIndex(const QModelIndex& index) const
{
    return vNodes[static_cast<std::size_t>(At(index))].bChecked ? StateChecked : StateUnchecked;
}

void TProjectTreeModel::SetStateIndex(const QModelIndex& index, int state)
{
    const std::int32_t at = At(index);
    TNode& node = vNodes[static_cast<std::size_t>(at)];
    const bool bChecked = state == StateChecked;
    // An unchanged state ends here, so it sends no signal, and the root is left alone.
    if (at == 0 || node.bChecked == bChecked)
        return;
    node.bChecked = bChecked;
    if (nQuiet == 0)
        emit dataChanged(index, index, {StateIndexRole});
}

void TProjectTreeModel::PassStateUp(const QModelIndex& index)
{
    const std::int32_t at = At(index);
    // The node must already carry its new state. A tick goes to each ancestor; an untick goes up
    // only as long as no child of the ancestor is still ticked. If A holds B and C, both ticked,
    // unticking B stops at A because of C, and A and those above it stay as they are.
    const bool bChecked = vNodes[static_cast<std::size_t>(at)].bChecked;
    for (std::int32_t up = vNodes[static_cast<std::size_t>(at)].nParent; up > 0;
         up = vNodes[static_cast<std::size_t>(up)].nParent) {
        const TNode& ancestor = vNodes[static_cast<std::size_t>(up)];
        if (!bChecked) {
            bool bChildChecked = false;
            for (std::int32_t c = 0; c < ancestor.nChildren && !bChildChecked; ++c)
                bChildChecked = vNodes[static_cast<std::size_t>(ancestor.nFirstChild + c)].bChecked;
            if (bChildChecked)
                return;
        }
        // Written before the loop moves on, because the next ancestor's check looks at this one's
        // state.
        SetStateIndex(IndexOf(up), bChecked ? StateChecked : StateUnchecked);
    }
}

std::vector<QModelIndex> TProjectTreeModel::TickedTables() const
{
    std::vector<QModelIndex> ticked;
    ForEachNode([&](const QModelIndex& node) {
        const TNode& record = vNodes[static_cast<std::size_t>(At(node))];
        // Ticked nodes whose ObjectID is 0 or less, such as a parent ticked only by PassStateUp,
        // are left out.
        if (record.bChecked && record.pEntry->ObjectID > 0)
            ticked.push_back(node);
    });
    return ticked;
}

void TProjectTreeModel::SetDescendantStates(const QModelIndex& index, int state)
{
    // A list of its own instead of recursion, so a very deep chain cannot exhaust the stack. The
    // node itself is not changed, only what lies below it, and one repaint replaces a signal per
    // node.
    std::vector<std::int32_t> pending;
    PushChildren(At(index), pending);
    while (!pending.empty()) {
        const std::int32_t at = pending.back();
        pending.pop_back();
        vNodes[static_cast<std::size_t>(at)].bChecked = state == StateChecked;
        PushChildren(at, pending);
    }
    RepaintAll();
}

void TProjectTreeModel::SetAllStates(int state)
{
    // The root's record is written as well, which does not show, as data() answers nothing for it.
    for (TNode& node : vNodes)
        node.bChecked = state == StateChecked;
    RepaintAll();
}

// ---------------------------------------------------------------- walking

void TProjectTreeModel::PushChildren(std::int32_t at, std::vector<std::int32_t>& pending) const
{
    const TNode& node = vNodes[static_cast<std::size_t>(at)];
    // Pushed from last to first, because callers take from the end: children 5, 6, 7 come off as
    // 5, 6, 7, each followed by its own descendants.
    for (std::int32_t c = node.nChildren - 1; c >= 0; --c)
        pending.push_back(node.nFirstChild + c);
}

int TProjectTreeModel::Depth(const QModelIndex& index) const
{
    // Starting at -1 gives 0 for a top-level node and leaves -1 for no node.
    int depth = -1;
    for (std::int32_t at = At(index); at != 0; at = vNodes[static_cast<std::size_t>(at)].nParent)
        ++depth;
    return depth;
}

std::vector<int> TProjectTreeModel::Depths() const
{
    // One pass is enough because new blocks go to the end of the array, so a parent has a lower
    // number than its children and its depth is known first. The root's -1 makes top-level nodes
    // 0.
    std::vector<int> depths(vNodes.size(), -1);
    for (std::size_t i = 1; i < vNodes.size(); ++i)
        depths[i] = depths[static_cast<std::size_t>(vNodes[i].nParent)] + 1;
    return depths;
}

int TProjectTreeModel::DeepestParentDepth() const
{
    const std::vector<int> depths = Depths();
    // Leaves are passed over, since only nodes with children can be laid out open; the result is
    // -1 if there are none.
    int deepest = -1;
    for (std::size_t i = 1; i < vNodes.size(); ++i)
        if (vNodes[i].nChildren > 0)
            deepest = std::max(deepest, depths[i]);
    return deepest;
}

std::vector<QModelIndex> TProjectTreeModel::ParentsAbove(int depth) const
{
    const std::vector<int> depths = Depths();
    std::vector<QModelIndex> parents;
    // Record order puts parents before their descendants, so a caller that expands the list in
    // turn opens from the top down.
    for (std::size_t i = 1; i < vNodes.size(); ++i)
        if (vNodes[i].nChildren > 0 && depths[i] < depth)
            parents.push_back(IndexOf(static_cast<std::int32_t>(i)));
    return parents;
}

void TProjectTreeModel::EndQuiet()
{
    // Quiet periods nest, as in TProjectTree::ExpandAllBut, and only the end of the outermost one
    // repaints. Each BeginQuiet therefore needs exactly one EndQuiet.
    if (--nQuiet == 0)
        RepaintAll();
}

void TProjectTreeModel::RepaintAll()
{
    // A request made during a quiet period is dropped, not queued; EndQuiet makes up for it.
    if (nQuiet == 0)
        emit RepaintRequested();
}
