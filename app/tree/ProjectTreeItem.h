#pragma once

#include "TreeNodeData.h"

#include <QTreeWidgetItem>

#include <memory>

// A tree node that owns its record, so clearing the tree releases the records.
class TProjectTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int ItemType = QTreeWidgetItem::UserType + 1;
    // Position in the node pictures that the node shows; -1 for none.
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit TProjectTreeItem(std::unique_ptr<TTreeNodeData> data);

    TTreeNodeData& Data() noexcept { return *pData; }
    const TTreeNodeData& Data() const noexcept { return *pData; }

private:
    std::unique_ptr<TTreeNodeData> pData;
};

// The node's record, or null for a placeholder or no node.
TTreeNodeData* NodeData(QTreeWidgetItem* item) noexcept;

// A child with no text and no record: it only gives its parent an expand button.
std::unique_ptr<QTreeWidgetItem> MakePlaceholder();
