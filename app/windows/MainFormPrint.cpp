// The File menu's print commands.
#include "ISheetControl.h"
#include "app/printing/OverlayPrint.h"
#include "app/printing/PrintChoicesDialog.h"
#include "app/tree/ProjectTree.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"
#include "app/windows/Unit_PrintProjectForm.h"

#include <QAction>
#include <QDir>
#include <QLabel>

namespace {

// The middle panel names the last PDF written and keeps it until the next
// print or table; without one it names the table in view again.
void ShowWrittenPdf(TFormMain& form, const ISheetControl& control)
{
    const QString file = control.lastPdfFile();
    if (file.isEmpty())
        form.ShowShownTable();
    else
        form.ShowStatusMessage(QStringLiteral("已写入 %1").arg(QDir::toNativeSeparators(file)));
}

} // namespace

// The commands that act on the table in view say so when there is none,
// rather than doing nothing; their menu items stay enabled.
bool TFormMain::TableShown()
{
    if (tv_project->model()->rowCount() > 0 && cell->IsVisible())
        return true;
    ShowStatusMessage(QStringLiteral("没有显示的表格"));
    return false;
}

void TFormMain::menu_print_setupClick()
{
    if (!TableShown())
        return;
    cell->PrintPageSetup();
}

void TFormMain::menu_page_setupClick()
{
    // Unified set-up starts from the table in view.
    const zksheet::PageSetup page =
        cell->IsVisible() ? cell->sheetPageSetup(cell->GetCurSheet()) : zksheet::PageSetup{};
    TPrintChoicesDialog dialog(cell->printChoices(), page, this);
    if (dialog.exec() == QDialog::Accepted)
        cell->setPrintChoices(dialog.Choices());
}

void TFormMain::menu_print_cellClick()
{
    if (!TableShown())
        return;
    spanel_msg->clear();
    cell->PrintSheet(1, cell->GetCurSheet());
    ShowWrittenPdf(*this, *cell);
}

void TFormMain::menu_print_formatClick()
{
    if (!TableShown())
        return;
    spanel_msg->clear();
    RunOverlaid(*cell, [&] { cell->PrintSheet(1, cell->GetCurSheet()); });
    ShowWrittenPdf(*this, *cell);
}

void TFormMain::menu_print_previewClick()
{
    if (!TableShown())
        return;
    spanel_msg->clear();
    cell->PrintPreview(cell->GetCurSheet());
    ShowWrittenPdf(*this, *cell);
}

void TFormMain::menu_format_previewClick()
{
    if (!TableShown())
        return;
    spanel_msg->clear();
    // The preview shows exactly the pages the overlay print prints.
    RunOverlaid(*cell, [&] { cell->PrintPreview(cell->GetCurSheet()); });
    ShowWrittenPdf(*this, *cell);
}

void TFormMain::menu_printClick()
{
    // The tree is read first, while the window goes on; a read that was
    // stopped shows no dialog.
    if (!DataModule1.pDataBase || !AwaitWholeTree())
        return;
    // Built before it is shown: a tree that cannot be read shows no dialog.
    TFormPrintProject dialog(this, DataModule1, cell.get(), menu_col->isChecked(),
                             menu_row->isChecked());
    connect(&dialog, &TFormPrintProject::StatusMessage, this, &TFormMain::ShowStatusMessage);
    // A batch prints through the window's control; the pane keeps its picture
    // meanwhile, and the table the user picked comes back as soon as the
    // batch ends, so that title, status bar and table agree again.
    connect(&dialog, &TFormPrintProject::BatchStarted, this,
            [this] { cell->widget()->setUpdatesEnabled(false); });
    connect(&dialog, &TFormPrintProject::BatchEnded, this, [this](bool loadedTables) {
        cell->widget()->setUpdatesEnabled(true);
        if (loadedTables)
            ShowTableAgain();
    });
    dialog.exec();
}
