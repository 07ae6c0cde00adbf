// The File menu's print commands.
#include "GuardedBlock.h"
#include "OverlayPrint.h"
#include "ProjectTree.h"
#include "Unit_DataModule.h"
#include "Unit_MainForm.h"
#include "Unit_PrintProjectForm.h"

#include <QAction>

void TFormMain::menu_print_setupClick()
{
    cell->PrintPageSetup();
}

void TFormMain::menu_print_cellClick()
{
    if (tv_project->topLevelItemCount() == 0)
        return;
    if (!cell->IsVisible())
        return;
    cell->PrintSheet(1, cell->GetCurSheet());
}

void TFormMain::menu_print_formatClick()
{
    if (tv_project->topLevelItemCount() == 0 || !cell->IsVisible())
        return;
    const int sheets = cell->GetTotalSheets();
    RunWithClosingStep(
        [&] {
            PrepareOverlayPrint(*cell, true, sheets);
            cell->PrintSheet(1, cell->GetCurSheet());
        },
        // The table on screen never stays in overlay state.
        [&] { PrepareOverlayPrint(*cell, false, sheets); });
}

void TFormMain::menu_printClick()
{
    if (!DataModule1.pDataBase)
        return;
    // Built before it is shown: a tree that cannot be read shows no dialog.
    TFormPrintProject dialog(this, DataModule1, cell.get(), menu_col->isChecked(),
                             menu_row->isChecked());
    dialog.exec();
}
