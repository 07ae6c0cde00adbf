#include "BatchPdf.h"

#include "ISheetControl.h"
#include "SheetPrinter.h"
#include "TCell.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

TBatchPdf::TBatchPdf(ISheetControl& cell, QString volumeName) : strVolumeName(std::move(volumeName))
{
    auto* real = dynamic_cast<TCell*>(&cell);
    if (!real || !real->printsToPdf())
        return;
    auto folder = std::make_unique<QTemporaryDir>();
    // Without a folder of its own the batch prints as single jobs do.
    if (!folder->isValid())
        return;
    pCell = real;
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

void TBatchPdf::StartTable(const QString& title)
{
    if (!pCell)
        return;
    vOutline.push_back({title, 0, -1});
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

TBatchPdf::TResult TBatchPdf::Finish()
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
        const QString folder = target.isEmpty() ? zksheet::view::defaultPdfFolder() : strOwnOutput;
        target = zksheet::view::reserveUniquePdfPath(folder, strVolumeName, &result.error);
        if (target.isEmpty())
            return result;
        bReserved = true;
    }
    zksheet::AssemblyOptions options;
    options.title = strVolumeName;
    const zksheet::AssemblyResult joined = zksheet::assemblePdf(vParts, vOutline, target, options);
    if (!joined.ok) {
        if (bReserved)
            QFile::remove(target);
        result.error = joined.error;
        return result;
    }
    result.file = target;
    return result;
}
