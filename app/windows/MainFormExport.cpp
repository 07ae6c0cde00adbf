// The File menu's 导出Excel…: the table in view as a workbook.
#include "ProjectTree.h"
#include "ProjectTreeItem.h"
#include "Unit_DataModule.h"
#include "Unit_MainForm.h"
#include "WorkbookExport.h"

void TFormMain::menu_export_xlsxClick()
{
    if (tv_project->topLevelItemCount() == 0 || !cell->IsVisible() || iShownObject <= 0 ||
        !DataModule1.pDataBase)
        return;
    // The file is named after the table's node when it is the one selected.
    const TTreeNodeData* data = NodeData(SelectedNode());
    const QString name =
        data && data->ObjectID == iShownObject ? QString::fromStdString(data->NodeName) : QString();
    ExportTableToWorkbook(this, *DataModule1.pDataBase, iShownObject, name);
}
