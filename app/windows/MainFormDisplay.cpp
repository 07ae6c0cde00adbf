// The table display of the main window and the View menu's label switches.
#include "app/display/CellSetup.h"
#include "app/display/DocumentBytes.h"
#include "app/display/WelcomePanel.h"
#include "app/errors/ErrorBox.h"
#include "app/errors/ErrorHints.h"
#include "app/errors/ErrorPlace.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QAction>
#include <QByteArray>

#include <exception>
#include <new>

void TFormMain::tv_projectDblClick()
{
    const auto data = tv_project->ProjectModel()->Record(tv_project->SelectedNode());
    if (!data)
        return;
    bool bShown = false;
    try {
        bShown = ShowTable(data->ObjectID);
    } catch (const ENotASheet&) {
        std::throw_with_nested(
            TErrorPlace(QStringLiteral("节点：") + QString::fromStdString(data->NodeName)));
    }
    if (!bShown)
        return;
    // Previews, the title and the status bar name the table as the tree shows it.
    strShownTable = QString::fromStdString(data->NodeName);
    cell->setTableName(strShownTable);
    ShowWindowTitle();
    ShowShownTable();
    tv_project->setFocus();
}

bool TFormMain::ShowTable(std::int32_t objectId)
{
    if (objectId <= 0 || !DataModule1.pDataBase)
        return false;
    QByteArray buffer;
    try {
        if (!ReadDocument(*DataModule1.pDataBase, objectId, buffer))
            return false;
    } catch (const std::bad_alloc&) {
        // Too large to hand over: the display stays as it is, as for a node
        // without a table.
        return false;
    }

    // Checked before anything on the screen changes: the table shown stays.
    CheckSheetDocument(objectId, buffer);

    // Shown before the load, so the control lays the new document out at its size.
    cell->SetVisible(true);
    panelHome->hide();
    ReadTableIntoCell(*cell, buffer, menu_col->isChecked(), menu_row->isChecked());
    iShownObject = objectId;
    return true;
}

void TFormMain::ShowTableAgain() noexcept
{
    if (iShownObject <= 0) {
        try {
            ShowNoTable();
        } catch (...) {
        }
        return;
    }
    const QString name = strShownTable;
    QString why;
    try {
        if (ShowTable(iShownObject))
            return;
        why = QStringLiteral("没有存储的文档");
    } catch (...) {
        const TErrorText text = DescribeError(std::current_exception());
        why = text.hint.isEmpty() ? text.message : text.hint;
    }
    // Whatever the control holds now is not the table the window names.
    try {
        ShowNoTable();
        iShownObject = 0;
        strShownTable.clear();
        cell->setTableName({});
        ShowWindowTitle();
        ShowStatusMessage(QStringLiteral("无法再次读取表格“%1”，已不再显示：%2").arg(name, why));
    } catch (...) {
    }
}

void TFormMain::ShowNoTable()
{
    cell->DeleteSheet(0, cell->GetTotalSheets());
    cell->SetVisible(false);
    panelHome->show();
    ApplyCellOptions();
}

void TFormMain::tv_projectKeyDown(int key, Qt::KeyboardModifiers /*shift*/)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        tv_projectDblClick();
}

void TFormMain::ApplyCellOptions()
{
    SwitchEditingOff(*cell);
    ShowColumnLabels(menu_col->isChecked());
    ShowRowLabels(menu_row->isChecked());
}

void TFormMain::ShowColumnLabels(bool show)
{
    ShowTopLabels(*cell, show);
    menu_col->setChecked(show);
}

void TFormMain::ShowRowLabels(bool show)
{
    ShowSideLabels(*cell, show);
    menu_row->setChecked(show);
}

void TFormMain::menu_colClick()
{
    ShowColumnLabels(!menu_col->isChecked());
}

void TFormMain::menu_rowClick()
{
    ShowRowLabels(!menu_row->isChecked());
}
