/*
 * Writes stored tables as .xlsx files, one table to a workbook, either to a file the user picks or
 * as a batch into a folder. Both ways read the document from the database, hand it to
 * WriteWorkbookFile() and report what comes back. That function returns the list of things the
 * workbook could not hold, or no list and an error text, so there are three endings to tell apart:
 * written whole, written with losses, not written. A batch settles the names of all its files
 * before writing the first, and one index serves both the tables and the names.
 */
#include "app/printing/WorkbookExport.h"

#include "DataProvider/volume/Unit_DataBase.h"
#include "NewFileSteps.h"
#include "XlsxExport.h"
#include "app/display/DocumentBytes.h"
#include "app/printing/ExportFileDialog.h"
#include "app/tree/ProjectTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString kTitle = QStringLiteral("导出Excel");
constexpr qsizetype kMaxBaseNameChars = 120; // well inside a file name's 255 bytes

// What a workbook cannot hold, as the viewer says it.
QString LossText(zksheet::XlsxLoss loss)
{
    using zksheet::XlsxLoss;
    // No default branch, so a compiler's switch warning can point at an XlsxLoss value that has no
    // text; at run time such a value gives an empty string.
    switch (loss) {
    case XlsxLoss::SheetNames:
        return QStringLiteral("工作表名称已改为工作簿允许的名称（至多 31 个字符，不重名）");
    case XlsxLoss::Paper16K:
        return QStringLiteral("16开纸张写为最接近的 JIS B5（182 × 257 毫米）");
    case XlsxLoss::Paper8K:
        return QStringLiteral("8开纸张写为最接近的 JIS B4（257 × 364 毫米）");
    case XlsxLoss::HiddenLabels:
        return QStringLiteral("隐藏的行号、列号（工作簿中显示）");
    case XlsxLoss::PrintWithoutLines:
        return QStringLiteral("不打印边框和网格线的设置");
    case XlsxLoss::PrintWithoutFills:
        return QStringLiteral("不打印填充和颜色的设置");
    case XlsxLoss::InputTypes:
        return QStringLiteral("单元格的输入类型");
    case XlsxLoss::PrintHide:
        return QStringLiteral("不打印的单元格（工作簿中照常打印）");
    case XlsxLoss::CoveredTexts:
        return QStringLiteral("合并区域下被遮住的文字");
    case XlsxLoss::UnshownNumbers:
        return QStringLiteral("没有数字格式能照原样显示的数值（写为文字）");
    case XlsxLoss::Transparency:
        return QStringLiteral("颜色的透明度（写为不透明）");
    case XlsxLoss::LongTexts:
        return QStringLiteral("超过 32767 字节的文字（已截短）");
    case XlsxLoss::WideColumns:
        return QStringLiteral("宽于 1790 像素的列（已改窄）");
    case XlsxLoss::TallRows:
        return QStringLiteral("高于 409 磅的行（已改矮）");
    case XlsxLoss::LongFontNames:
        return QStringLiteral("超过 127 字节的字体名称（改用默认字体）");
    }
    return {};
}

// A file name from a node's name: no path separators, no characters that
// Windows refuses (the workbooks travel there), no control characters.
QString FileBaseName(const QString& strNodeName)
{
    static const QString kForbidden = QStringLiteral("<>:\"/\\|?*");
    QString name = strNodeName;
    // Replaced before trimming, so a tab at the end of a name becomes an underscore and stays.
    // Example: "A/B?." turns into "A_B_." here and into "A_B_" once the final dot is cut.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || kForbidden.contains(c))
            c = QLatin1Char('_');
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.size() > kMaxBaseNameChars) {
        name.truncate(kMaxBaseNameChars);
        // The cut counts UTF-16 units and can fall inside a surrogate pair; half a pair is no
        // character, so it is dropped.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    // A name such as "..." is empty by now and becomes "表格". A leading dot would hide the file on
    // Unix, so ".old" becomes "表格.old".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("表格"));
    return name;
}

// Lines for a message box: the first ones, and how many more there are.
QString ListedLines(const QStringList& lines)
{
    // 25 lines give the first 20 and a note that there are 5 more, which keeps the box within the
    // screen's reach on a large batch.
    constexpr qsizetype Shown = 20;
    QStringList shown = lines.mid(0, Shown);
    if (lines.size() > Shown)
        shown << QStringLiteral("……另有 %1 个").arg(lines.size() - Shown);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

std::vector<TWorkbookTable> CheckedWorkbookTables(const TProjectTreeModel& tree)
{
    std::vector<TWorkbookTable> tables;
    tree.ForEachNode([&](const QModelIndex& node) {
        const std::int32_t objectId = tree.ObjectID(node);
        // A checked folder without an object id adds nothing itself; the tables below it are taken
        // when the walk visits them.
        if (objectId > 0 && tree.StateIndex(node) == TProjectTreeModel::StateChecked)
            tables.push_back({tree.Name(node), objectId});
    });
    return tables;
}

// The result runs parallel to tables: names[i] belongs to tables[i]. Names are compared
// case-folded, so the files stay apart on a file system that ignores case. With Rent.xlsx already
// in the folder, two tables called rent get "rent (2).xlsx" and "rent (3).xlsx".
QStringList WorkbookFileNames(const std::vector<TWorkbookTable>& tables, const QString& folder)
{
    QSet<QString> taken;
    // Folders and hidden entries count as well, since they occupy their names just as files do.
    for (const QString& entry :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        taken.insert(entry.toCaseFolded());
    QStringList names;
    for (const TWorkbookTable& table : tables) {
        const QString base = FileBaseName(table.strNodeName);
        QString name = base + QStringLiteral(".xlsx");
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = QStringLiteral("%1 (%2).xlsx").arg(base).arg(n);
        taken.insert(name.toCaseFolded());
        names << name;
    }
    return names;
}

// The workbook is made under a temporary name and renamed when complete, so a failure leaves
// target as it was. An empty list means nothing was lost; nullopt means nothing was written and
// *error says why. error must not be null.
std::optional<QStringList> WriteWorkbookFile(const QByteArray& document, const QString& target,
                                             bool bReplace, QString* error)
{
    // Read, and so checked, before anything is made on disk.
    const zksheet::DocumentResult doc = zksheet::readDocument(document);
    if (!doc) {
        *error = QStringLiteral("表格文档已损坏：") + doc.error;
        return std::nullopt;
    }
    // Placed in the target's own folder because a rename cannot cross file systems.
    QTemporaryFile temp(QFileInfo(target).absolutePath() +
                        QStringLiteral("/.zkviewer-XXXXXX.xlsx"));
    if (!temp.open()) {
        *error = temp.errorString();
        return std::nullopt;
    }
    // QTemporaryFile gives access to the owner alone, and a rename keeps the mode, so the finished
    // file's mode has to be set on this one, while its handle is open.
    fchmod(temp.handle(), DefaultFileMode());
    // Closing leaves the file on disk for the writer to open by name; on the early returns below,
    // temp deletes it when it goes out of scope.
    temp.close();
    const auto written = zksheet::writeXlsxFile(*doc, temp.fileName());
    if (!written) {
        *error = written.error;
        return std::nullopt;
    }
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(target);
    // rename() puts the new file in place of an old one in a single step. The result of
    // RenameNoReplace() is read like errno, 0 for success, and EEXIST gets a text of its own.
    const int result = bReplace ? (std::rename(from.constData(), to.constData()) == 0 ? 0 : errno)
                                : RenameNoReplace(from.constData(), to.constData());
    if (result != 0) {
        *error = result == EEXIST ? QStringLiteral("文件已存在")
                                  : QString::fromLocal8Bit(std::strerror(result));
        return std::nullopt;
    }
    // The temporary name went away with the rename, so temp has nothing left to remove.
    temp.setAutoRemove(false);
    QStringList losses;
    for (const zksheet::XlsxLoss loss : *written)
        losses << LossText(loss);
    return losses;
}

void ExportTableToWorkbook(QWidget* parent, const TDataBase& db, std::int32_t objectId,
                           const QString& strNodeName)
{
    // Read before a file is asked for: without an object id or a stored document the function ends
    // with no dialog at all.
    QByteArray document;
    if (objectId <= 0 || !ReadDocument(db, objectId, document))
        return;
    const QString target =
        AskExportFile(parent, kTitle, QStringLiteral("Excel 工作簿 (*.xlsx)"),
                      QStringLiteral("xlsx"), FileBaseName(strNodeName) + QStringLiteral(".xlsx"));
    if (target.isEmpty())
        return;

    QString error;
    std::optional<QStringList> losses;
    // Set after the file dialog and restored before the message box, so that neither is shown
    // under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    losses = WriteWorkbookFile(document, target, true, &error);
    QApplication::restoreOverrideCursor();
    QMessageBox box(parent);
    box.setWindowTitle(kTitle);
    if (losses) {
        // Losses make this a warning although the file was written.
        box.setIcon(losses->isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
        const QString what = strNodeName.isEmpty() ? QStringLiteral("表格")
                                                   : QStringLiteral("表格“%1”").arg(strNodeName);
        box.setText(QStringLiteral("已导出%1到\n%2").arg(what, QDir::toNativeSeparators(target)));
        if (!losses->isEmpty())
            box.setInformativeText(QStringLiteral("工作簿里没能保留：\n") +
                                   losses->join(QLatin1Char('\n')));
    } else {
        box.setIcon(QMessageBox::Warning);
        box.setText(QStringLiteral("没有写出 %1：%2").arg(QDir::toNativeSeparators(target), error));
    }
    box.exec();
}

void ExportTablesToWorkbooks(QWidget* parent, const TDataBase& db,
                             const std::vector<TWorkbookTable>& tables)
{
    if (tables.empty()) {
        QMessageBox::information(parent, kTitle, QStringLiteral("没有勾选要导出的表格。"));
        return;
    }
    const QString folder = AskExportFolder(parent, kTitle);
    if (folder.isEmpty())
        return;
    const QStringList names = WorkbookFileNames(tables, folder);

    QProgressDialog progress(QStringLiteral("正在导出…"), QStringLiteral("停止"), 0,
                             int(tables.size()), parent);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);

    int written = 0;
    bool bStopped = false;
    QStringList skipped;
    // Each written table, and what each one lost, by name and file.
    QStringList writtenTables;
    QStringList lossesByTable;
    for (size_t i = 0; i < tables.size(); ++i) {
        // The stop button is looked at between tables: a workbook being written is finished first,
        // and those already written stay in the folder.
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            bStopped = true;
            break;
        }
        const TWorkbookTable& table = tables[i];
        QString error;
        QByteArray document;
        // An exception while reading one table becomes its reason for being skipped, and the batch
        // goes on with the next.
        try {
            if (!ReadDocument(db, table.ObjectID, document))
                error = QStringLiteral("没有存储的文档");
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // error also steers the loop: still empty after reading, the table is written; still empty
        // after writing, it is not listed as skipped.
        if (error.isEmpty()) {
            const QString file = names[qsizetype(i)];
            const QString target = QDir(folder).filePath(file);
            // The names were free when the folder was listed, but a file may have appeared since.
            // With false it is left alone and the table is reported as skipped.
            if (const auto lost = WriteWorkbookFile(document, target, false, &error)) {
                ++written;
                writtenTables << QStringLiteral("%1 → %2").arg(table.strNodeName, file);
                if (!lost->isEmpty())
                    lossesByTable << QStringLiteral("%1（%2）：%3")
                                         .arg(table.strNodeName, file,
                                              lost->join(QStringLiteral("；")));
            }
        }
        if (!error.isEmpty())
            skipped << QStringLiteral("%1：%2").arg(table.strNodeName, error);
        // Skipped tables move the bar too, so it reaches its end; the closing message counts with
        // written instead.
        progress.setValue(int(i) + 1);
        progress.setLabelText(
            QStringLiteral("已导出 %1 / %2 个表格").arg(int(i) + 1).arg(tables.size()));
    }
    progress.close();

    QMessageBox box(parent);
    box.setWindowTitle(kTitle);
    // Skipped tables alone decide the icon here; losses are listed below but do not raise it to a
    // warning.
    box.setIcon(skipped.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    QString text = QStringLiteral("已导出 %1 个工作簿到\n%2")
                       .arg(written)
                       .arg(QDir::toNativeSeparators(folder));
    // Tables not reached before a stop appear in none of the lists that follow.
    if (bStopped)
        text = QStringLiteral("导出已停止。") + text;
    box.setText(text);
    QStringList details;
    if (!writtenTables.isEmpty())
        details << QStringLiteral("已写出的表格：\n") + ListedLines(writtenTables);
    if (!lossesByTable.isEmpty())
        details << QStringLiteral("有内容没能写进工作簿的表格：\n") + ListedLines(lossesByTable);
    if (!skipped.isEmpty())
        details << QStringLiteral("没有写出的表格：\n") + ListedLines(skipped);
    box.setInformativeText(details.join(QStringLiteral("\n\n")));
    box.exec();
}
