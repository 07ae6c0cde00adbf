// Printing sheets onto paged devices (QPrinter, QPdfWriter) with the page
// plan of PageLayout and the painting of CellPainter, plus where PDF output
// goes when the system has no printer.
#pragma once

#include "PdfTextLayer.h"
#include "SheetDocument.h"

#include <QPageLayout>
#include <QPainter>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

class QPagedPaintDevice;

namespace zksheet::render {

// The paper, orientation and margins that a sheet's page set-up asks for;
// customPaperMm: a paper of that portrait size (mm) instead of setup.paper.
QPageLayout pageLayoutFor(const PageSetup& setup,
                          std::optional<std::pair<double, double>> customPaperMm = std::nullopt);
// The paper, orientation and margins of a sheet with the run's choices.
QPageLayout pageLayoutFor(const Sheet& sheet, const PrintChoices& choices);
// What a print dialog returned for the `offered` layout. Qt's dialogs cannot
// show a paper of its own size (16开, 8开, a custom size) and put one of their
// standard papers in its place: such a paper is kept, with the orientation
// the dialog returned.
QPageLayout layoutAfterDialog(const QPageLayout& offered, const QPageLayout& returned);

struct SheetPrintOptions
{
    PrintParams params;
    bool hideOverlayInput = false;         // leave input-type-5 cells off the paper
    bool overlayOutput = false;            // overlay output: the choices' overlay offsets apply
    PrintChoices choices;                  // the run's page set-up
    std::optional<QPageLayout> pageLayout; // instead of the paper and margins of the above
    int fromPage = 0, toPage = 0;          // 1-based page range of the sheet; 0: all
};

// The pages addSheet would print for the sheet (a sheet with nothing to
// print gives one blank page), without painting any.
int plannedPageCount(const Document& doc, int sheet, const SheetPrintOptions& options);

// Where a printed page's table lies: the paper and the part of it that the
// table's cells, labels and footer cover, in document pixels from the
// paper's top-left corner (empty for a blank page).
struct PrintedPageArea
{
    QSizeF paper;
    QRectF printed;
};

// One print job: sheets are added in turn, each starting on a new page with
// its own page layout. The device must not be painted on by anyone else.
class PageWriter
{
public:
    explicit PageWriter(QPagedPaintDevice& device);
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // False (with a reason) when the device cannot be painted on. A sheet
    // with nothing to print still gives one blank page.
    bool addSheet(const Document& doc, int sheet, const SheetPrintOptions& options,
                  QString* error = nullptr);
    // Ends the job; false when the device reported a failure.
    bool finish(QString* error = nullptr);
    int pagesPrinted() const { return pages_; }
    // At most this many pages (0: no limit); sheets added after that add
    // nothing. For previews, which hold every page in memory.
    void setPageLimit(int pages) { limit_ = pages; }
    bool limitReached() const { return limited_; }
    // Every page on the paper of the first: a page set up for other paper
    // (a landscape table in a batch of portrait ones) is drawn on it whole,
    // reduced to fit where it is larger. For Qt's preview, which shows every
    // page on the one paper its printer holds.
    void keepFirstPaper() { firstPaperOnly_ = true; }
    // The look-alike characters drawn so far, for correctPdfText().
    const LookAlikeRecord& lookAlikes() const { return lookAlikes_; }
    // Every page printed so far, in order.
    const std::vector<PrintedPageArea>& printedAreas() const { return areas_; }

private:
    bool startPage(const QPageLayout& layout, QString* error);
    bool atLimit(); // no more pages may start

    QPagedPaintDevice& device_;
    QPainter painter_;
    int pages_ = 0;
    int limit_ = 0;
    bool limited_ = false;
    bool failed_ = false;
    bool firstPaperOnly_ = false;
    QPageLayout firstPaper_;
    QTransform pageFit_; // the page's own paper onto the device's
    LookAlikeRecord lookAlikes_;
    std::vector<PrintedPageArea> areas_;
};

// The folder for PDF output when there is no printer: $XDG_DOCUMENTS_DIR (or
// the user's documents folder, ~/Documents) / "zkviewer-prints".
QString defaultPdfFolder();
inline constexpr int PrintFileNameChars = 40;
// Print files are named "<date-time>-<counter>-<name>.pdf", with at most
// PrintFileNameChars characters of name; the counter counts the files made
// in a folder in this run, 1, 2, 3.
// Creates and returns a new empty such file in `folder`, never one that
// exists already; empty on failure (reason in error).
QString reserveUniquePdfPath(const QString& folder, const QString& name, QString* error = nullptr);
// The name reserveUniquePdfPath would make next, without making it or
// using its counter (for a name offered in a dialog); nor is the folder made.
QString proposeUniquePdfPath(const QString& folder, const QString& name, QString* error = nullptr);
// Makes the proposed file, as a new empty file, and its folder if need be;
// false when it cannot be made (taken meanwhile, reason in error). Its
// counter is used from then on.
bool claimPdfPath(const QString& path, QString* error = nullptr);
// Notes that a proposed name was written by someone else (a print from the
// preview): its counter is used.
void countPdfPath(const QString& path);

// The faces a document's text may be drawn with on paper.
PdfFaces pdfFacesFor(const Document& doc);

} // namespace zksheet::render
