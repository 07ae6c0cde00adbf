/*
 * Prints sheets of a document into one PDF file. Each request becomes a list of jobs, pairs of
 * sheet index and print parameters, which writePdf checks, counts against the page limit, paints
 * through a single PageWriter and then hands to correctPdfText. Counting and painting take their
 * options from the same helper. Nothing touches the output path until the checks have passed, and
 * a failure during painting or correction removes the file again.
 */
#include "PrintToPdf.h"

#include "SheetPrinter.h"

#include <QFile>
#include <QPdfWriter>

namespace zksheet::render {

namespace {

constexpr int kPdfDpi = 1200;
const PrintParams kOverlayParams{0, 1, 0, 0};

std::vector<std::pair<int, PrintParams>> jobsFor(const Document& doc,
                                                 const std::vector<int>& sheets)
{
    std::vector<std::pair<int, PrintParams>> jobs;
    if (sheets.empty()) {
        for (size_t i = 0; i < doc.sheets.size(); ++i)
            jobs.emplace_back(int(i), doc.sheets[i].print);
    } else {
        // An index outside the document stays in the list with default parameters, so that
        // writePdf can refuse it by number: with 3 sheets, index 3 gives "no sheet 3 in the
        // document".
        for (int s : sheets) {
            const bool ok = s >= 0 && s < int(doc.sheets.size());
            jobs.emplace_back(s, ok ? doc.sheets[size_t(s)].print : PrintParams{});
        }
    }
    return jobs;
}

// An overlay run switches the parameters, the hidden input cells and the output kind together;
// setting one without the others would mix the two kinds of print.
SheetPrintOptions optionsFor(const PrintParams& params, bool overlay, const PrintChoices& choices)
{
    SheetPrintOptions o;
    o.params = overlay ? kOverlayParams : params;
    o.hideOverlayInput = overlay;
    o.overlayOutput = overlay;
    o.choices = choices;
    return o;
}

long long pageCountOf(const Document& doc, const std::vector<std::pair<int, PrintParams>>& jobs,
                      bool overlay, const PrintChoices& choices)
{
    long long pages = 0;
    for (const auto& [sheet, params] : jobs)
        pages += plannedPageCount(doc, sheet, optionsFor(params, overlay, choices));
    return pages;
}

bool writePdf(const Document& doc, const std::vector<std::pair<int, PrintParams>>& jobs,
              const QString& path, bool overlay, QString* error, const PrintChoices& choices,
              bool pdfA, int maxPages, PdfPrintReport* report = nullptr)
{
    // Every index is checked before the first page, and the empty list just after, because the
    // title below is read from the first job's sheet with no check of its own.
    for (const auto& [sheet, params] : jobs) {
        if (sheet < 0 || sheet >= int(doc.sheets.size())) {
            if (error)
                *error = QStringLiteral("no sheet %1 in the document").arg(sheet);
            return false;
        }
    }
    if (jobs.empty()) {
        if (error)
            *error = QStringLiteral("the document has no sheets");
        return false;
    }
    // Refused before anything is painted or written.
    if (const long long pages = pageCountOf(doc, jobs, overlay, choices);
        maxPages > 0 && pages > maxPages) {
        // Lets the caller tell this refusal from other failures. A count equal to the limit
        // passes: with 10000, 10001 pages are the first to be refused.
        if (report)
            report->overPageLimit = true;
        if (error)
            *error = pageLimitText(pages, maxPages);
        return false;
    }
    {
        // Opening for writing creates the file or empties an existing one, so earlier content is
        // lost from here on. The block closes the probe before QPdfWriter uses the same path.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("cannot write %1: %2").arg(path, probe.errorString());
            return false;
        }
    }
    QPdfWriter pdf(path);
    pdf.setResolution(kPdfDpi);
    pdf.setCreator(QStringLiteral("zkviewer"));
    if (pdfA)
        pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    pdf.setTitle(doc.sheets[size_t(jobs.front().first)].name);
    PageWriter writer(pdf);
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!writer.addSheet(doc, jobs[i].first, optionsFor(jobs[i].second, overlay, choices),
                             error)) {
            // Called without the error pointer, so the reason addSheet gave stays in place.
            writer.finish();
            QFile::remove(path);
            return false;
        }
    }
    // The order matters: the character maps are rewritten in the finished file, using the
    // look-alikes recorded while painting. If finishing fails, the correction is not tried.
    if (!writer.finish(error) ||
        !correctPdfText(path, pdfFacesFor(doc), writer.lookAlikes(), error)) {
        QFile::remove(path);
        return false;
    }
    if (report)
        report->pages = writer.printedAreas();
    return true;
}

} // namespace

QString pageLimitText(long long pages, int maxPages)
{
    return QStringLiteral("it has %1 pages, more than the limit of %2 pages for one table")
        .arg(pages)
        .arg(maxPages);
}

bool printSheetToPdf(const Document& doc, int sheet, const QString& path, const PrintParams& params,
                     bool overlay, QString* error, const PrintChoices& choices, int maxPages)
{
    return writePdf(doc, {{sheet, params}}, path, overlay, error, choices, false, maxPages);
}

bool printSheetsToPdf(const Document& doc, const std::vector<int>& sheets, const QString& path,
                      bool overlay, QString* error, const PrintChoices& choices, bool pdfA,
                      int maxPages, PdfPrintReport* report)
{
    return writePdf(doc, jobsFor(doc, sheets), path, overlay, error, choices, pdfA, maxPages,
                    report);
}

long long printedPageCount(const Document& doc, const std::vector<int>& sheets, bool overlay,
                           const PrintChoices& choices)
{
    return pageCountOf(doc, jobsFor(doc, sheets), overlay, choices);
}

} // namespace zksheet::render
