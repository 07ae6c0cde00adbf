#pragma once

#include <QTreeView>

#include <vector>

class TProjectTreeModel;

// The project tree view over a project tree model. Expanding or collapsing
// many nodes one by one makes the view lay itself out after each of them; a
// bulk change lays it out once. A name cut off by the pane shows in full as
// the node's tooltip, with the folders above it.
class TProjectTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TProjectTree(QWidget* parent = nullptr);

    // The model the view shows; the view owns it.
    void SetProjectModel(TProjectTreeModel* model);
    TProjectTreeModel* ProjectModel() const noexcept { return pModel; }

    // Between these two, expansions and collapses are only recorded, and the
    // folder pictures are repainted once, at the end.
    void BeginBulkChange();
    void EndBulkChange();

    // A bulk change for a scope: the tree is laid out once on every way out.
    class TBulkChange
    {
    public:
        explicit TBulkChange(TProjectTree* tree) : pTree(tree) { pTree->BeginBulkChange(); }
        TBulkChange(const TBulkChange&) = delete;
        TBulkChange& operator=(const TBulkChange&) = delete;
        ~TBulkChange() { pTree->EndBulkChange(); }

    private:
        TProjectTree* pTree;
    };

    // The view lays its open nodes out recursively, a level a call: a chain of
    // open nodes much deeper than this would exhaust the stack. The window's
    // own commands open no node at this depth (0: the top level) or deeper.
    static constexpr int MaxOpenDepth = 4096;

    // Opens each of nodes, as one bulk change; each opening is reported as
    // usual. The caller opens none at MaxOpenDepth or deeper.
    void ExpandNodes(const std::vector<QModelIndex>& nodes);
    // Opens every node that has children above MaxOpenDepth, without a report
    // per node.
    void ExpandEverything();
    // The same, but the nodes in closed stay closed.
    void ExpandAllBut(const std::vector<QModelIndex>& closed);
    // Closes every node, without a report per node.
    void CollapseEverything();

    // The selected node, or an invalid index.
    QModelIndex SelectedNode() const;
    // Makes node the current and the only selected node.
    void SelectNode(const QModelIndex& node);

    // The width, in the viewport, that the rows in view need to show their
    // names whole (indentation and pictures included).
    int WidestShownName() const;
    // The node's full name when the pane cuts it off; empty when it fits.
    QString CutOffName(const QModelIndex& node) const;

signals:
    // A double-click anywhere in the view, on a node or beside it.
    void DoubleClicked();

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TProjectTreeModel* pModel = nullptr;
};
