// What a written PDF holds, read back with poppler's command-line tools
// (pdftotext, pdfinfo, pdftoppm). Each returns an empty value (or -1) when
// the tool fails, so that a test fails on the value, not on a crash.
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace zktest {

enum class PdfTextOrder
{
    Reading, // pdftotext's reading order
    Layout,  // -layout: lines kept as they stand on the page
};

// The text of every page.
QString PdfText(const QString& pdf, PdfTextOrder order = PdfTextOrder::Reading);
QString PdfText(const std::filesystem::path& pdf, PdfTextOrder order = PdfTextOrder::Reading);
// The text of one page (from 1).
QString PdfPageText(const QString& pdf, int page);
QString PdfPageText(const std::filesystem::path& pdf, int page);

// Page count by pdfinfo; -1 when it cannot be read.
int PdfPages(const QString& pdf);
int PdfPages(const std::filesystem::path& pdf);
// Size in points of the first page.
QSizeF PdfPageSize(const QString& pdf);
QSizeF PdfPageSize(const std::filesystem::path& pdf);
// Sizes in points of every page.
QList<QSizeF> PdfPageSizes(const QString& pdf);

// Page `page` (from 1) rendered at `dpi`.
QImage PdfPageImage(const QString& pdf, int page, int dpi);

// A word and its box in points, top-left origin, as pdftotext -bbox gives it.
struct PdfWord
{
    int page = 0; // from 1
    QString text;
    QRectF box;
};
std::vector<PdfWord> PdfWords(const QString& pdf);
// Top-left corner of the first word with this text.
std::optional<QPointF> PdfWordAt(const QString& pdf, const QString& word);
std::optional<QPointF> PdfWordAt(const std::filesystem::path& pdf, const QString& word);

} // namespace zktest
