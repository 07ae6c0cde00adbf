#include "PdfArchiveExport.h"

#include "ArchivePrinter.h"
#include "DocumentReads.h"
#include "ProjectTreeModel.h"
#include "SheetPrinter.h"
#include "Unit_DataBase.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cstdio>

namespace {

// The dialog's tree in preorder; only checked nodes with a table print.
std::vector<zksheet::ArchiveNode> CheckedNodes(const TProjectTreeModel& tree)
{
    std::vector<zksheet::ArchiveNode> nodes;
    tree.ForEachNode([&](const QModelIndex& node) {
        const std::int32_t objectId = tree.ObjectID(node);
        const bool bPrints =
            objectId > 0 && tree.StateIndex(node) == TProjectTreeModel::StateChecked;
        nodes.push_back({tree.Name(node), tree.Depth(node), bPrints ? objectId : 0});
    });
    return nodes;
}

QString ChooseFile(QWidget* parent, bool overlay)
{
    QFileDialog dialog(parent, overlay ? QStringLiteral("套打导出PDF") : QStringLiteral("导出PDF"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    const QString folder = QFileInfo(zksheet::view::defaultPdfFolder()).absolutePath();
    dialog.setDirectory(QDir(folder).exists() ? folder : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace

void ExportCheckedTablesToPdf(QWidget* parent, const TDataBase& db, const TProjectTreeModel& tree,
                              bool overlay, const zksheet::PrintChoices& choices)
{
    const std::vector<zksheet::ArchiveNode> nodes = CheckedNodes(tree);
    int tables = 0;
    for (const zksheet::ArchiveNode& node : nodes)
        tables += node.objectId > 0 ? 1 : 0;
    if (tables == 0) {
        QMessageBox::information(parent, QStringLiteral("导出PDF"),
                                 QStringLiteral("没有勾选要导出的表格。"));
        return;
    }
    // Tables may share their stored data: refused before a file is asked for.
    TDocumentReads reads(db);
    std::vector<std::int32_t> objectIds;
    for (const zksheet::ArchiveNode& node : nodes)
        if (node.objectId > 0)
            objectIds.push_back(node.objectId);
    reads.CheckFits(objectIds);

    const QString target = ChooseFile(parent, overlay);
    if (target.isEmpty())
        return;

    // Written beside the target and renamed at the end: the old file, if
    // any, stays whole until the new one is complete. Made as any new file
    // is (a temporary file would be private to the user), since it becomes
    // the document.
    QString temp;
    QFile made;
    for (int attempt = 0; attempt < 100 && temp.isEmpty(); ++attempt) {
        const QString name =
            QFileInfo(target).absolutePath() +
            QStringLiteral("/.zkviewer-%1.pdf")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        made.setFileName(name);
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            temp = name;
        else if (!QFileInfo::exists(name))
            break;
    }
    if (temp.isEmpty()) {
        QMessageBox::warning(parent, QStringLiteral("导出PDF"),
                             QStringLiteral("无法写入 %1：%2").arg(target, made.errorString()));
        return;
    }
    made.close();
    bool bRenamed = false;
    const auto removeTemp = qScopeGuard([&] {
        if (!bRenamed)
            QFile::remove(temp);
    });

    QProgressDialog progress(QStringLiteral("正在导出…"), QStringLiteral("停止"), 0, tables,
                             parent);
    progress.setWindowTitle(QStringLiteral("导出PDF"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);

    zksheet::ArchiveOptions options;
    options.overlay = overlay;
    options.choices = choices;
    options.title = QFileInfo(target).completeBaseName();
    const auto fetch = [&reads](std::int32_t objectId, QString* why) -> std::optional<QByteArray> {
        const auto data = reads.Read(objectId);
        if (!data) {
            *why = QStringLiteral("没有存储的文档");
            return std::nullopt;
        }
        return QByteArray(reinterpret_cast<const char*>(data->data()), qsizetype(data->size()));
    };
    const zksheet::ArchiveResult result = zksheet::printArchive(
        nodes, fetch, temp, options, [&progress](const zksheet::ArchiveProgress& p) {
            progress.setValue(p.tablesDone);
            progress.setLabelText(QStringLiteral("已导出 %1 / %2 个表格，%3 页")
                                      .arg(p.tablesDone)
                                      .arg(p.tablesTotal)
                                      .arg(p.pages));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();

    if (result.stopped) {
        QMessageBox::information(parent, QStringLiteral("导出PDF"),
                                 QStringLiteral("导出已停止，没有写出文件。"));
        return;
    }
    bRenamed = result.written && std::rename(QFile::encodeName(temp).constData(),
                                             QFile::encodeName(target).constData()) == 0;
    QStringList skipped;
    for (const zksheet::ArchiveSkip& skip : result.skipped)
        skipped << QStringLiteral("%1：%2").arg(nodes[size_t(skip.node)].title, skip.reason);
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("导出PDF"));
    if (bRenamed) {
        box.setIcon(skipped.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
        box.setText(QStringLiteral("已导出 %1 个表格（%2 页）到\n%3")
                        .arg(result.tablesPrinted)
                        .arg(result.pages)
                        .arg(QDir::toNativeSeparators(target)));
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setText(QStringLiteral("没有写出 %1：%2")
                        .arg(QDir::toNativeSeparators(target),
                             result.written ? QStringLiteral("无法替换文件") : result.error));
    }
    if (!skipped.isEmpty())
        box.setInformativeText(QStringLiteral("跳过的表格：\n") + skipped.join(QLatin1Char('\n')));
    box.exec();
}
