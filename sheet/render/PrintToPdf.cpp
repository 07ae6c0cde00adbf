#include "PrintToPdf.h"

#include "SheetPrinter.h"

#include <QFile>
#include <QPdfWriter>

namespace zksheet {

namespace {

constexpr int kPdfDpi = 1200;
const PrintParams kOverlayParams{0, 1, 0, 0};

bool writePdf(const Document& doc, const std::vector<std::pair<int, PrintParams>>& jobs,
              const QString& path, bool overlay, QString* error, const PrintChoices& choices,
              bool pdfA = false)
{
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
    {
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
    view::PageWriter writer(pdf);
    for (const auto& [sheet, params] : jobs) {
        view::SheetPrintOptions o;
        o.params = overlay ? kOverlayParams : params;
        o.hideOverlayInput = overlay;
        o.overlayOutput = overlay;
        o.choices = choices;
        if (!writer.addSheet(doc, sheet, o, error)) {
            writer.finish();
            QFile::remove(path);
            return false;
        }
    }
    if (!writer.finish(error) ||
        !view::correctPdfText(path, view::pdfFacesFor(doc), writer.lookAlikes(), error)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace

bool printSheetToPdf(const Document& doc, int sheet, const QString& path, const PrintParams& params,
                     bool overlay, QString* error, const PrintChoices& choices)
{
    return writePdf(doc, {{sheet, params}}, path, overlay, error, choices);
}

bool printSheetsToPdf(const Document& doc, const std::vector<int>& sheets, const QString& path,
                      bool overlay, QString* error, const PrintChoices& choices, bool pdfA)
{
    std::vector<std::pair<int, PrintParams>> jobs;
    if (sheets.empty()) {
        for (size_t i = 0; i < doc.sheets.size(); ++i)
            jobs.emplace_back(int(i), doc.sheets[i].print);
    } else {
        for (int s : sheets) {
            const bool ok = s >= 0 && s < int(doc.sheets.size());
            jobs.emplace_back(s, ok ? doc.sheets[size_t(s)].print : PrintParams{});
        }
    }
    return writePdf(doc, jobs, path, overlay, error, choices, pdfA);
}

} // namespace zksheet
