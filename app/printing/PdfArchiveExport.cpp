/*
 * Turns the checked part of the project tree into one PDF, either as a plain export or as an
 * archive volume with a cover. Both entry points take the same path: CheckedNodes flattens the
 * tree once, ReadyToExport looks at the selection, the dialogs ask for what is missing, and
 * RunExport writes the file and reports the outcome. The TCheckedNodes made at the start is passed
 * along unchanged, so positions in its list can still name the skipped tables at the end. A
 * cancelled dialog returns before RunExport.
 */
#include "app/printing/PdfArchiveExport.h"

#include "ArchivePrinter.h"
#include "SheetPrinter.h"
#include "app/printing/ArchiveVolumeDialog.h"
#include "app/printing/BatchService.h"
#include "app/printing/ExportFileDialog.h"
#include "app/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>

namespace {

// The dialog's tree in preorder; only checked nodes with a table print.
struct TCheckedNodes
{
    // Folders and unchecked tables are listed too, with object id 0; skipped tables are later
    // looked up by their position in this list.
    std::vector<zksheet::render::ArchiveNode> nodes;
    int nTables = 0;
    // The folders from the top that hold every checked table, and the
    // nearest of them (invalid when none holds them all).
    int nSharedDepth = 0;
    QModelIndex nearestFolder;
};

// One preorder walk finds the shared folders without comparing ancestor chains. Example: folder A
// at depth 0, folder B at 1, table T at 2, then folder C at 1 under A with table U at 2. T sets
// shared to 2 (A and B), C pulls lowest down to 1, and at U shared becomes min(2, 1) = 1: A alone
// holds both. The order matters, since a drop in depth is read as leaving a folder.
TCheckedNodes CheckedNodes(const TProjectTreeModel& tree)
{
    TCheckedNodes checked;
    int shared = -1;   // ancestors shared by the tables so far; -1: no table yet
    int lowest = 0;    // the least depth visited since the first table
    QModelIndex first; // the first table
    tree.ForEachNodeAndDepth([&](const QModelIndex& node, int depth) {
        // A node at depth d replaces every ancestor from d down: later
        // tables share at most the d above it with the first.
        lowest = std::min(lowest, depth);
        const std::int32_t objectId = tree.ObjectID(node);
        const bool bPrints =
            objectId > 0 && tree.StateIndex(node) == TProjectTreeModel::StateChecked;
        if (bPrints) {
            ++checked.nTables;
            if (shared < 0) {
                shared = depth;
                first = node;
            } else {
                shared = std::min(shared, lowest);
            }
            // Starts again from this table; the drop before it is already kept in shared, which
            // can only go down.
            lowest = depth;
        }
        checked.nodes.push_back({tree.Name(node), depth, bPrints ? objectId : 0});
    });
    checked.nSharedDepth = std::max(shared, 0);
    if (shared > 0) {
        QModelIndex folder = first;
        // Climbs depth - shared + 1 steps. In the example T is at 2 and shared is 1, so two steps
        // lead past B to A.
        for (int depth = tree.Depth(first); depth >= shared; --depth)
            folder = folder.parent();
        checked.nearestFolder = folder;
    }
    return checked;
}

// The export of the checked nodes to target, with a progress window, and
// what came of it said in a message box.
void RunExport(QWidget* parent, const TBatchService& service, const TCheckedNodes& checked,
               const QString& target, const zksheet::render::ArchiveOptions& options)
{
    const std::vector<zksheet::render::ArchiveNode>& nodes = checked.nodes;
    const int tables = checked.nTables;
    QProgressDialog progress(QStringLiteral("正在导出…"), QStringLiteral("停止"), 0, tables,
                             parent);
    progress.setWindowTitle(QStringLiteral("导出PDF"));
    progress.setWindowModality(Qt::WindowModal);
    // Shown at once instead of after Qt's delay. With auto reset and auto close left on, reaching
    // the last table would hide the window while the export may still be at work.
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);

    const TBatchService::TArchiveOutcome outcome = service.ExportArchive(
        nodes, target, options, [&progress](const zksheet::render::ArchiveProgress& p) {
            progress.setValue(p.tablesDone);
            progress.setLabelText(QStringLiteral("已导出 %1 / %2 个表格，%3 页")
                                      .arg(p.tablesDone)
                                      .arg(p.tablesTotal)
                                      .arg(p.pages));
            // Lets the stop button be pressed and the window repaint; returning false asks the
            // export to stop.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    // Closing a QProgressDialog counts as cancelling it, so from here on the outcome is read from
    // result and not from wasCanceled().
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
    // skip.node indexes the same list that went to ExportArchive. Title and reason go in through
    // one arg() call, so a %2 inside a table's name is not taken for a placeholder.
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

// Nothing checked is said, and the documents' budget checked, before a file
// is asked for; false when the export goes no further.
bool ReadyToExport(QWidget* parent, const TBatchService& service, const TCheckedNodes& checked)
{
    if (checked.nTables == 0) {
        QMessageBox::information(parent, QStringLiteral("导出PDF"),
                                 QStringLiteral("没有勾选要导出的表格。"));
        return false;
    }
    // Tables may share their stored data: refused before a file is asked for.
    std::vector<TBatchTable> tables;
    for (const zksheet::render::ArchiveNode& node : checked.nodes)
        if (node.objectId > 0)
            tables.push_back({node.objectId, node.title, {}});
    // Nothing is read back from this call and true follows it, so a refusal has to leave as an
    // exception, which passes through both export functions.
    service.CheckFits(tables);
    return true;
}

} // namespace

void ExportCheckedTablesToPdf(QWidget* parent, const TBatchService& service,
                              const TProjectTreeModel& tree, bool overlay,
                              const zksheet::PrintChoices& choices)
{
    const TCheckedNodes checked = CheckedNodes(tree);
    if (!ReadyToExport(parent, service, checked))
        return;
    // A volume named Rent is offered as Rent.pdf, or Rent-套打.pdf in overlay mode; an unnamed
    // volume gives no suggestion instead of a bare ".pdf".
    const QString target =
        AskExportFile(parent, overlay ? QStringLiteral("套打导出PDF") : QStringLiteral("导出PDF"),
                      QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"),
                      // The volume's name, as 导出Excel… offers the table's.
                      service.VolumeName().isEmpty()
                          ? QString()
                          : service.VolumeName() + (overlay ? QStringLiteral("-套打.pdf")
                                                            : QStringLiteral(".pdf")));
    if (target.isEmpty())
        return;
    zksheet::render::ArchiveOptions options;
    options.overlay = overlay;
    options.choices = choices;
    options.title = QFileInfo(target).completeBaseName();
    RunExport(parent, service, checked, target, options);
}

void ExportCheckedTablesToArchiveVolume(QWidget* parent, const TBatchService& service,
                                        const TProjectTreeModel& tree, const QString& strVolumeName,
                                        const zksheet::PrintChoices& choices)
{
    const TCheckedNodes checked = CheckedNodes(tree);
    if (!ReadyToExport(parent, service, checked))
        return;
    // No folder is found when the tables sit under different top nodes or at the top itself;
    // strVolumeName is offered then. The index is used here, before the dialog's event loop runs,
    // because a plain QModelIndex does not outlast changes to the model.
    TArchiveVolumeDialog ask(
        parent, checked.nearestFolder.isValid() ? tree.Name(checked.nearestFolder) : strVolumeName);
    if (ask.exec() != QDialog::Accepted)
        return;
    const zksheet::render::ArchiveCover cover = ask.Cover();
    const QString target = AskExportFile(
        parent, QStringLiteral("导出归档案卷"), QStringLiteral("PDF 文件 (*.pdf)"),
        QStringLiteral("pdf"),
        cover.fields[0].isEmpty() ? QString() : cover.fields[0] + QStringLiteral(".pdf"));
    if (target.isEmpty())
        return;
    zksheet::render::ArchiveOptions options;
    options.choices = choices;
    // The first cover field serves as both suggested file name and document title; when it is
    // empty, the title comes from the file chosen.
    options.title =
        cover.fields[0].isEmpty() ? QFileInfo(target).completeBaseName() : cover.fields[0];
    options.volume = zksheet::render::ArchiveVolume{cover, ask.Duplex(), checked.nSharedDepth};
    RunExport(parent, service, checked, target, options);
}
