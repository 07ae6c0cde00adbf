#include "app/tree/ProjectTree.h"

#include "app/tree/ProjectTreeModel.h"

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <algorithm>

TProjectTree::TProjectTree(QWidget* parent) : QTreeView(parent)
{
    // Every node is one line of the same height: the view need not ask each
    // node its size, which keeps a tree of a million lines quick.
    setUniformRowHeights(true);
}

void TProjectTree::SetProjectModel(TProjectTreeModel* model)
{
    model->setParent(this);
    setModel(model);
    pModel = model;
    // Folder pictures follow what this view shows open.
    model->SetOpenState([this](const QModelIndex& node) { return isExpanded(node); });
    connect(model, &TProjectTreeModel::RepaintRequested, viewport(), qOverload<>(&QWidget::update));
}

void TProjectTree::BeginBulkChange()
{
    scheduleDelayedItemsLayout();
    pModel->BeginQuiet();
}

void TProjectTree::EndBulkChange()
{
    executeDelayedItemsLayout();
    pModel->EndQuiet();
}

void TProjectTree::ExpandNodes(const std::vector<QModelIndex>& nodes)
{
    const TBulkChange bulk(this);
    for (const QModelIndex& node : nodes)
        expand(node);
}

void TProjectTree::ExpandEverything()
{
    ExpandAllBut({});
}

void TProjectTree::ExpandAllBut(const std::vector<QModelIndex>& closed)
{
    // The pictures follow here, all at once: a report per node would cost
    // more than the opening itself.
    const QSignalBlocker quiet(this);
    pModel->BeginQuiet();
    if (pModel->DeepestParentDepth() < MaxOpenDepth) {
        // One layout that opens nodes as it meets them; leaves say they never
        // have children, so only nodes with children are remembered as open.
        expandAll();
    } else {
        // A chain too deep to lay out whole: its upper part opens, node by node.
        const TBulkChange bulk(this);
        for (const QModelIndex& node : pModel->ParentsAbove(MaxOpenDepth))
            expand(node);
    }
    // Nodes still to be read show their button but stay closed.
    std::vector<QModelIndex> shut = pModel->UnreadNodesWithoutChildren();
    shut.insert(shut.end(), closed.begin(), closed.end());
    if (!shut.empty()) {
        // While a layout is pending, a collapse only forgets that the node is open.
        scheduleDelayedItemsLayout();
        for (const QModelIndex& node : shut)
            collapse(node);
        executeDelayedItemsLayout();
    }
    pModel->EndQuiet();
}

void TProjectTree::CollapseEverything()
{
    collapseAll();
}

QModelIndex TProjectTree::SelectedNode() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void TProjectTree::SelectNode(const QModelIndex& node)
{
    selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

int TProjectTree::WidestShownName() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    for (QModelIndex node = indexAt(QPoint(0, 0)); node.isValid(); node = indexBelow(node)) {
        const QRect row = visualRect(node);
        if (row.top() >= viewport()->height())
            break;
        widest = std::max(widest, row.left() + horizontalOffset() +
                                      itemDelegateForIndex(node)->sizeHint(option, node).width());
    }
    return widest;
}

QString TProjectTree::CutOffName(const QModelIndex& node) const
{
    if (!node.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int needed = itemDelegateForIndex(node)->sizeHint(option, node).width();
    const QRect shown = visualRect(node).intersected(viewport()->rect());
    return needed > shown.width() ? node.data().toString() : QString();
}

bool TProjectTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex node = indexAt(help->pos());
        const QString name = CutOffName(node);
        if (name.isEmpty()) {
            QToolTip::hideText();
        } else {
            // Below the name, where it lies: a cut-off name is often one of many alike.
            QStringList above;
            for (QModelIndex at = node.parent(); at.isValid(); at = at.parent())
                above.prepend(at.data().toString());
            const QString tip = above.isEmpty() ? name
                                                : name + QStringLiteral("\n位置：") +
                                                      above.join(QStringLiteral(" / "));
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(node));
        }
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void TProjectTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view still expands or collapses a node double-clicked on.
    QTreeView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
