/*
 * Builds tree items that own their records, and tells them from bare placeholder items by item
 * type, so that asking a placeholder for its record gives null.
 */
#include "ProjectTreeItem.h"

#include <QString>

#include <utility>

TProjectTreeItem::TProjectTreeItem(std::unique_ptr<TTreeNodeData> data)
    : QTreeWidgetItem(ItemType), pData(std::move(data))
{
    setText(0, QString::fromStdString(pData->NodeName));
}

TTreeNodeData* NodeData(QTreeWidgetItem* item) noexcept
{
    if (!item || item->type() != TProjectTreeItem::ItemType)
        return nullptr;
    return &static_cast<TProjectTreeItem*>(item)->Data();
}

std::unique_ptr<QTreeWidgetItem> MakePlaceholder()
{
    return std::make_unique<QTreeWidgetItem>();
}
