/*
 * Both questions follow the same path: construct a QFileDialog, give it the shared settings in
 * SetUp, add what is particular to a file or a folder, and let Run show it. Run turns every way of
 * not choosing into an empty string, so callers have one value to test.
 */
#include "app/printing/ExportFileDialog.h"

#include "SheetPrinter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

void SetUp(QFileDialog& dialog)
{
    // Set before the other properties, as Qt asks, since it decides which kind of dialog they
    // apply to.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // absolutePath() drops the last part of the path, so /home/u/Documents/out gives
    // /home/u/Documents.
    const QString folder = QFileInfo(zksheet::render::defaultPdfFolder()).absolutePath();
    dialog.setDirectory(QDir(folder).exists() ? folder : QDir::homePath());
}

// The chosen path, or empty.
QString Run(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace

QString AskExportFile(QWidget* parent, const QString& strTitle, const QString& strFilter,
                      const QString& strSuffix, const QString& strProposedName)
{
    QFileDialog dialog(parent, strTitle);
    SetUp(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(strFilter);
    dialog.setDefaultSuffix(strSuffix);
    if (!strProposedName.isEmpty())
        dialog.selectFile(strProposedName);
    return Run(dialog);
}

QString AskExportFolder(QWidget* parent, const QString& strTitle)
{
    QFileDialog dialog(parent, strTitle);
    SetUp(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return Run(dialog);
}
