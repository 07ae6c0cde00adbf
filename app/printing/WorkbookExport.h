// 导出Excel…: tables written as .xlsx workbooks, the one in view from the
// main window, the checked ones of the project print dialog each to its own
// workbook in a chosen folder. The volume is only read.
#pragma once

#include "SheetDocument.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TProjectTreeModel;
class QWidget;
class TDataBase;

// One table of a batch: the node's name and its object.
struct TWorkbookTable
{
    QString strNodeName;
    std::int32_t ObjectID = 0;
};

// The checked nodes with a table of the print dialog's tree, in tree order.
std::vector<TWorkbookTable> CheckedWorkbookTables(const TProjectTreeModel& tree);

// File names for the tables' workbooks in folder: each node's name with the
// characters a file name cannot hold replaced, ".xlsx" added, made unique
// (without regard to case) among themselves and the folder's files.
QStringList WorkbookFileNames(const std::vector<TWorkbookTable>& tables, const QString& folder);

// Writes the stored document as a workbook at target, whole or not at all:
// under a temporary name beside it, renamed at the end (over an existing
// file only with bReplace). Returns what the workbook cannot hold, or
// nullopt with *error set.
std::optional<QStringList> WriteWorkbookFile(const QByteArray& document, const QString& target,
                                             bool bReplace, QString* error);

// The main window's 导出Excel…: asks for the file in a save dialog (which asks
// before replacing one) and writes the table objectId there, saying where
// it went and what the workbook could not hold.
void ExportTableToWorkbook(QWidget* parent, const TDataBase& db, std::int32_t objectId,
                           const QString& strNodeName);

// The print dialog's 导出Excel…: asks for a folder and writes each table to
// its own workbook there, with a progress window (Esc or its stop button
// ends the export after the workbook being written), then says what was
// written and which tables were skipped.
void ExportTablesToWorkbooks(QWidget* parent, const TDataBase& db,
                             const std::vector<TWorkbookTable>& tables);
