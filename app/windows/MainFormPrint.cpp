// The File menu's print commands.
#include "GuardedBlock.h"
#include "OverlayPrint.h"
#include "PrintChoicesDialog.h"
#include "ProjectTree.h"
#include "TCell.h"
#include "Unit_DataModule.h"
#include "Unit_MainForm.h"
#include "Unit_PrintProjectForm.h"

#include <QAction>
#include <QDir>
#include <QLabel>

namespace {

// The middle panel names the last PDF written and keeps it until the next print.
void ShowWrittenPdf(QLabel& panel, const ISheetControl& control)
{
    const auto* real = dynamic_cast<const TCell*>(&control);
    if (!real)
        return;
    const QString file = real->lastPdfFile();
    panel.setText(file.isEmpty() ? QString()
                                 : QStringLiteral("已写入 %1").arg(QDir::toNativeSeparators(file)));
}

// The commands that act on the table in view say so when there is none,
// rather than doing nothing; their menu items stay enabled.
bool TableShown(TFormMain& form)
{
    if (form.tv_project->model()->rowCount() > 0 && form.cell->IsVisible())
        return true;
    form.ShowStatusMessage(QStringLiteral("没有显示的表格"));
    return false;
}

} // namespace

void TFormMain::menu_print_setupClick()
{
    if (!TableShown(*this))
        return;
    cell->PrintPageSetup();
}

void TFormMain::menu_page_setupClick()
{
    auto* real = dynamic_cast<TCell*>(cell.get());
    if (!real)
        return;
    // Unified set-up starts from the table in view.
    const auto& sheets = real->document().sheets;
    const int shown = real->GetCurSheet();
    const zksheet::PageSetup page = real->IsVisible() && shown >= 0 && shown < int(sheets.size())
                                        ? sheets[std::size_t(shown)].page
                                        : zksheet::PageSetup{};
    TPrintChoicesDialog dialog(real->printChoices(), page, this);
    if (dialog.exec() == QDialog::Accepted)
        real->setPrintChoices(dialog.Choices());
}

void TFormMain::menu_print_cellClick()
{
    if (!TableShown(*this))
        return;
    spanel_msg->clear();
    cell->PrintSheet(1, cell->GetCurSheet());
    ShowWrittenPdf(*spanel_msg, *cell);
}

void TFormMain::menu_print_formatClick()
{
    if (!TableShown(*this))
        return;
    const int sheets = cell->GetTotalSheets();
    spanel_msg->clear();
    RunWithClosingStep(
        [&] {
            PrepareOverlayPrint(*cell, true, sheets);
            cell->PrintSheet(1, cell->GetCurSheet());
        },
        // The table on screen never stays in overlay state.
        [&] { PrepareOverlayPrint(*cell, false, sheets); });
    ShowWrittenPdf(*spanel_msg, *cell);
}

void TFormMain::menu_print_previewClick()
{
    if (!TableShown(*this))
        return;
    spanel_msg->clear();
    cell->PrintPreview(cell->GetCurSheet());
    ShowWrittenPdf(*spanel_msg, *cell);
}

void TFormMain::menu_format_previewClick()
{
    if (!TableShown(*this))
        return;
    // Prepared and undone exactly as the overlay print does, so the preview
    // shows the pages it prints.
    const int sheets = cell->GetTotalSheets();
    spanel_msg->clear();
    RunWithClosingStep(
        [&] {
            PrepareOverlayPrint(*cell, true, sheets);
            cell->PrintPreview(cell->GetCurSheet());
        },
        [&] { PrepareOverlayPrint(*cell, false, sheets); });
    ShowWrittenPdf(*spanel_msg, *cell);
}

void TFormMain::menu_printClick()
{
    if (!DataModule1.pDataBase)
        return;
    // Built before it is shown: a tree that cannot be read shows no dialog.
    TFormPrintProject dialog(this, DataModule1, cell.get(), menu_col->isChecked(),
                             menu_row->isChecked());
    connect(&dialog, &TFormPrintProject::StatusMessage, this, &TFormMain::ShowStatusMessage);
    dialog.exec();
    // A batch prints through the window's control; the table the user picked
    // comes back, so that printing the current table prints that one.
    if (dialog.LoadedTables()) {
        if (const std::int32_t shown = iShownObject; shown > 0)
            ShowTable(shown);
    }
}
