// The project tree as one item model, shown by the main window and by the
// print dialog: one compact record per node, each node's children one range
// of records, pictures by position and, for the print dialog, check states.
// Records are only ever appended, so a node keeps its place (and its index's
// internal id) for as long as the model holds it.
#pragma once

#include "DataProvider/memory/LargeAllocator.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "app/tree/TreeNodeData.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TProjectTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Position in the node pictures that the node shows; -1 for none.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    // State index of a node in the print dialog: the position of its state image.
    static constexpr int StateIndexRole = Qt::UserRole + 2;
    static constexpr int StateChecked = 1;
    static constexpr int StateUnchecked = 2;

    // Reads the children of one parent id for a first expansion.
    using ChildSource = std::function<std::vector<TTreeNodeRow>(std::int32_t parentId)>;

    // With check states every node has one (unchecked to begin with).
    explicit TProjectTreeModel(bool withCheckStates, QObject* parent = nullptr);
    ~TProjectTreeModel() override;

    // ---- QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Qt::CheckStateRole ticks or clears a node's box, two states only: a
    // tick passes to every node below and to the ancestors; a cleared box
    // passes below, and up to each ancestor that has no ticked child left.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // ---- contents
    // Nothing at all; the pictures go too.
    void Clear();
    void SetImages(std::vector<QIcon> images);
    const std::vector<QIcon>& Images() const noexcept { return vImages; }
    std::size_t NodeCount() const noexcept { return vNodes.size() - 1; }

    // Appends rows as the children of parent (the top level when invalid),
    // which has none yet. With placeholder, each new node shows an expand
    // button before its children are read.
    void AppendChildren(const QModelIndex& parent, std::span<const TTreeNodeRow> rows,
                        bool bExpandedOnce, bool bHasPlaceholder);
    // The same with the children of parentId in tree; the model keeps the
    // tree's entries and names.
    void AppendChildren(const QModelIndex& parent, const TTreeNodeRows& tree,
                        std::int32_t parentId);
    // The whole subtree of parentId from tree under parent (the top level
    // when invalid), which has no children yet: every node read, none a
    // placeholder. A node whose id is on its own ancestor path gets no
    // children, so the load ends whatever the parent links say.
    void AppendSubtree(const QModelIndex& parent, const TTreeNodeRows& tree, std::int32_t parentId);

    // The record of a node; none for an invalid index.
    std::optional<TTreeNodeData> Record(const QModelIndex& index) const;
    QString Name(const QModelIndex& index) const;
    std::int32_t ObjectID(const QModelIndex& index) const;

    // ---- lazy reading, one level ahead
    // A node's first expansion: its children read if it has a placeholder,
    // then the children of each of its children. Everything is read before
    // anything changes: a failed read leaves the node as it was.
    void ExpandOnce(const QModelIndex& index, const ChildSource& source);
    // Whether some node has not had its first expansion yet.
    bool HasUnreadNodes() const;
    // The nodes that show an expand button before their children are read.
    std::vector<QModelIndex> UnreadNodesWithoutChildren() const;
    // Every node's first expansion, from tree, depth first, each node read
    // before its children are visited; a node whose id is already on its own
    // ancestor path is left closed. Returns the nodes with children to leave
    // closed (every other node with children shows open). The model resets
    // once instead of reporting every insertion; nodes open before stay open.
    // Without a tree nothing is read: every node has been read already.
    std::vector<QModelIndex> ExpandAll(const TTreeNodeRows* tree, std::size_t maxVisits);

    // ---- the folder picture rule
    // Whether a node is open, as the view that shows the model tells; a
    // folder shows its open picture only while open and with children.
    using TOpenState = std::function<bool(const QModelIndex&)>;
    void SetOpenState(TOpenState isOpen);
    bool ShownOpen(const QModelIndex& index) const;
    // The node was opened or closed: its picture is painted again.
    void OpenStateChanged(const QModelIndex& index);
    // The picture position the node shows now (-1: none).
    int ImagePosition(const QModelIndex& index) const;

    // ---- check states
    int StateIndex(const QModelIndex& index) const;
    void SetStateIndex(const QModelIndex& index, int state);
    // The ancestors of index take its state, each up to the first that keeps
    // a ticked child while the state is a cleared box.
    void PassStateUp(const QModelIndex& index);
    // The ticked nodes that have a table, in tree order.
    std::vector<QModelIndex> TickedTables() const;
    // Every node below index (the whole tree when invalid), in one change.
    void SetDescendantStates(const QModelIndex& index, int state);
    // Every node, in one change.
    void SetAllStates(int state);

    // ---- walking
    // Every node in tree order (each node before its children).
    template <class Visit> void ForEachNode(Visit&& visit) const
    {
        ForEachNodeAndDepth([&](const QModelIndex& node, int) { visit(node); });
    }
    // The same with each node's depth (0 for the top level), which Depth()
    // would find only by climbing to the top.
    template <class Visit> void ForEachNodeAndDepth(Visit&& visit) const
    {
        std::vector<std::int32_t> pending;
        std::vector<int> depths; // of the nodes in pending
        PushChildren(0, pending);
        depths.resize(pending.size(), 0);
        while (!pending.empty()) {
            const std::int32_t at = pending.back();
            const int depth = depths.back();
            pending.pop_back();
            depths.pop_back();
            visit(IndexOf(at), depth);
            PushChildren(at, pending);
            depths.resize(pending.size(), depth + 1);
        }
    }
    // Depth of a node: 0 for the top level.
    int Depth(const QModelIndex& index) const;
    // The depth of the deepest node with children; -1 when none has any.
    int DeepestParentDepth() const;
    // The nodes with children above the given depth.
    std::vector<QModelIndex> ParentsAbove(int depth) const;

    // While quiet, per-node changes of the expanded bits repaint nothing;
    // the end repaints the whole view once.
    void BeginQuiet() { ++nQuiet; }
    void EndQuiet();

signals:
    // Pictures or check states changed all over the tree: the views repaint
    // what they show. A change reported for a range instead would make a
    // tree view revisit every open row inside it.
    void RepaintRequested();

private:
    // One record per node; index 0 stands for the invisible root. A node's
    // fields are the entry it was read as, held by the model or by a whole
    // tree that the model keeps.
    struct TNode
    {
        const TTreeNodeEntry* pEntry = nullptr; // none for the root
        // Record of the parent; 0: the top level. A node's position among its
        // siblings is its distance from the parent's first child.
        std::int32_t nParent = -1;
        std::int32_t nFirstChild = 0; // the children are records first .. first + count - 1
        std::int32_t nChildren = 0;
        bool bExpandedOnce = false;
        bool bHasPlaceholder = false;
        bool bChecked = false;
    };

    std::int32_t At(const QModelIndex& index) const;
    QModelIndex IndexOf(std::int32_t node) const;
    void PushChildren(std::int32_t node, std::vector<std::int32_t>& pending) const;
    // Every node's depth, in one pass: a parent's record comes before its children's.
    std::vector<int> Depths() const;
    // Appends rows as the children of node, without telling any view.
    template <class Row>
    void AddChildren(std::int32_t node, std::span<const Row> rows, bool bExpandedOnce,
                     bool bHasPlaceholder);
    template <class Row>
    void AppendRows(const QModelIndex& parent, std::span<const Row> rows, bool bExpandedOnce,
                    bool bHasPlaceholder);
    // The row as node's entry, held by the model.
    void SetRecord(TNode& node, const TTreeNodeRow& from);
    // The entry itself: the caller keeps its tree.
    static void SetRecord(TNode& node, const TTreeNodeEntry& from);
    // Keeps tree's entries and names for as long as the model holds nodes.
    void KeepTree(const TTreeNodeRows& tree);
    // The rows an expansion adds, read in full before the node changes.
    struct TExpansion
    {
        std::vector<TTreeNodeRow> own;
        std::vector<std::vector<TTreeNodeRow>> grand;
    };
    std::optional<TExpansion> ReadExpansion(std::int32_t node, const ChildSource& source) const;
    // Applies what was read, telling the views with bReport.
    void ApplyExpansion(std::int32_t node, TExpansion read, bool bReport);
    // A first expansion straight from the whole tree, telling no view.
    void ExpandFrom(std::int32_t node, const TTreeNodeRows& tree);
    void RepaintAll();

    bool bWithStates;
    TLargeVector<TNode> vNodes;
    // Rows read one parent at a time, as entries and names; and the entries
    // and names of whole trees whose entries became nodes.
    std::deque<TTreeNodeEntry> dOwnEntries;
    std::shared_ptr<TNameArena> pOwnNames;
    std::vector<std::shared_ptr<const void>> vKept;
    std::vector<QIcon> vImages;
    TOpenState fIsOpen;
    int nQuiet = 0;
};
