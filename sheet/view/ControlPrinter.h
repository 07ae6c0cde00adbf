// The control's printer: one QPrinter for the control's lifetime, its page
// set-up and print dialogs, and where a job goes (printer or PDF file).
#pragma once

#include "PrintPreview.h"
#include "SheetPrinter.h"
#include "SheetTexts.h"

#include <QPageLayout>
#include <QString>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace zksheet::view {

class ControlPrinter
{
public:
    ControlPrinter();
    ~ControlPrinter();
    ControlPrinter(const ControlPrinter&) = delete;
    ControlPrinter& operator=(const ControlPrinter&) = delete;

    // A PDF file, a folder for uniquely named PDF files, or empty (system printer,
    // else the default PDF folder).
    void setPdfOutput(const QString& path) { pdfOutput_ = path; }
    const QString& pdfOutput() const { return pdfOutput_; }
    // Whether the next job becomes a PDF file: output set, or no system printer.
    bool printsToPdf() const;

    // The page set-up dialog on the printer (the control's own where the
    // system has no printer), starting from `layout`; the accepted layout, or
    // nothing when cancelled.
    std::optional<QPageLayout> pageSetup(QWidget* parent, const QPageLayout& layout,
                                         render::Language lang);

    struct Outcome
    {
        bool printed = false;
        bool cancelled = false;
        int pages = 0;
        QString pdfFile; // where a PDF job went
        QString error;
    };
    // One job for one sheet. ask: the print dialog first.
    Outcome print(const Document& doc, int sheet, bool ask, render::SheetPrintOptions options,
                  const QString& jobName, QWidget* parent);

    // Qt's print preview of a job on this printer, starting with `first` as
    // its paper; printing from it goes where a job would go, except that a
    // PDF file is asked for. title: the preview window's.
    PreviewOutcome preview(const QString& jobName, const QString& title, const QPageLayout& first,
                           const PaintJob& paint, QWidget* parent);

private:
    QPrinter& printer(); // made on first use, then kept
    // The system printer that jobs go to; false when there is none.
    bool chooseSystemPrinter(QPrinter& pr) const;

    std::unique_ptr<QPrinter> printer_;
    QString pdfOutput_;
};

} // namespace zksheet::view
