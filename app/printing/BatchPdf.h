// A batch that prints to PDF (no system printer, or PDF output set) makes one
// file, not one per sheet: while it runs, the control's jobs go to a private
// folder, and at the end they are joined in the order printed, with the
// tree's folders and tables as bookmarks, into one PDF named after the
// volume and the time.
#pragma once

#include "PdfAssembly.h"

#include <QString>

#include <memory>
#include <vector>

class ISheetControl;
class QTemporaryDir;

class TBatchPdf
{
public:
    // Does nothing unless the control is the sheet control and prints to PDF.
    TBatchPdf(ISheetControl& cell, QString volumeName);
    ~TBatchPdf(); // gives the control its own output back
    TBatchPdf(const TBatchPdf&) = delete;
    TBatchPdf& operator=(const TBatchPdf&) = delete;

    bool Active() const noexcept { return pCell != nullptr; }
    // One node on the way from the top of the tree to a table; key tells
    // nodes apart whatever their names.
    struct TTreeStep
    {
        quintptr key; // the same for the same node throughout the batch
        QString title;
    };
    // A table begins (the last step; the others are the folders that hold
    // it, from the top): its pages are bookmarked under its name, inside
    // bookmarks of those folders, as the tree holds them.
    void StartTable(const std::vector<TTreeStep>& path);
    // Takes the file of the job that has just printed, if it made one.
    void TakeJob();

    struct TResult
    {
        QString file; // the PDF written; empty when none was
        QString error;
    };
    // Joins the jobs so far into the batch's file; no file without a job.
    // The file of a stopped batch says so in its name (…-已停止.pdf).
    // The control prints to its own output again afterwards.
    TResult Finish(bool stopped = false);
    static QString StoppedSuffix() { return QStringLiteral("-已停止"); }

private:
    void RestoreOutput();

    ISheetControl* pCell = nullptr;
    QString strVolumeName;
    QString strOwnOutput;
    std::unique_ptr<QTemporaryDir> pFolder;
    std::vector<QString> vParts;
    std::vector<zksheet::render::OutlineEntry> vOutline;
    std::vector<quintptr> vOpenPath; // the keys of the last table's path
    bool bTableHasPage = false;
};
