// The project tree of the main window: read lazily, one level ahead.
#include "ChildRowReader.h"
#include "NodeImages.h"
#include "NodeLook.h"
#include "ProjectTree.h"
#include "ProjectTreeItem.h"
#include "TreeWalk.h"
#include "Unit_DataModule.h"
#include "Unit_MainForm.h"
#include "VolumeFormat.h"

#include <algorithm>
#include <functional>
#include <utility>

void TFormMain::LoadNodeImages()
{
    LoadNodeImagesInto(ImageList1, DataModule1.pDataBase.get());
}

void TFormMain::LoadChildNodes(QTreeWidgetItem* parent, std::int32_t parentId, bool withPlaceholder)
{
    AddChildNodes(parent, ReadChildRows(parentId), withPlaceholder);
}

std::vector<TTreeNodeRow> TFormMain::ReadChildRows(std::int32_t parentId) const
{
    if (!DataModule1.pDataBase)
        return {};
    const auto table = DataModule1.pDataBase->GetTreeNodes(ProjectTreeId, parentId);
    return ReadTreeNodeRows(*table);
}

TTreeNodeRows TFormMain::ReadChildrenOf(const TDataBase& db, const std::vector<TTreeNodeRow>& rows)
{
    std::vector<std::int32_t> ids;
    ids.reserve(rows.size());
    for (const TTreeNodeRow& row : rows)
        ids.push_back(row.ID);
    return TTreeNodeRows::LoadChildren(db, ProjectTreeId, std::move(ids));
}

void TFormMain::AddTopLevelNodes(const std::vector<TTreeNodeRow>& roots,
                                 const TTreeNodeRows& children)
{
    // Each node gets its children before the tree gets the nodes: the view
    // takes them in one insertion.
    std::vector<std::unique_ptr<QTreeWidgetItem>> made;
    made.reserve(roots.size());
    for (const TTreeNodeRow& row : roots) {
        auto item = MakeNodeItem(row, false, false, ImageList1);
        std::vector<std::unique_ptr<QTreeWidgetItem>> below;
        for (const TTreeNodeRow& child : children.Children(row.ID))
            below.push_back(MakeNodeItem(child, false, false, ImageList1));
        InsertNodes(tv_project, item.get(), std::move(below));
        made.push_back(std::move(item));
    }
    InsertNodes(tv_project, nullptr, std::move(made));
}

void TFormMain::AddChildNodes(QTreeWidgetItem* parent, std::span<const TTreeNodeRow> rows,
                              bool withPlaceholder)
{
    std::vector<std::unique_ptr<QTreeWidgetItem>> made;
    made.reserve(rows.size());
    for (const TTreeNodeRow& row : rows) {
        auto item = MakeNodeItem(row, false, withPlaceholder, ImageList1);
        if (withPlaceholder)
            item->addChild(MakePlaceholder().release());
        made.push_back(std::move(item));
    }
    InsertNodes(tv_project, parent, std::move(made));
}

void TFormMain::ExpandOnce(QTreeWidgetItem* node, const ChildSource& source)
{
    TTreeNodeData* data = NodeData(node);
    if (!data || data->bExpandedOnce)
        return;

    // Read everything first and change the tree only when all reads have
    // succeeded: a failed read leaves the node (and its placeholder) as it
    // was, and the next expansion tries again without doubling any children.
    std::vector<TTreeNodeRow> ownRows;
    std::vector<std::vector<TTreeNodeRow>> grandRows;
    if (data->bHasPlaceholder) {
        ownRows = source(data->ID);
        grandRows.reserve(ownRows.size());
        for (const TTreeNodeRow& row : ownRows)
            grandRows.push_back(source(row.ID));
    } else {
        for (int i = 0; i < node->childCount(); ++i)
            if (const TTreeNodeData* child = NodeData(node->child(i)))
                grandRows.push_back(source(child->ID));
    }

    if (data->bHasPlaceholder) {
        qDeleteAll(node->takeChildren());
        AddChildNodes(node, ownRows, false);
    }
    std::size_t next = 0;
    for (int i = 0; i < node->childCount() && next < grandRows.size(); ++i)
        if (NodeData(node->child(i)))
            AddChildNodes(node->child(i), grandRows[next++], false);
    data->bExpandedOnce = true;
}

void TFormMain::tv_projectExpanding(QTreeWidgetItem* node)
{
    if (!DataModule1.pDataBase)
        return;
    TChildRowReader reader(*DataModule1.pDataBase, TChildRowReader::Mode::PerParent);
    ExpandOnce(node, std::ref(reader));
}

void TFormMain::OnItemExpanded(QTreeWidgetItem* node)
{
    try {
        tv_projectExpanding(node);
    } catch (...) {
        // Nothing was read: show the node as it was before the click.
        node->setExpanded(false);
        throw;
    }
    tv_projectExpandedOrCollapsed(node);
}

void TFormMain::tv_projectExpandedOrCollapsed(QTreeWidgetItem* node)
{
    ApplyFolderImageRule(node, ImageList1);
}

QTreeWidgetItem* TFormMain::SelectedNode() const
{
    const QList<QTreeWidgetItem*> selected = tv_project->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TFormMain::menu_expand_allClick()
{
    if (!DataModule1.pDataBase || tv_project->topLevelItemCount() == 0)
        return;

    // One query for the whole tree instead of one per node; what it adds is
    // what the per-node reads would add, node for node. Nothing is read when
    // every node has been read already.
    TChildRowReader reader(*DataModule1.pDataBase, TChildRowReader::Mode::WholeTree);
    const ChildSource fromWhole = std::ref(reader);

    // Each node is read before its children are visited. A node whose id is
    // already on its own ancestor path (parent links that form a cycle) is
    // left closed, so the walk ends.
    const auto recordChildren = [](QTreeWidgetItem* node) {
        std::vector<QTreeWidgetItem*> children;
        for (int i = 0; i < node->childCount(); ++i)
            if (NodeData(node->child(i)))
                children.push_back(node->child(i));
        return children;
    };
    std::vector<QTreeWidgetItem*> top;
    for (int i = 0; i < tv_project->topLevelItemCount(); ++i)
        if (NodeData(tv_project->topLevelItem(i)))
            top.push_back(tv_project->topLevelItem(i));
    // Repeated ids can make the walk far longer than the tree has rows: it
    // stops where the print dialog's load of the same tree stops. The rows are
    // walked first, as the nodes will be, so that a walk that would stop
    // fails before anything in the window changes. A walk that reads nothing
    // only visits the nodes there are.
    const std::vector<QTreeWidgetItem*> nodes = AllNodes(tv_project);
    const bool bReads = std::any_of(nodes.begin(), nodes.end(), [](QTreeWidgetItem* node) {
        const TTreeNodeData* data = NodeData(node);
        return data && !data->bExpandedOnce;
    });
    std::size_t maxVisits = UnboundedVisits;
    if (bReads) {
        const TTreeNodeRows& tree = reader.WholeTree();
        maxVisits = DefaultMaxVisits(tree);
        WalkTreeRows(
            tree, 0, {}, [](const TTreeRowVisit&) {}, maxVisits);
    }
    std::vector<QTreeWidgetItem*> toExpand;
    WalkPreorder<QTreeWidgetItem*>(
        std::move(top), recordChildren, [](QTreeWidgetItem* node) { return NodeData(node)->ID; },
        [&](const TTreeVisit<QTreeWidgetItem*>& v) {
            if (v.bCycle)
                return;
            ExpandOnce(v.node, fromWhole);
            toExpand.push_back(v.node);
        },
        {}, maxVisits);

    SetNodesExpanded(tv_project, toExpand, true, ImageList1);
}

void TFormMain::menu_expandClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    if (node->childCount() > 0)
        node->setExpanded(true);
    tv_projectExpandedOrCollapsed(node);
}

void TFormMain::menu_collapse_allClick()
{
    SetNodesExpanded(tv_project, AllNodes(tv_project), false, ImageList1);
}

void TFormMain::menu_collaspeClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    node->setExpanded(false);
    tv_projectExpandedOrCollapsed(node);
}
