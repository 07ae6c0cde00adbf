// Small documents and image checks for the control's tests; what a PDF holds
// comes from the shared PdfChecks.h.
#pragma once

#include "SheetDocument.h"

#include <QImage>
#include <QString>

namespace fixtures {

// A style table entry added to doc; returns its index.
uint32_t addStyle(zksheet::Document& doc, const zksheet::Style& style);
zksheet::Sheet& addSheet(zksheet::Document& doc, const QString& name, int cols, int rows);
zksheet::Cell& put(zksheet::Sheet& sheet, int col, int row, const QString& text, uint32_t style = 0,
                   uint8_t input = 0);

// Two sheets: "First" 4 × 6 with a red A1, texts "a1" .. and a 2×1 merge at
// (0, 4); "Second" 3 × 3.
zksheet::Document twoSheets();

// Darkest grey value (0 black .. 255 white) inside a rectangle of an image.
int darkest(const QImage& image, const QRect& rect);

} // namespace fixtures
