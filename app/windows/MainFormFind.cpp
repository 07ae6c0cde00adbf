// Find in the main window: node names over the whole tree, or the cells of
// the table in view, from the find bar at the window's foot.
#include "DataProvider/volume/VolumeFormat.h"
#include "app/errors/GuardedHandler.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeFind.h"
#include "app/windows/FindBar.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolBar>

#include <algorithm>
#include <tuple>

namespace {

QString NotFound(const QString& text)
{
    return QStringLiteral("找不到“%1”").arg(text);
}

QString WentRound(bool forward)
{
    return forward ? QStringLiteral("已查到末尾，从头继续")
                   : QStringLiteral("已查到开头，从末尾继续");
}

bool Within(const QWidget* focus, const QWidget* widget)
{
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

void TFormMain::BuildFindBar()
{
    tbar_find = new QToolBar(this);
    tbar_find->setObjectName(QStringLiteral("tbar_find"));
    tbar_find->setMovable(false);
    tbar_find->setFloatable(false);
    // Shown and hidden by the find keys only, not from the window's menu of bars.
    tbar_find->toggleViewAction()->setVisible(false);
    find_bar = new TFindBar(tbar_find);
    tbar_find->addWidget(find_bar);
    addToolBar(Qt::BottomToolBarArea, tbar_find);
    tbar_find->hide();

    // The hint after a find goes when another node becomes the current one.
    connect(tv_project->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (spanel_msg->text() == FindHint())
            ShowShownTable();
    });
    connect(find_bar, &TFindBar::FindRequested, this,
            [this](bool forward) { RunHandler([this, forward] { FindAgain(forward); }); });
    connect(find_bar, &TFindBar::Closed, this, [this] { RunHandler([this] { CloseFind(); }); });
}

void TFormMain::StartFind()
{
    const QWidget* focus = QApplication::focusWidget();
    TFindBar::TTarget target = find_bar->Target();
    if (Within(focus, cell->widget()))
        target = TFindBar::TTarget::Table;
    else if (Within(focus, tv_project))
        target = TFindBar::TTarget::Tree;
    tbar_find->show();
    find_bar->Start(target);
}

void TFormMain::FindAgain(bool forward)
{
    const QString text = find_bar->Text();
    if (text.isEmpty()) {
        StartFind();
        return;
    }
    // F3 after the bar was closed searches again, and the bar says what came of it.
    tbar_find->show();
    if (find_bar->Target() == TFindBar::TTarget::Table)
        FindInTable(text, forward);
    else
        FindInTree(text, forward);
}

void TFormMain::CloseFind()
{
    tbar_find->hide();
    if (ISheetControl* table = ShownTable();
        table && find_bar->Target() == TFindBar::TTarget::Table)
        table->widget()->setFocus();
    else
        tv_project->setFocus();
}

bool TFormMain::FindInTree(const QString& text, bool forward)
{
    if (!DataModule1.pDataBase) {
        find_bar->ShowResult(QStringLiteral("没有打开组卷"));
        return false;
    }
    const std::vector<int> from = NodePosition(tv_project->currentIndex());
    // A tree read earlier is read again when it misses: the file may have
    // changed since.
    bool bFresh = DataModule1.TreeReader()->KeptTree() == nullptr;
    for (;;) {
        const TTreeNodeRows* read = AwaitWholeTree();
        if (!read)
            return false;
        const TTreeNodeRows& tree = *read;
        const std::optional<TNodePath> hit = FindNodeByName(tree, text, from, forward);
        // Showing a hit opens every node above it: the tree shows nodes down
        // to MaxOpenDepth, the first level counted as 1 here.
        constexpr std::size_t DeepestShownLevel = TProjectTree::MaxOpenDepth + 1;
        if (hit && hit->positions.size() > DeepestShownLevel) {
            find_bar->ShowResult(QStringLiteral("找到的节点在第 %1 层，树只显示到第 %2 层")
                                     .arg(hit->positions.size())
                                     .arg(DeepestShownLevel));
            return false;
        }
        if (hit) {
            if (const QModelIndex node = RevealNode(*hit, tree); node.isValid()) {
                tv_project->SelectNode(node);
                tv_project->scrollTo(node);
                // The hit is only selected: say how to see it.
                if (const std::int32_t object = tv_project->ProjectModel()->ObjectID(node);
                    object > 0 && object != iShownObject) {
                    ShowStatusMessage(FindHint());
                }
                const bool bWentRound =
                    forward ? !(from < hit->positions) : !(hit->positions < from);
                find_bar->ShowResult(bWentRound ? WentRound(forward) : QString());
                return true;
            }
        }
        if (bFresh)
            break;
        DataModule1.TreeReader()->ForgetWholeTree();
        bFresh = true;
    }
    find_bar->ShowResult(NotFound(text));
    return false;
}

bool TFormMain::FindInTable(const QString& text, bool forward)
{
    ISheetControl* table = ShownTable();
    if (!table) {
        find_bar->ShowResult(QStringLiteral("没有显示表格"));
        return false;
    }
    const auto place = [table] {
        const QPoint cursor = table->cursorCell();
        return std::tuple(table->GetCurSheet(), cursor.y(), cursor.x());
    };
    const auto before = place();
    if (!table->findText(text, forward)) {
        find_bar->ShowResult(NotFound(text));
        return false;
    }
    const auto after = place();
    const bool bWentRound = forward ? !(before < after) : !(after < before);
    find_bar->ShowResult(bWentRound ? WentRound(forward) : QString());
    return true;
}

std::vector<int> TFormMain::NodePosition(const QModelIndex& node) const
{
    std::vector<int> positions;
    for (QModelIndex at = node; at.isValid(); at = at.parent())
        positions.push_back(at.row());
    std::reverse(positions.begin(), positions.end());
    return positions;
}

QModelIndex TFormMain::RevealNode(const TNodePath& path, const TTreeNodeRows& tree)
{
    // The first expansions read from the tree in hand, not a query per node.
    const TProjectTreeModel::ChildSource fromTree = [&tree](std::int32_t parentId) {
        return RowsOf(tree.Children(parentId));
    };
    TProjectTreeModel* model = tv_project->ProjectModel();
    QModelIndex node;
    std::vector<QModelIndex> ancestors;
    for (std::size_t level = 0; level < path.positions.size(); ++level) {
        if (node.isValid()) {
            model->ExpandOnce(node, fromTree);
            ancestors.push_back(node);
        }
        const QModelIndex next = model->index(path.positions[level], 0, node);
        const auto record = model->Record(next);
        if (!record || record->ID != path.ids[level])
            return {};
        node = next;
    }
    tv_project->ExpandNodes(ancestors);
    return node;
}
