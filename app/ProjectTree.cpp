/*
 * Brackets a bulk change: the start schedules an item layout, and the end runs the pending one at
 * once.
 */
#include "ProjectTree.h"

TProjectTree::TProjectTree(QWidget* parent) : QTreeWidget(parent) {}

void TProjectTree::BeginBulkChange()
{
    scheduleDelayedItemsLayout();
}

void TProjectTree::EndBulkChange()
{
    executeDelayedItemsLayout();
}
