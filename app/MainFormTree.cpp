// The project tree of the main window: read lazily, one level ahead.
#include "ChildRowReader.h"
#include "NodeImages.h"
#include "NodeLook.h"
#include "ProjectTree.h"
#include "ProjectTreeItem.h"
#include "Unit_DataModule.h"
#include "Unit_MainForm.h"
#include "VolumeFormat.h"

#include <QTreeWidgetItemIterator>

#include <functional>
#include <unordered_map>

namespace {

// Lays the tree out once at the end of a bulk change, on every way out.
class BulkChange
{
public:
    explicit BulkChange(TProjectTree* tree) : pTree(tree) { pTree->BeginBulkChange(); }
    BulkChange(const BulkChange&) = delete;
    BulkChange& operator=(const BulkChange&) = delete;
    ~BulkChange() { pTree->EndBulkChange(); }

private:
    TProjectTree* pTree;
};

} // namespace

void TFormMain::LoadNodeImages()
{
    if (DataModule1.pDataBase)
        ImageList1 = ReadNodeImages(*DataModule1.pDataBase);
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

void TFormMain::AddChildNodes(QTreeWidgetItem* parent, const std::vector<TTreeNodeRow>& rows,
                              bool withPlaceholder)
{
    std::vector<std::unique_ptr<QTreeWidgetItem>> made;
    made.reserve(rows.size());
    for (const TTreeNodeRow& row : rows) {
        auto data = std::make_unique<TTreeNodeData>(
            TTreeNodeData{row.ID, row.ParentID, row.TreeNodeTypeID, row.ImageID, row.NodeName,
                          row.ObjectID, false, withPlaceholder});
        auto item = std::make_unique<TProjectTreeItem>(std::move(data));
        SetNodeImage(item.get(), static_cast<std::int64_t>(row.ImageID) - 1);
        if (withPlaceholder)
            item->addChild(MakePlaceholder().release());
        made.push_back(std::move(item));
    }
    InsertNodes(tv_project, parent, std::move(made));
}

void TFormMain::SetNodeImage(QTreeWidgetItem* node, std::int64_t position)
{
    ::SetNodeImage(node, position, ImageList1);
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

    // Depth-first, reading each node before its children are visited. A node
    // whose id is already on its own ancestor path (parent links that form a
    // cycle) is left closed, so the walk ends.
    struct Frame
    {
        QTreeWidgetItem* node;
        std::int32_t id;
        int nextChild;
    };
    std::vector<Frame> path;
    std::unordered_map<std::int32_t, int> onPath;
    std::vector<QTreeWidgetItem*> toExpand;
    const auto enter = [&](QTreeWidgetItem* node) {
        const TTreeNodeData* data = NodeData(node);
        if (!data || onPath.contains(data->ID))
            return;
        ExpandOnce(node, fromWhole);
        toExpand.push_back(node);
        ++onPath[data->ID];
        path.push_back(Frame{node, data->ID, 0});
    };
    for (int top = 0; top < tv_project->topLevelItemCount(); ++top) {
        enter(tv_project->topLevelItem(top));
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.nextChild < frame.node->childCount()) {
                QTreeWidgetItem* child = frame.node->child(frame.nextChild++);
                enter(child);
            } else {
                if (--onPath[frame.id] == 0)
                    onPath.erase(frame.id);
                path.pop_back();
            }
        }
    }

    const BulkChange bulk(tv_project);
    for (QTreeWidgetItem* node : toExpand) {
        if (node->childCount() > 0)
            node->setExpanded(true);
        tv_projectExpandedOrCollapsed(node);
    }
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
    const BulkChange bulk(tv_project);
    for (QTreeWidgetItemIterator it(tv_project); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if (node->isExpanded())
            node->setExpanded(false);
        tv_projectExpandedOrCollapsed(node);
    }
}

void TFormMain::menu_collaspeClick()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node)
        return;
    node->setExpanded(false);
    tv_projectExpandedOrCollapsed(node);
}
