// 导出PDF… of the project print dialog: the checked tables, in tree order, into
// one PDF whose bookmarks are the tree, printed as the dialog's print buttons
// print them (normally or in overlay mode) but on every core.
#pragma once

#include "SheetDocument.h"

#include <QString>

#include <functional>

class TProjectTreeModel;
class QWidget;
class TBatchService;

// Asks for the file in a save dialog, writes it with a progress window (Esc
// or its stop button ends the export and writes nothing) and says where it
// went and which tables were skipped. Returns at once when no table is checked
// (after saying so) or the save dialog is cancelled.
void ExportCheckedTablesToPdf(QWidget* parent, const TBatchService& service,
                              const TProjectTreeModel& tree, bool overlay,
                              const zksheet::PrintChoices& choices);

// 导出归档案卷…: the checked tables as one 案卷 (ArchiveVolume): a small dialog
// asks for the cover's fields (案卷题名 offered as the nearest folder holding
// every checked table, or strVolumeName) and 双面, then the save dialog; the
// rest as above.
void ExportCheckedTablesToArchiveVolume(QWidget* parent, const TBatchService& service,
                                        const TProjectTreeModel& tree, const QString& strVolumeName,
                                        const zksheet::PrintChoices& choices);
