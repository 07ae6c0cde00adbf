#pragma once

#include <QTreeWidget>

// The project tree view. Expanding or collapsing many nodes one by one makes
// the view lay itself out after each of them; a bulk change lays it out once.
// A name cut off by the pane shows in full as the node's tooltip.
class TProjectTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TProjectTree(QWidget* parent = nullptr);

    // Between these two, expansions and collapses are only recorded.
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

    // The node's full name when the pane cuts it off; empty when it fits.
    QString CutOffName(const QTreeWidgetItem* node) const;

signals:
    // A double-click anywhere in the view, on a node or beside it.
    void DoubleClicked();

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
