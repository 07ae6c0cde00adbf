#include "app/printing/PdfArchiveExport.h"

#include "ArchivePrinter.h"
#include "app/printing/BatchService.h"
#include "app/printing/ExportFileDialog.h"
#include "app/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// The dialog's tree in preorder; only checked nodes with a table print.
std::vector<zksheet::render::ArchiveNode> CheckedNodes(const TProjectTreeModel& tree)
{
    std::vector<zksheet::render::ArchiveNode> nodes;
    tree.ForEachNodeAndDepth([&](const QModelIndex& node, int depth) {
        const std::int32_t objectId = tree.ObjectID(node);
        const bool bPrints =
            objectId > 0 && tree.StateIndex(node) == TProjectTreeModel::StateChecked;
        nodes.push_back({tree.Name(node), depth, bPrints ? objectId : 0});
    });
    return nodes;
}

} // namespace

void ExportCheckedTablesToPdf(QWidget* parent, const TBatchService& service,
                              const TProjectTreeModel& tree, bool overlay,
                              const zksheet::PrintChoices& choices)
{
    const std::vector<zksheet::render::ArchiveNode> nodes = CheckedNodes(tree);
    int tables = 0;
    for (const zksheet::render::ArchiveNode& node : nodes)
        tables += node.objectId > 0 ? 1 : 0;
    if (tables == 0) {
        QMessageBox::information(parent, QStringLiteral("导出PDF"),
                                 QStringLiteral("没有勾选要导出的表格。"));
        return;
    }
    // Tables may share their stored data: refused before a file is asked for.
    std::vector<TBatchTable> checked;
    for (const zksheet::render::ArchiveNode& node : nodes)
        if (node.objectId > 0)
            checked.push_back({node.objectId, node.title, {}});
    service.CheckFits(checked);

    const QString target =
        AskExportFile(parent, overlay ? QStringLiteral("套打导出PDF") : QStringLiteral("导出PDF"),
                      QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"));
    if (target.isEmpty())
        return;

    QProgressDialog progress(QStringLiteral("正在导出…"), QStringLiteral("停止"), 0, tables,
                             parent);
    progress.setWindowTitle(QStringLiteral("导出PDF"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);

    zksheet::render::ArchiveOptions options;
    options.overlay = overlay;
    options.choices = choices;
    options.title = QFileInfo(target).completeBaseName();
    const TBatchService::TArchiveOutcome outcome = service.ExportArchive(
        nodes, target, options, [&progress](const zksheet::render::ArchiveProgress& p) {
            progress.setValue(p.tablesDone);
            progress.setLabelText(QStringLiteral("已导出 %1 / %2 个表格，%3 页")
                                      .arg(p.tablesDone)
                                      .arg(p.tablesTotal)
                                      .arg(p.pages));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    const zksheet::render::ArchiveResult& result = outcome.result;
    if (outcome.bCannotCreate) {
        QMessageBox::warning(parent, QStringLiteral("导出PDF"),
                             QStringLiteral("无法写入 %1：%2").arg(target, result.error));
        return;
    }

    if (result.stopped) {
        QMessageBox::information(parent, QStringLiteral("导出PDF"),
                                 QStringLiteral("导出已停止，没有写出文件。"));
        return;
    }
    const bool bRenamed = outcome.bWritten;
    QStringList skipped;
    for (const zksheet::render::ArchiveSkip& skip : result.skipped)
        skipped << QStringLiteral("%1：%2").arg(nodes[size_t(skip.node)].title,
                                                skip.kind ==
                                                        zksheet::render::ArchiveSkipKind::NoDocument
                                                    ? QStringLiteral("没有存储的文档")
                                                    : skip.reason);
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
