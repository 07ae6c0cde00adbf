#include "ControlPrinter.h"

#include "PageSetupDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace zksheet::view {

using render::claimPdfPath;
using render::correctPdfText;
using render::countPdfPath;
using render::defaultPdfFolder;
using render::Language;
using render::layoutAfterDialog;
using render::pageLayoutFor;
using render::PageWriter;
using render::pdfFacesFor;
using render::proposeUniquePdfPath;
using render::reserveUniquePdfPath;
using render::SheetPrintOptions;

namespace {

void removeIfEmpty(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).exists() && QFileInfo(path).size() == 0)
        QFile::remove(path);
}

// The offered name, taken now; should another job have taken it meanwhile,
// a fresh unique name in the same folder.
bool claimProposedPdf(QPrinter& pr, const QString& jobName, QString* error)
{
    const QString path = pr.outputFileName();
    if (claimPdfPath(path))
        return true;
    const QString fresh = reserveUniquePdfPath(QFileInfo(path).absolutePath(), jobName, error);
    if (fresh.isEmpty())
        return false;
    pr.setOutputFileName(fresh);
    return true;
}

} // namespace

ControlPrinter::ControlPrinter() = default;

ControlPrinter::~ControlPrinter() = default;

QPrinter& ControlPrinter::printer()
{
    // Made late: asking the print system about printers can be slow.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool ControlPrinter::chooseSystemPrinter(QPrinter& pr) const
{
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (printers.isEmpty())
        return false;
    pr.setOutputFormat(QPrinter::NativeFormat);
    if (QPrinterInfo::printerInfo(pr.printerName()).isNull()) {
        const QString def = QPrinterInfo::defaultPrinterName();
        pr.setPrinterName(def.isEmpty() ? printers.front().printerName() : def);
    }
    return true;
}

PreviewOutcome ControlPrinter::preview(const QString& jobName, const QString& title,
                                       const QPageLayout& first, const PaintJob& paint,
                                       QWidget* parent)
{
    QPrinter& pr = printer();
    QString offered;
    if (!pdfOutput_.isEmpty() && !QFileInfo(pdfOutput_).isDir()) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(pdfOutput_);
    } else if (!pdfOutput_.isEmpty() || !chooseSystemPrinter(pr)) {
        // The print dialog of a print from the preview offers a fresh name;
        // no file is made, and no counter used, unless it prints.
        const QString folder = pdfOutput_.isEmpty() ? defaultPdfFolder() : pdfOutput_;
        offered = proposeUniquePdfPath(folder, jobName);
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(offered);
    }
    pr.setDocName(jobName);
    pr.setPrintRange(QPrinter::AllPages);
    pr.setPageLayout(first);
    const PreviewOutcome outcome = runPrintPreview(pr, title, paint, parent);
    if (!offered.isEmpty() && outcome.pdfFile == offered)
        countPdfPath(offered);
    return outcome;
}

bool ControlPrinter::printsToPdf() const
{
    return !pdfOutput_.isEmpty() || QPrinterInfo::availablePrinters().isEmpty();
}

std::optional<QPageLayout> ControlPrinter::pageSetup(QWidget* parent, const QPageLayout& layout,
                                                     Language lang)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        PageSetupDialog own(layout, lang, parent);
        if (own.exec() != QDialog::Accepted)
            return std::nullopt;
        return own.pageLayout();
    }
    // Qt's dialog works on a system printer only.
    printer().setOutputFormat(QPrinter::NativeFormat);
    printer().setPageLayout(layout);
    QPageSetupDialog dialog(&printer(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer().pageLayout();
}

ControlPrinter::Outcome ControlPrinter::print(const Document& doc, int sheet, bool ask,
                                              SheetPrintOptions options, const QString& jobName,
                                              QWidget* parent)
{
    Outcome out;
    QPrinter& pr = printer();
    // A job that asks offers a free name in its dialog and makes the file
    // only when it prints there (were an empty file there already, the
    // dialog would ask whether to overwrite a file the user never made);
    // one that does not ask makes its file now.
    QString proposed;
    const auto fileIn = [&](const QString& folder) {
        if (!ask)
            return reserveUniquePdfPath(folder, jobName, &out.error);
        proposed = proposeUniquePdfPath(folder, jobName, &out.error);
        return proposed;
    };
    if (!pdfOutput_.isEmpty()) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        if (QFileInfo(pdfOutput_).isDir()) {
            const QString path = fileIn(pdfOutput_);
            if (path.isEmpty())
                return out;
            pr.setOutputFileName(path);
        } else {
            pr.setOutputFileName(pdfOutput_);
        }
    } else if (chooseSystemPrinter(pr)) {
    } else {
        // No printer on this system: the job becomes a PDF the user can find.
        pr.setOutputFormat(QPrinter::PdfFormat);
        const QString path = fileIn(defaultPdfFolder());
        if (path.isEmpty())
            return out;
        pr.setOutputFileName(path);
    }
    pr.setDocName(jobName);
    pr.setPrintRange(QPrinter::AllPages);
    pr.setPageLayout(
        options.pageLayout.value_or(pageLayoutFor(doc.sheets[size_t(sheet)], options.choices)));

    if (ask) {
        const QPageLayout offered = pr.pageLayout();
        QPrintDialog dialog(&pr, parent);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        if (dialog.exec() != QDialog::Accepted) {
            out.cancelled = true;
            return out;
        }
        if (!proposed.isEmpty() && pr.outputFormat() == QPrinter::PdfFormat &&
            pr.outputFileName() == proposed && !claimProposedPdf(pr, jobName, &out.error))
            return out;
        // The dialog may have changed the paper.
        options.pageLayout = layoutAfterDialog(offered, pr.pageLayout());
        if (pr.printRange() == QPrinter::PageRange) {
            options.fromPage = pr.fromPage();
            options.toPage = pr.toPage();
        }
    }

    PageWriter writer(pr);
    const bool added = writer.addSheet(doc, sheet, options, &out.error);
    const bool finished = writer.finish(added ? &out.error : nullptr);
    out.pages = writer.pagesPrinted();
    out.printed = added && finished;
    if (out.printed && pr.outputFormat() == QPrinter::PdfFormat)
        out.printed =
            correctPdfText(pr.outputFileName(), pdfFacesFor(doc), writer.lookAlikes(), &out.error);
    if (pr.outputFormat() == QPrinter::PdfFormat) {
        if (out.printed)
            out.pdfFile = pr.outputFileName();
        else
            removeIfEmpty(pr.outputFileName());
    }
    return out;
}

} // namespace zksheet::view
