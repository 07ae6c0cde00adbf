#include "ProjectTree.h"

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

TProjectTree::TProjectTree(QWidget* parent) : QTreeWidget(parent) {}

void TProjectTree::BeginBulkChange()
{
    scheduleDelayedItemsLayout();
}

void TProjectTree::EndBulkChange()
{
    executeDelayedItemsLayout();
}

QString TProjectTree::CutOffName(const QTreeWidgetItem* node) const
{
    if (!node)
        return {};
    const QModelIndex index = indexFromItem(node);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    const QRect shown = visualRect(index).intersected(viewport()->rect());
    return needed > shown.width() ? node->text(0) : QString();
}

bool TProjectTree::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QTreeWidgetItem* node = itemAt(help->pos());
        const QString name = CutOffName(node);
        if (name.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), name, viewport(),
                               visualRect(indexFromItem(node)));
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void TProjectTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The view still expands or collapses a node double-clicked on.
    QTreeWidget::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
