// The File menu's 导出Excel…: the table in view as a workbook.
#include "app/printing/WorkbookExport.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

void TFormMain::menu_export_xlsxClick()
{
    if (tv_project->model()->rowCount() == 0 || !cell->IsVisible() || iShownObject <= 0 ||
        !DataModule1.pDataBase)
        return;
    // The file is named after the table's node when it is the one selected.
    const QModelIndex node = tv_project->SelectedNode();
    const TProjectTreeModel& model = *tv_project->ProjectModel();
    const QString name =
        node.isValid() && model.ObjectID(node) == iShownObject ? model.Name(node) : QString();
    ExportTableToWorkbook(this, *DataModule1.pDataBase, iShownObject, name);
}
