// Headless printing of sheets to a PDF file, with the same page layout and
// painting as the control's printing. Needs a QGuiApplication (the offscreen
// platform will do) for the fonts.
#pragma once

#include "SheetDocument.h"
#include "SheetPrinter.h"

#include <QString>

#include <vector>

namespace zksheet::render {

// The most pages one table prints to a file unless asked for more: a small
// document can ask for pages without end (one cell on each).
inline constexpr int kDefaultMaxPages = 10000;
// Why a table of `pages` pages is not printed under a limit of maxPages.
QString pageLimitText(long long pages, int maxPages);
// The pages printSheetsToPdf would print for these sheets, without painting.
long long printedPageCount(const Document& doc, const std::vector<int>& sheets, bool overlay,
                           const PrintChoices& choices = {});

// One sheet with the given print parameters. overlay: the overlay print, i.e.
// parameters (0, 1, 0, 0) whatever `params` says and the input-type-5 cells
// left off the paper. False, with a reason in *error, when nothing was written.
// choices: the run's page set-up (overlay offsets apply to overlay output only).
bool printSheetToPdf(const Document& doc, int sheet, const QString& path, const PrintParams& params,
                     bool overlay, QString* error = nullptr, const PrintChoices& choices = {},
                     int maxPages = kDefaultMaxPages);

// What printSheetsToPdf found out besides the file.
struct PdfPrintReport
{
    std::vector<PrintedPageArea> pages; // of the file written
    bool overPageLimit = false;         // refused for printing more than maxPages
};

// Several sheets into one PDF, in the order given, each with its own print
// parameters (or overlay as above); an empty list prints every sheet.
// pdfA: written as PDF/A-1b by Qt's writer (fonts embedded, XMP metadata,
// an sRGB output intent). maxPages: the most pages the sheets together may
// print (0: no limit); more are refused before anything is written.
bool printSheetsToPdf(const Document& doc, const std::vector<int>& sheets, const QString& path,
                      bool overlay, QString* error = nullptr, const PrintChoices& choices = {},
                      bool pdfA = false, int maxPages = kDefaultMaxPages,
                      PdfPrintReport* report = nullptr);

} // namespace zksheet::render
