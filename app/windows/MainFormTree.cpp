// The project tree of the main window: read lazily, one level ahead.
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "app/tree/NodeImages.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/WholeTreeRead.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The tree pane a volume opens with: wide enough for the names in view, but
// never narrower than this nor wider than two fifths of the window.
constexpr int TreePaneMinWidth = 220;

} // namespace

void TFormMain::FitTreePane()
{
    // A width the user dragged the pane to holds for the rest of the run.
    if (bTreePaneDragged)
        return;
    QScrollBar* bar = tv_project->verticalScrollBar();
    // Frames and margins around the rows, and room for a scroll bar to come.
    const int chrome = grp_project->width() - tv_project->viewport()->width() +
                       (bar->isVisible() ? 0 : bar->sizeHint().width());
    const int most = std::max(TreePaneMinWidth, width() * 2 / 5);
    const int pane = std::clamp(tv_project->WidestShownName() + chrome, TreePaneMinWidth, most);
    const int total = spSkinSplitter1->width() - spSkinSplitter1->handleWidth();
    spSkinSplitter1->setSizes({pane, std::max(0, total - pane)});
}

const std::vector<QIcon>& TFormMain::ImageList1() const
{
    return tv_project->ProjectModel()->Images();
}

void TFormMain::LoadNodeImages()
{
    std::vector<QIcon> images;
    LoadNodeImagesInto(images, DataModule1.pDataBase.get());
    tv_project->ProjectModel()->SetImages(std::move(images));
}

void TFormMain::LoadChildNodes(const QModelIndex& parent, std::int32_t parentId,
                               bool withPlaceholder)
{
    tv_project->ProjectModel()->AppendChildren(parent, ReadChildRows(parentId), false,
                                               withPlaceholder);
}

std::vector<TTreeNodeRow> TFormMain::ReadChildRows(std::int32_t parentId) const
{
    const TProjectTreeReader* reader = DataModule1.TreeReader();
    return reader ? reader->Children(parentId) : std::vector<TTreeNodeRow>{};
}

void TFormMain::BuildTreeRead()
{
    treeRead = new TWholeTreeRead(this);
    treeRead->setObjectName(QStringLiteral("tree_read"));
    // The count stands in the middle panel while the read lasts; what the
    // panel said before comes back after it.
    static const QString Reading = QStringLiteral("正在读取组卷树…");
    const auto before = std::make_shared<QString>();
    connect(treeRead, &TWholeTreeRead::Started, this, [this, before] {
        if (!spanel_msg->text().startsWith(Reading))
            *before = spanel_msg->text();
    });
    connect(treeRead, &TWholeTreeRead::Progress, this,
            [this](quint64 rows) { ShowStatusMessage(Reading + QStringLiteral(" %1").arg(rows)); });
    connect(treeRead, &TWholeTreeRead::Ended, this, [this, before] {
        if (spanel_msg->text().startsWith(Reading))
            ShowStatusMessage(*before);
    });
}

const TTreeNodeRows* TFormMain::AwaitWholeTree()
{
    TProjectTreeReader* reader = DataModule1.TreeReader();
    return reader ? treeRead->Await(*reader) : nullptr;
}

void TFormMain::AddTopLevelNodes(const std::vector<TTreeNodeRow>& roots,
                                 const TTreeNodeRows& children)
{
    TProjectTreeModel* model = tv_project->ProjectModel();
    model->AppendChildren({}, roots, false, false);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex top = model->index(row, 0);
        model->AppendChildren(top, children, roots[static_cast<std::size_t>(row)].ID);
    }
}

void TFormMain::tv_projectExpanding(const QModelIndex& node)
{
    const TProjectTreeReader* reader = DataModule1.TreeReader();
    if (!reader)
        return;
    tv_project->ProjectModel()->ExpandOnce(
        node, [reader](std::int32_t parentId) { return reader->Children(parentId); });
}

void TFormMain::OnItemExpanded(const QModelIndex& node)
{
    try {
        tv_projectExpanding(node);
    } catch (...) {
        // Nothing was read: show the node as it was before the click.
        tv_project->collapse(node);
        throw;
    }
    tv_projectExpandedOrCollapsed(node);
}

void TFormMain::OnItemCollapsed(const QModelIndex& node)
{
    tv_projectExpandedOrCollapsed(node);
}

void TFormMain::tv_projectExpandedOrCollapsed(const QModelIndex& node)
{
    tv_project->ProjectModel()->OpenStateChanged(node);
}

void TFormMain::SetNodeExpanded(const QModelIndex& node, bool expand)
{
    if (expand && tv_project->model()->hasChildren(node))
        tv_project->expand(node);
    else if (!expand)
        tv_project->collapse(node);
    tv_projectExpandedOrCollapsed(node);
}

void TFormMain::menu_expand_allClick()
{
    TProjectTreeModel* model = tv_project->ProjectModel();
    if (!DataModule1.TreeReader() || model->rowCount() == 0)
        return;

    // The whole tree instead of a query per node; what it adds is what the
    // per-node reads would add, node for node. Nothing is read when every
    // node has been read already. The rows come before the view lays out the
    // open tree, and the window goes on while they are read.
    const TTreeNodeRows* tree = nullptr;
    if (model->HasUnreadNodes()) {
        tree = AwaitWholeTree();
        if (!tree)
            return;
    }
    const QModelIndex current = tv_project->currentIndex();
    const QModelIndex selected = tv_project->SelectedNode();
    std::vector<QModelIndex> closed;
    {
        // Repeated ids can make the walk far longer than the tree has rows: it
        // stops where the print dialog's load of the same tree stops. Where
        // ids repeat, the rows are walked first, as the nodes will be, so that
        // a walk that would stop fails before anything in the window changes.
        // A walk that reads nothing only visits the nodes there are.
        std::size_t maxVisits = UnboundedVisits;
        if (tree && model->HasUnreadNodes()) {
            maxVisits = DefaultMaxVisits(*tree);
            if (tree->RepeatsParentIds())
                WalkTreeRows(
                    *tree, 0, {}, [](const TTreeRowVisit&) {}, maxVisits);
        } else {
            tree = nullptr;
        }
        closed = model->ExpandAll(tree, maxVisits);
        // The model holds every node now, and keeps the rows it points at: the
        // reader need not keep the tree.
        if (!model->HasUnreadNodes())
            DataModule1.TreeReader()->ForgetWholeTree();
    }
    // The model started again: the nodes keep their places, the view is told
    // again what is open and selected.
    if (selected.isValid())
        tv_project->SelectNode(selected);
    else if (current.isValid())
        tv_project->setCurrentIndex(current);
    // Every node with children opens in one bulk change, but those that a
    // repeated id keeps closed.
    tv_project->ExpandAllBut(closed);
}

void TFormMain::menu_expandClick()
{
    const QModelIndex node = tv_project->SelectedNode();
    if (node.isValid())
        SetNodeExpanded(node, true);
}

void TFormMain::menu_collapse_allClick()
{
    tv_project->CollapseEverything();
}

void TFormMain::menu_collaspeClick()
{
    const QModelIndex node = tv_project->SelectedNode();
    if (node.isValid())
        SetNodeExpanded(node, false);
}
