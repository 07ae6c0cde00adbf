/*
 * Gives a project tree view its model and then its fixed look: no header, no editing, one selected
 * node at a time.
 */
#include "app/tree/NodeLook.h"

#include "app/tree/NodeImages.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"

#include <QFont>

void SetUpProjectTreeView(TProjectTree* tree, TProjectTreeModel* model)
{
    tree->SetProjectModel(model);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setIconSize(QSize(NodeImageSize, NodeImageSize));
    tree->setIndentation(19);
    // The view takes one row's height for all instead of measuring each, which keeps large trees
    // quick but needs equally high rows.
    tree->setUniformRowHeights(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont treeFont(QStringLiteral("Arial"));
    treeFont.setPixelSize(14);
    tree->setFont(treeFont);
}
