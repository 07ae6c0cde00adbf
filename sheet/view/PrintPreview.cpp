#include "PrintPreview.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

#include <algorithm>

namespace zksheet::view {

using render::correctPdfText;
using render::layoutAfterDialog;
using render::PageWriter;
using render::PdfFaces;

namespace {

// The preview paints on page pictures; a print started from it on the device.
bool paintsPreview(QPrinter& printer)
{
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

void addFonts(std::vector<QFont>& into, const std::vector<QFont>& more)
{
    for (const QFont& font : more)
        if (std::find(into.begin(), into.end(), font) == into.end())
            into.push_back(font);
}

} // namespace

void addPdfFaces(PdfFaces& into, const PdfFaces& more)
{
    addFonts(into.fonts, more.fonts);
    addFonts(into.twins, more.twins);
}

PreviewOutcome runPrintPreview(QPrinter& printer, const QString& title, const PaintJob& paint,
                               QWidget* parent)
{
    PreviewOutcome outcome;
    QPrintPreviewDialog dialog(&printer, parent);
    const QString shownTitle = title;
    dialog.setWindowTitle(shownTitle);
    // Readable at once: as large as the window it comes from, the page as
    // wide as the window.
    if (const QWidget* from = parent ? parent->window() : nullptr) {
        dialog.resize(from->size());
        // A maximised window fills the screen: a frame of its size around
        // the preview would reach past the screen's edge.
        if (from->isMaximized())
            dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    } else if (const QScreen* screen = dialog.screen())
        dialog.resize(screen->availableSize() * 4 / 5);
    if (auto* fitWidth = dialog.findChild<QAction*>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    // The layout the printer held after the last painting: a different one
    // before the next means the user chose it, and it holds from then on.
    QPageLayout painted = printer.pageLayout();
    std::optional<QPageLayout> chosen;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        if (const QPageLayout now = layoutAfterDialog(painted, target->pageLayout());
            !(now == painted))
            chosen = now;
        const bool preview = paintsPreview(*target);
        // A print from the preview into a PDF makes its folder only now.
        if (!preview && target->outputFormat() == QPrinter::PdfFormat &&
            !target->outputFileName().isEmpty())
            QDir().mkpath(QFileInfo(target->outputFileName()).absolutePath());
        PageWriter writer(*target);
        if (preview) {
            writer.setPageLimit(kMaxPreviewPages);
            writer.keepFirstPaper();
        }
        PdfFaces faces;
        QString error;
        bool ok = paint(writer, chosen, faces, &error);
        ok = writer.finish(ok ? &error : nullptr) && ok;
        painted = target->pageLayout();
        if (preview) {
            outcome.previewPages = writer.pagesPrinted();
            outcome.cutShort = writer.limitReached();
            // Printing from it prints every page all the same.
            dialog.setWindowTitle(
                outcome.cutShort
                    ? QStringLiteral("%1（只预览前 %2 页）").arg(shownTitle).arg(kMaxPreviewPages)
                    : shownTitle);
            return;
        }
        if (ok && target->outputFormat() == QPrinter::PdfFormat) {
            ok = correctPdfText(target->outputFileName(), faces, writer.lookAlikes(), &error);
            if (ok)
                outcome.pdfFile = target->outputFileName();
        }
        outcome.printed = ok;
        outcome.error = ok ? QString() : error;
    });
    dialog.exec();
    return outcome;
}

} // namespace zksheet::view
