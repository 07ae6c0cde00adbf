/*
 * Draws laid-out pages, first onto whatever painter it is given, then as a PDF in which each page
 * has its own paper size. The PDF function calls the page function once per page and gathers the
 * look-alikes of the whole run in one record. That record is used at the end, when correctPdfText
 * works on the finished file. A failure at the first page or later removes the file at the path
 * before false is returned.
 */
#include "ArchivePages.h"

#include "CellPainter.h"
#include "CellText.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <map>
#include <utility>

namespace zksheet::render {

namespace {

constexpr int kPdfDpi = 1200;

QPageLayout paperLayout(QSizeF paper)
{
    // Paper sizes arrive in document pixels, so kDocumentDpi pixels become 25.4 mm.
    const QSizeF mm = paper * (25.4 / kDocumentDpi);
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, {}, QPageSize::FuzzyMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void paintLayoutPage(QPainter& p, const LayoutPage& page, LookAlikeRecord* record)
{
    p.save();
    for (const LayoutRule& rule : page.rules) {
        p.setPen(QPen(Qt::black, rule.width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(rule.line);
    }
    p.setPen(Qt::black);
    // Fonts are kept per size and weight, so fontForStyle runs once for each pair on a page.
    std::map<std::pair<double, bool>, TextFont> fonts;
    for (const LayoutText& text : page.texts) {
        if (text.text.isEmpty())
            continue;
        auto [at, added] = fonts.try_emplace({text.pointSize, text.bold});
        if (added) {
            Style style;
            style.fontSize = text.pointSize;
            style.bold = text.bold;
            at->second = fontForStyle(style);
        }
        drawTextLine(p, text.origin, text.text, at->second, record);
    }
    p.restore();
}

bool writeLayoutPdf(const std::vector<LayoutPage>& pages, const QString& path, bool pdfA,
                    const QString& title, QString* error)
{
    if (pages.empty()) {
        if (error)
            *error = QStringLiteral("there are no pages to write");
        return false;
    }
    // Declared outside the block because it is needed after the block ends, when the painter and
    // the writer are gone and the file is closed.
    LookAlikeRecord record;
    {
        QPdfWriter pdf(path);
        pdf.setResolution(kPdfDpi);
        pdf.setCreator(QStringLiteral("zkviewer"));
        pdf.setTitle(title);
        if (pdfA)
            pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        QPainter p;
        for (size_t i = 0; i < pages.size(); ++i) {
            const QPageLayout layout = paperLayout(pages[i].paper);
            // The paper must be set before begin() or newPage(), because a layout takes effect on
            // the page that starts next.
            const bool ok = i == 0 ? pdf.setPageLayout(layout) && p.begin(&pdf)
                                   : pdf.setPageLayout(layout) && pdf.newPage();
            if (!ok) {
                if (error)
                    *error = QStringLiteral("cannot write %1").arg(path);
                if (p.isActive())
                    p.end();
                QFile::remove(path);
                return false;
            }
            p.resetTransform();
            p.scale(pdf.logicalDpiX() / kDocumentDpi, pdf.logicalDpiY() / kDocumentDpi);
            paintLayoutPage(p, pages[i], &record);
        }
        if (!p.end()) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(path);
            QFile::remove(path);
            return false;
        }
    }
    if (!correctPdfText(path, defaultPdfFaces(), record, error)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace zksheet::render
