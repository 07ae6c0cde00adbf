// Pages of the archive layout (ArchiveLayout) drawn with QPainter, and
// written as a PDF file of their own.
#pragma once

#include "ArchiveLayout.h"
#include "PdfTextLayer.h"

#include <QString>

#include <vector>

class QPainter;

namespace zksheet::render {

// Draws the page; the painter's units are document pixels from the paper's
// top-left corner. `record` (paper for a PDF) notes the look-alikes drawn.
void paintLayoutPage(QPainter& p, const LayoutPage& page, LookAlikeRecord* record = nullptr);

// The pages, each on its own paper, into a new PDF at `path` (PDF/A-1b
// when pdfA). False, with a reason, when nothing was written.
bool writeLayoutPdf(const std::vector<LayoutPage>& pages, const QString& path, bool pdfA,
                    const QString& title, QString* error = nullptr);

} // namespace zksheet::render
