#include "NodeLook.h"

#include "NodeImages.h"
#include "ProjectTree.h"
#include "ProjectTreeItem.h"
#include "VolumeFormat.h"

#include <QFont>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void SetUpProjectTreeView(QTreeWidget* tree)
{
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setIconSize(QSize(NodeImageSize, NodeImageSize));
    tree->setIndentation(19);
    tree->setUniformRowHeights(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont treeFont(QStringLiteral("Arial"));
    treeFont.setPixelSize(14);
    tree->setFont(treeFont);
}

void SetNodeImage(QTreeWidgetItem* node, std::int64_t position, const std::vector<QIcon>& images)
{
    const bool bKnown = position >= 0 && position < static_cast<std::int64_t>(images.size());
    node->setIcon(0, bKnown ? images[static_cast<std::size_t>(position)] : QIcon());
    node->setData(0, TProjectTreeItem::ImageIndexRole, bKnown ? static_cast<int>(position) : -1);
}

void ApplyFolderImageRule(QTreeWidgetItem* node, const std::vector<QIcon>& images)
{
    const TTreeNodeData* data = NodeData(node);
    if (!data || data->TreeNodeTypeID != FolderNodeType)
        return;
    // A node without children is never shown open.
    const bool bExpanded = node->isExpanded() && node->childCount() > 0;
    const std::int64_t image = data->ImageID;
    SetNodeImage(node, bExpanded ? image : image - 1, images);
}

void InsertNodes(QTreeWidget* tree, QTreeWidgetItem* parent,
                 std::vector<std::unique_ptr<QTreeWidgetItem>> made)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(made.size()));
    for (auto& item : made)
        items.append(item.release());
    if (parent)
        parent->addChildren(items);
    else
        tree->addTopLevelItems(items);
}

std::unique_ptr<TProjectTreeItem> MakeNodeItem(const TTreeNodeRow& row, bool bExpandedOnce,
                                               bool bHasPlaceholder,
                                               const std::vector<QIcon>& images)
{
    auto item = std::make_unique<TProjectTreeItem>(std::make_unique<TTreeNodeData>(
        TTreeNodeData{row.ID, row.ParentID, row.TreeNodeTypeID, row.ImageID, row.NodeName,
                      row.ObjectID, bExpandedOnce, bHasPlaceholder}));
    SetNodeImage(item.get(), static_cast<std::int64_t>(row.ImageID) - 1, images);
    return item;
}

std::vector<QTreeWidgetItem*> AllNodes(QTreeWidget* tree)
{
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.push_back(*it);
    return nodes;
}

void SetNodesExpanded(TProjectTree* tree, const std::vector<QTreeWidgetItem*>& nodes, bool expand,
                      const std::vector<QIcon>& images)
{
    const TProjectTree::TBulkChange bulk(tree);
    for (QTreeWidgetItem* node : nodes) {
        if (expand && node->childCount() > 0)
            node->setExpanded(true);
        else if (!expand && node->isExpanded())
            node->setExpanded(false);
        ApplyFolderImageRule(node, images);
    }
}
