// The work of the project print dialog without its widgets: a batch of
// tables printed through the sheet control, the same tables as one preview,
// and the archive export into one bookmarked PDF. The dialog picks the tables,
// shows the progress these report and says what they came to; stopping is
// the answer of a progress call.
#pragma once

#include "ArchivePrinter.h"
#include "PrintPreview.h"
#include "SheetDocument.h"
#include "app/printing/BatchPdf.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class ISheetControl;
class TDataBase;

// One table of a batch, in tree order: its document and the nodes from the
// top of the tree down to it (the table's own node last).
struct TBatchTable
{
    std::int32_t objectId = 0;
    QString name;
    std::vector<TBatchPdf::TTreeStep> path;
};

class TBatchService
{
public:
    // The tables print through control, as the main window shows them (with
    // or without column and row labels); volumeName names a batch's PDF.
    // Without a control only the preview and the archive export work.
    TBatchService(const TDataBase& db, ISheetControl* control, QString volumeName,
                  bool showColLabels, bool showRowLabels);

    // ---- printing
    enum class TLoadOutcome
    {
        Loaded,     // the table is in the control, set up as the batch prints it
        NoDocument, // no stored document: skipped, the control keeps what it had
        CopyFailed, // the document could not be copied out: the batch ends
    };
    // One table's document read into the control; document keeps its bytes
    // until the table has printed.
    TLoadOutcome LoadNodeTable(std::int32_t objectId, QByteArray& document);

    // Before each table: its position (from 1), the count and its name.
    // False stops the batch before that table.
    using TProgress = std::function<bool(int reached, int total, const QString& name)>;
    // Where the user's stop may come in: before a table prints normally, after
    // one has printed in overlay mode (the control back in its normal state).
    using TEventPass = std::function<void()>;
    struct TOutcome
    {
        int nPrinted = 0;
        int nTables = 0;
        bool bStopped = false;    // a progress call said stop
        bool bCopyFailed = false; // a document could not be copied out: the batch ended there
        TBatchPdf::TResult pdf;   // the batch's one PDF, when it printed to PDF
    };
    // Refuses, before anything prints, tables whose documents would read
    // more than the volume allows (EReadBudgetExceeded).
    void CheckFits(const std::vector<TBatchTable>& tables) const;
    // Each table read into the control and printed, sheet by sheet, normally
    // or in overlay mode; the batch's PDF is written however it ends.
    TOutcome Print(const std::vector<TBatchTable>& tables, bool overlay, const TProgress& progress,
                   const TEventPass& eventPass);
    // The volume's file name without its extension: what a batch's files are named after.
    const QString& VolumeName() const noexcept { return strVolumeName; }
    // Whether a batch has read a table into the control (its document changed).
    bool LoadedTables() const noexcept { return bLoadedTables; }

    // ---- preview
    // The tables painted as the batch prints them, for the control's preview.
    zksheet::view::PaintJob PreviewJob(std::vector<TBatchTable> tables, bool overlay,
                                       const zksheet::PrintChoices& choices) const;

    // ---- archive export
    struct TArchiveOutcome
    {
        zksheet::render::ArchiveResult result;
        bool bWritten = false;      // target now holds the new file
        bool bCannotCreate = false; // no file could be made beside target (result.error says why)
    };
    // nodes, in tree order, into one PDF at target: written beside it and
    // renamed at the end, so that an old file stays whole until the new one
    // is complete and a stopped or failed export leaves nothing behind.
    TArchiveOutcome ExportArchive(const std::vector<zksheet::render::ArchiveNode>& nodes,
                                  const QString& target,
                                  const zksheet::render::ArchiveOptions& options,
                                  const zksheet::render::ArchiveProgressFn& progress) const;

private:
    const TDataBase& rDB;
    ISheetControl* pControl;
    QString strVolumeName;
    bool bShowColLabels;
    bool bShowRowLabels;
    bool bLoadedTables = false;
};
