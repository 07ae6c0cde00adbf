#include "app/printing/BatchPdf.h"

#include "ISheetControl.h"
#include "SheetPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

TBatchPdf::TBatchPdf(ISheetControl& cell, QString volumeName) : strVolumeName(std::move(volumeName))
{
    if (!cell.printsToPdf())
        return;
    auto folder = std::make_unique<QTemporaryDir>();
    // Without a folder of its own the batch prints as single jobs do.
    if (!folder->isValid())
        return;
    pCell = &cell;
    pFolder = std::move(folder);
    strOwnOutput = pCell->pdfOutput();
    pCell->SetPdfOutput(pFolder->path());
}

TBatchPdf::~TBatchPdf()
{
    RestoreOutput();
}

void TBatchPdf::RestoreOutput()
{
    if (pCell)
        pCell->SetPdfOutput(strOwnOutput);
}

void TBatchPdf::StartTable(const std::vector<TTreeStep>& path)
{
    if (!pCell || path.empty())
        return;
    // Tables come in tree order: the folders shared with the last table's
    // path are open already; the others begin here. A table itself may
    // hold tables, and is then such a folder to them.
    std::size_t shared = 0;
    while (shared < path.size() && shared < vOpenPath.size() &&
           vOpenPath[shared] == path[shared].key)
        ++shared;
    if (shared == path.size())
        --shared; // the same node again: a bookmark of its own
    vOpenPath.resize(shared);
    for (std::size_t depth = shared; depth < path.size(); ++depth) {
        vOutline.push_back({path[depth].title, int(depth), -1});
        vOpenPath.push_back(path[depth].key);
    }
    bTableHasPage = false;
}

void TBatchPdf::TakeJob()
{
    if (!pCell)
        return;
    const QString part = pCell->lastPdfFile();
    if (part.isEmpty())
        return;
    if (!bTableHasPage && !vOutline.empty())
        vOutline.back().part = int(vParts.size());
    bTableHasPage = true;
    vParts.push_back(part);
}

TBatchPdf::TResult TBatchPdf::Finish(bool stopped)
{
    TResult result;
    if (!pCell)
        return result;
    RestoreOutput();
    pCell = nullptr;
    if (vParts.empty())
        return result;

    // A file as output is rewritten, as each single job rewrites it; a
    // folder, or none, gets a new file named after the volume and the time.
    QString target = strOwnOutput;
    bool bReserved = false;
    if (target.isEmpty() || QFileInfo(target).isDir()) {
        const QString folder =
            target.isEmpty() ? zksheet::render::defaultPdfFolder() : strOwnOutput;
        // The suffix survives the shortening of long names.
        const QString name =
            stopped
                ? strVolumeName.left(zksheet::render::PrintFileNameChars - StoppedSuffix().size()) +
                      StoppedSuffix()
                : strVolumeName;
        target = zksheet::render::reserveUniquePdfPath(folder, name, &result.error);
        if (target.isEmpty())
            return result;
        bReserved = true;
    } else if (stopped) {
        const QFileInfo own(target);
        target =
            own.dir().filePath(own.completeBaseName() + StoppedSuffix() + QStringLiteral(".pdf"));
    }
    zksheet::render::AssemblyOptions options;
    options.title = strVolumeName;
    const zksheet::render::AssemblyResult joined =
        zksheet::render::assemblePdf(vParts, vOutline, target, options);
    if (!joined.ok) {
        if (bReserved)
            QFile::remove(target);
        result.error = joined.error;
        return result;
    }
    result.file = target;
    return result;
}
