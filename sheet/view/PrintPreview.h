// Qt's print preview (zoom, page navigation, printing from it) over pages
// painted by the same writer as a print job, so the preview shows exactly
// the pages that print.
#pragma once

#include "PdfTextLayer.h"
#include "SheetPrinter.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace zksheet::view {

// Paints a whole job: every sheet in order through the writer (stopping
// once the writer's page limit is reached), with
// `layout` instead of each sheet's paper when set (the user changed it in
// the preview or the print dialog). Adds the faces of every document it
// painted to `faces`. False, with a reason, when a sheet cannot be painted.
using PaintJob =
    std::function<bool(render::PageWriter& writer, const std::optional<QPageLayout>& layout,
                       render::PdfFaces& faces, QString* error)>;

// A preview holds all its pages in memory: it shows at most this many.
inline constexpr int kMaxPreviewPages = 500;

struct PreviewOutcome
{
    int previewPages = 0;  // pages the preview showed last
    bool cutShort = false; // it had more than kMaxPreviewPages
    bool printed = false;  // a print started from the preview went through
    QString pdfFile;       // where it went, when to a PDF file
    QString error;         // why it failed
};

// Shows the preview modally over `printer`, which is set up for the job,
// titled `title`, as large as the window of `parent`, the page fitted to its
// width.
PreviewOutcome runPrintPreview(QPrinter& printer, const QString& title, const PaintJob& paint,
                               QWidget* parent);

// The faces of both, without repeats.
void addPdfFaces(render::PdfFaces& into, const render::PdfFaces& more);

} // namespace zksheet::view
