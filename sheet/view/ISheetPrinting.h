// What printing a batch, a preview or a PDF export needs of the sheet control
// beyond its own operations: the run's print choices, where jobs go and where
// the last one went, and previews of jobs the caller paints. The windows reach
// these through the control's interface, never through its concrete class.
#pragma once

#include "PrintPreview.h"
#include "SheetDocument.h"

#include <QPageLayout>
#include <QString>

class ISheetPrinting
{
public:
    virtual ~ISheetPrinting() = default;

    // The run's page set-up: applies to every sheet printed after it is set.
    virtual void setPrintChoices(const zksheet::PrintChoices& choices) = 0;
    virtual const zksheet::PrintChoices& printChoices() const = 0;
    // The page set-up the document in the control gives a sheet; the
    // defaults when there is no such sheet.
    virtual zksheet::PageSetup sheetPageSetup(int sheet) const = 0;

    // Where jobs go as SetPdfOutput set it, and whether the next job becomes
    // a PDF file (output set, or no system printer).
    virtual QString pdfOutput() const = 0;
    virtual bool printsToPdf() const = 0;
    // Where the last print job's PDF went (empty for a printer job or none).
    virtual QString lastPdfFile() const = 0;

    // The name the document in the control is known by (its table's), for
    // the titles of its previews; empty: the sheet's name.
    virtual void setTableName(const QString& name) = 0;
    // A preview of any job on the control's printer, titled title; a print
    // from it is named after jobName.
    virtual zksheet::view::PreviewOutcome previewJob(const QString& jobName, const QString& title,
                                                     const QPageLayout& first,
                                                     const zksheet::view::PaintJob& paint) = 0;
};
