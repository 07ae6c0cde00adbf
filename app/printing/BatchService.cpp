/*
 * Runs a list of tables through one of three paths: printing through the sheet control, painting a
 * preview, or writing an archive PDF. Print loads each table into the control with LoadNodeTable,
 * prints its sheets and passes the resulting files to a TBatchPdf, which joins them at the end.
 * The preview and the archive read documents from the database themselves and leave the control
 * alone. CheckFits is a separate step that Print does not call, so a caller wanting the early
 * refusal must run it first.
 */
#include "app/printing/BatchService.h"

#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "ISheetControl.h"
#include "app/display/CellSetup.h"
#include "app/display/DocumentBytes.h"
#include "app/errors/GuardedBlock.h"
#include "app/printing/OverlayPrint.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cstdio>
#include <new>
#include <optional>
#include <utility>

TBatchService::TBatchService(const TDataBase& db, ISheetControl* control, QString volumeName,
                             bool showColLabels, bool showRowLabels)
    : rDB(db), pControl(control), strVolumeName(std::move(volumeName)),
      bShowColLabels(showColLabels), bShowRowLabels(showRowLabels)
{
}

void TBatchService::CheckFits(const std::vector<TBatchTable>& tables) const
{
    std::vector<std::int32_t> ids;
    ids.reserve(tables.size());
    for (const TBatchTable& table : tables)
        ids.push_back(table.objectId);
    TDocumentReads(rDB).CheckFits(ids);
}

TBatchService::TLoadOutcome TBatchService::LoadNodeTable(std::int32_t objectId,
                                                         QByteArray& document)
{
    if (!pControl)
        return TLoadOutcome::NoDocument;
    // Only running out of memory becomes CopyFailed; other exceptions from the read pass through
    // to the caller.
    try {
        if (!ReadDocument(rDB, objectId, document))
            return TLoadOutcome::NoDocument;
    } catch (const std::bad_alloc&) {
        return TLoadOutcome::CopyFailed;
    }
    // Set before the control is touched, so LoadedTables() is already true if reading the table
    // into the control throws halfway.
    bLoadedTables = true;
    ReadTableIntoCell(*pControl, document, bShowColLabels, bShowRowLabels);
    return TLoadOutcome::Loaded;
}

TBatchService::TOutcome TBatchService::Print(const std::vector<TBatchTable>& tables, bool overlay,
                                             const TProgress& progress, const TEventPass& eventPass)
{
    TOutcome outcome;
    outcome.nTables = static_cast<int>(tables.size());
    if (!pControl)
        return outcome;
    ISheetControl& control = *pControl;
    // Created before the first job, because it redirects the control's PDF output. It stays
    // outside the guarded block so that the closing step can still call Finish on it.
    TBatchPdf pdf(control, strVolumeName);
    RunWithClosingStep(
        [&] {
            // Counts tables reached, including ones then skipped, while nPrinted counts only those
            // printed. With three tables and no document for the second, progress gets 1, 2 and 3
            // and nPrinted ends at 2.
            int reached = 0;
            for (const TBatchTable& table : tables) {
                if (progress && !progress(++reached, outcome.nTables, table.name)) {
                    outcome.bStopped = true;
                    return;
                }
                // Declared inside the loop so that the bytes outlive the printing of this table
                // and are released before the next one is read.
                QByteArray document;
                const TLoadOutcome loaded = LoadNodeTable(table.objectId, document);
                if (loaded == TLoadOutcome::NoDocument)
                    continue;
                if (loaded == TLoadOutcome::CopyFailed) {
                    outcome.bCopyFailed = true;
                    return;
                }
                // Called only once the table is loaded, so a skipped table gets no bookmark. It
                // must come before the first TakeJob, which ties the table's bookmark to its first
                // file.
                pdf.StartTable(table.path);
                if (overlay) {
                    PrintSheetsOverlaid(control, [&](int sheet) {
                        control.PrintSheet(0, sheet);
                        pdf.TakeJob();
                    });
                    if (eventPass)
                        eventPass();
                } else {
                    // The stop comes in before the table prints; the table still prints.
                    if (eventPass)
                        eventPass();
                    // Counted after the event pass, just before the sheets print.
                    const int sheets = control.GetTotalSheets();
                    for (int sheet = 0; sheet < sheets; ++sheet) {
                        control.PrintSheet(0, sheet);
                        pdf.TakeJob();
                    }
                }
                ++outcome.nPrinted;
            }
        },
        // The PDF of what printed is written however the batch ended.
        [&] { outcome.pdf = pdf.Finish(outcome.bStopped); });
    return outcome;
}

zksheet::view::PaintJob TBatchService::PreviewJob(std::vector<TBatchTable> tables, bool overlay,
                                                  const zksheet::PrintChoices& choices) const
{
    // Painted as the batch prints: each table read as the control reads it,
    // every sheet, the overlay parameters and hidden form text in overlay mode.
    return [this, tables = std::move(tables), overlay,
            choices](zksheet::render::PageWriter& writer, const std::optional<QPageLayout>& layout,
                     zksheet::render::PdfFaces& faces, QString* error) {
        // The job keeps its own copy of the tables but refers to this service and its database, so
        // both must outlive it. A missing or unreadable document is skipped; a read that throws
        // ends the job with the table's name in the error.
        for (const TBatchTable& table : tables) {
            // Reaching the writer's limit ends the painting early but still counts as success.
            if (writer.limitReached())
                break;
            QByteArray bytes;
            try {
                if (!ReadDocument(rDB, table.objectId, bytes))
                    continue;
            } catch (const std::exception& e) {
                *error = QStringLiteral("%1：%2").arg(table.name, QString::fromLocal8Bit(e.what()));
                return false;
            }
            const zksheet::DocumentResult doc = zksheet::readDocument(bytes);
            if (!doc)
                continue;
            zksheet::view::addPdfFaces(faces, zksheet::render::pdfFacesFor(*doc));
            for (std::size_t sheet = 0; sheet < doc->sheets.size(); ++sheet) {
                doc->sheets[sheet].buildCaches();
                zksheet::render::SheetPrintOptions options;
                options.params = overlay ? OverlayPrintParams : doc->sheets[sheet].print;
                options.hideOverlayInput = overlay;
                // Decided by the parameters, not the mode: a sheet whose own settings equal
                // OverlayPrintParams gets this flag in a normal preview too, while its form text
                // stays visible because hideOverlayInput follows the mode.
                options.overlayOutput = options.params == OverlayPrintParams;
                options.choices = choices;
                options.pageLayout = layout;
                if (!writer.addSheet(*doc, int(sheet), options, error))
                    return false;
            }
        }
        return true;
    };
}

TBatchService::TArchiveOutcome
TBatchService::ExportArchive(const std::vector<zksheet::render::ArchiveNode>& nodes,
                             const QString& target, const zksheet::render::ArchiveOptions& options,
                             const zksheet::render::ArchiveProgressFn& progress) const
{
    TArchiveOutcome outcome;
    // Made as any new file is (a temporary file would be private to the
    // user), since it becomes the document.
    QString temp;
    QFile made;
    // NewOnly makes the open fail if the name is taken, so no existing file is overwritten. Only a
    // taken name is worth another try; if the open fails and no such file exists, the cause lies
    // elsewhere and the loop ends. The random number is padded to eight hex digits, so 0x1a2b
    // gives .zkviewer-00001a2b.pdf.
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
        outcome.bCannotCreate = true;
        outcome.result.error = made.errorString();
        return outcome;
    }
    // The empty file stays to hold the name; printArchive is given the path, not this handle.
    made.close();
    // Looks at bWritten when the function is left, so the file also goes if printArchive throws or
    // the rename fails.
    const auto removeTemp = qScopeGuard([&] {
        if (!outcome.bWritten)
            QFile::remove(temp);
    });

    TDocumentReads reads(rDB);
    const auto fetch = [&reads](std::int32_t objectId) {
        return reads.ReadAs<QByteArray>(objectId);
    };
    outcome.result = zksheet::render::printArchive(nodes, fetch, temp, options, progress);
    // The order matters: the rename is reached only for a complete, unstopped export. Source and
    // target share a folder, which spares the rename a move between file systems.
    outcome.bWritten = !outcome.result.stopped && outcome.result.written &&
                       std::rename(QFile::encodeName(temp).constData(),
                                   QFile::encodeName(target).constData()) == 0;
    return outcome;
}
