// How a project tree shows its nodes; the main window's tree and the print
// dialog's tree look and behave alike.
#pragma once

#include <QIcon>

#include <cstdint>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Header, selection, picture size, indent and font of a project tree.
void SetUpProjectTreeView(QTreeWidget* tree);

// Shows picture `position` of `images` on the node; no picture when there is none there.
void SetNodeImage(QTreeWidgetItem* node, std::int64_t position, const std::vector<QIcon>& images);

// A folder node shows its open picture while expanded, its closed one otherwise.
void ApplyFolderImageRule(QTreeWidgetItem* node, const std::vector<QIcon>& images);

// Appends the nodes under parent (at the top level when parent is null) in one
// insertion, so the view reacts once; the tree owns them afterwards.
void InsertNodes(QTreeWidget* tree, QTreeWidgetItem* parent,
                 std::vector<std::unique_ptr<QTreeWidgetItem>> made);
