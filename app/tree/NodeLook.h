// How a project tree shows its nodes; the main window's tree and the print
// dialog's tree look and behave alike.
#pragma once

class TProjectTree;
class TProjectTreeModel;

// Header, selection, picture size, indent and font of a project tree, and
// the model it shows (which the view owns).
void SetUpProjectTreeView(TProjectTree* tree, TProjectTreeModel* model);
