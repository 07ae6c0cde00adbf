// Where an export goes: the exports' save and folder dialogs, set up one way.
// Qt's own dialog (the application's look and its Chinese texts), starting in
// the folder that PDF output goes to, or the home folder until that exists.
#pragma once

#include <QString>

class QWidget;

// A file to write, the dialog asking before one is replaced; empty when
// cancelled. filter: "PDF 文件 (*.pdf)"; suffix added to a name without one.
QString AskExportFile(QWidget* parent, const QString& strTitle, const QString& strFilter,
                      const QString& strSuffix, const QString& strProposedName = {});

// A folder to write into; empty when cancelled.
QString AskExportFolder(QWidget* parent, const QString& strTitle);
