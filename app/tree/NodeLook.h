// How a project tree shows its nodes; the main window's tree and the print
// dialog's tree look and behave alike.
#pragma once

#include "ProjectTreeItem.h"
#include "TreeNodeRows.h"

#include <QIcon>

#include <cstdint>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TProjectTree;

// Header, selection, picture size, indent and font of a project tree.
void SetUpProjectTreeView(QTreeWidget* tree);

// Shows picture `position` of `images` on the node; no picture when there is none there.
void SetNodeImage(QTreeWidgetItem* node, std::int64_t position, const std::vector<QIcon>& images);

// A folder node shows its open picture while expanded, its closed one otherwise.
void ApplyFolderImageRule(QTreeWidgetItem* node, const std::vector<QIcon>& images);

// A node for one row of the tree, carrying its record, showing picture
// ImageID - 1 of images.
std::unique_ptr<TProjectTreeItem> MakeNodeItem(const TTreeNodeRow& row, bool bExpandedOnce,
                                               bool bHasPlaceholder,
                                               const std::vector<QIcon>& images);

// Appends the nodes under parent (at the top level when parent is null) in one
// insertion, so the view reacts once; the tree owns them afterwards.
void InsertNodes(QTreeWidget* tree, QTreeWidgetItem* parent,
                 std::vector<std::unique_ptr<QTreeWidgetItem>> made);

// Every node of the tree in depth-first order, placeholders included.
std::vector<QTreeWidgetItem*> AllNodes(QTreeWidget* tree);

// Expands each of nodes that has children, or collapses each that is open, in
// turn, and applies the folder picture rule to every one of them; the tree is
// laid out once, at the end.
void SetNodesExpanded(TProjectTree* tree, const std::vector<QTreeWidgetItem*>& nodes, bool expand,
                      const std::vector<QIcon>& images);
