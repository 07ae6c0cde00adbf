// Small documents and PDF inspection for the control's tests.
#pragma once

#include "SheetDocument.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace fixtures {

// A style table entry added to doc; returns its index.
uint32_t addStyle(zksheet::Document& doc, const zksheet::Style& style);
zksheet::Sheet& addSheet(zksheet::Document& doc, const QString& name, int cols, int rows);
zksheet::Cell& put(zksheet::Sheet& sheet, int col, int row, const QString& text, uint32_t style = 0,
                   uint8_t input = 0);

// Two sheets: "First" 4 × 6 with a red A1, texts "a1" .. and a 2×1 merge at
// (0, 4); "Second" 3 × 3.
zksheet::Document twoSheets();

// pdftotext of a PDF (raw order); empty when the tool failed.
QString pdfText(const QString& pdf);
// Pages of a PDF by pdfinfo; -1 when the tool failed.
int pdfPages(const QString& pdf);
// Size in points of the first page by pdfinfo; empty when the tool failed.
QSizeF pdfPageSize(const QString& pdf);
// Sizes in points of every page by pdfinfo.
QList<QSizeF> pdfPageSizes(const QString& pdf);
// Page `page` (from 1) rendered at `dpi` by pdftoppm.
QImage pdfPage(const QString& pdf, int page, int dpi);
// Darkest grey value (0 black .. 255 white) inside a rectangle of an image.
int darkest(const QImage& image, const QRect& rect);

} // namespace fixtures
