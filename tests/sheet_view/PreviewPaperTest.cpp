// The preview is the paper: a page previewed and the same page printed to a
// PDF, both rendered at one resolution, differ only by the edges of their
// anti-aliasing, in normal and in overlay printing. (Drawn as a print job
// draws it, the preview once set Chinese text lower than Latin text and
// raised ²: half the inked pixels differed.)
#include "PdfChecks.h"
#include "PrintPreview.h"
#include "PrintToPdf.h"
#include "SheetFixtures.h"
#include "SheetPrinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int kDpi = 100;

// Hanzi, digits, Latin letters, ² and ㎡ side by side, one-line, wrapped
// and several-line cells, a merge, borders and overlay form text.
zksheet::Document mixedTable()
{
    zksheet::Document doc;
    zksheet::Style header;
    header.bold = true;
    header.h = zksheet::HAlign::Center;
    header.fillColor = 0xFFE0E0E0u;
    header.bottom = {uint8_t(zksheet::BorderStyle::Thin), 0xFF000000u};
    const uint32_t head = fixtures::addStyle(doc, header);
    zksheet::Style boxed;
    boxed.left = boxed.right = boxed.top =
        boxed.bottom = {uint8_t(zksheet::BorderStyle::Thin), 0xFF000000u};
    const uint32_t box = fixtures::addStyle(doc, boxed);
    zksheet::Style wrapped = boxed;
    wrapped.wrap = true;
    wrapped.v = zksheet::VAlign::Top;
    const uint32_t wrap = fixtures::addStyle(doc, wrapped);
    zksheet::Style big = boxed;
    big.fontSize = 16;
    big.fontFamily = QStringLiteral("宋体");
    const uint32_t large = fixtures::addStyle(doc, big);

    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("工程概况"), 4, 9);
    s.setColWidth(0, 150);
    s.setColWidth(1, 130);
    s.setColWidth(2, 110);
    s.setColWidth(3, 160);
    s.setRowHeight(5, 64);
    s.setRowHeight(6, 30);
    const char16_t* rows[][4] = {
        {u"项目", u"内容", u"单位", u"备注"},
        {u"建筑面积(m²)", u"18650.5", u"㎡", u"Area 18650.5 m²"},
        {u"结构形式", u"框架-剪力墙结构", u"C30", u"Frame-shear wall"},
        {u"计划开工日期", u"2024-03-18", u"天", u"Start 开工"},
        {u"总投资", u"12,345.67", u"万元", u"约 1.2E+04"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            fixtures::put(s, c, r, QString::fromUtf16(rows[r][c]), r == 0 ? head : box,
                          c == 0 && r > 0 ? 5 : 0);
    fixtures::put(s, 0, 5, QStringLiteral("准备情况"), box, 5);
    fixtures::put(s, 1, 5, QStringLiteral("施工图已会审\n临时设施已搭设\n主要材料已进场"), box);
    fixtures::put(s, 2, 5,
                  QStringLiteral("混凝土 C30 浇筑 120 m³，钢筋 HRB400 共 35.5 t，面积 2,400 ㎡"),
                  wrap);
    fixtures::put(s, 0, 6, QStringLiteral("宋体 标题 Title 12㎡"), large);
    s.merges.push_back(zksheet::Merge{0, 6, 3, 1});
    fixtures::put(s, 0, 7, QStringLiteral("签字：王建国 Wang Jianguo"), 0, 5);
    fixtures::put(s, 3, 8, QStringLiteral("第 1 页 x²+y² ≤ 10 ㎡"));
    s.invalidateCaches();
    return doc;
}

// Gray values smoothed over 3 × 3 pixels: what is left of a difference in
// anti-aliasing at the edges of a glyph is small; a glyph in another place
// is not.
std::vector<int> smoothedGrays(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = g.width(), h = g.height();
    std::vector<int> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0, n = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx, ++n)
                    sum += g.constScanLine(yy)[xx];
            out[size_t(y) * size_t(w) + size_t(x)] = sum / n;
        }
    }
    return out;
}

// Page 1 of Qt's preview of the job, as the preview window shows it (its
// recorded page replayed), rendered at `size`.
QImage previewPage(const zksheet::Document& doc, const zksheet::render::SheetPrintOptions& options,
                   const QString& pdfName, QSize size)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfName); // never written: nothing prints
    printer.setPageLayout(zksheet::render::pageLayoutFor(doc.sheets[0], options.choices));
    QImage page;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* widget = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        auto* view = widget ? widget->findChild<QGraphicsView*>() : nullptr;
        if (!view || !view->scene() || view->scene()->items().isEmpty()) {
            if (waited.elapsed() > 20000 && dialog)
                dialog->reject();
            return;
        }
        QGraphicsItem* first = nullptr;
        for (QGraphicsItem* item : view->scene()->items())
            if (!first || item->scenePos().y() < first->scenePos().y())
                first = item;
        const QSizeF paper =
            printer.pageLayout().fullRectPixels(printer.resolution()).size().toSizeF();
        const QRectF source = first->mapRectToScene(QRectF(QPointF(0, 0), paper));
        page = QImage(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
            // At the resolution, not stretched to whole pixels.
            const double k = double(kDpi) / printer.resolution();
            view->scene()->render(&p, QRectF(QPointF(0, 0), paper * k), source);
        }
        dialog->reject();
    });
    poll.start(20);
    zksheet::view::runPrintPreview(
        printer, QStringLiteral("preview"),
        [&](zksheet::render::PageWriter& writer, const std::optional<QPageLayout>&,
            zksheet::render::PdfFaces&,
            QString* error) { return writer.addSheet(doc, 0, options, error); },
        nullptr);
    return page;
}

} // namespace

TEST(PreviewIsThePaper, SamePixelsAsThePdf)
{
    const zksheet::Document doc = mixedTable();
    QTemporaryDir dir;
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        zksheet::render::SheetPrintOptions options;
        options.params = overlay ? zksheet::PrintParams{0, 1, 0, 0} : zksheet::PrintParams{};
        options.hideOverlayInput = overlay;
        options.overlayOutput = overlay;
        const QString pdf = dir.filePath(QStringLiteral("paper.pdf"));
        ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, overlay));
        const QImage paper = zktest::PdfPageImage(pdf, 1, kDpi);
        ASSERT_FALSE(paper.isNull());
        const QImage preview =
            previewPage(doc, options, dir.filePath(QStringLiteral("none.pdf")), paper.size());
        ASSERT_FALSE(preview.isNull());

        // Ink on either, and the pixels where the two disagree.
        const std::vector<int> a = smoothedGrays(preview), b = smoothedGrays(paper);
        int ink = 0, differ = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] < 160 || b[i] < 160)
                ++ink;
            if (std::abs(a[i] - b[i]) > 80)
                ++differ;
        }
        EXPECT_GT(ink, 2000);
        EXPECT_LT(differ, ink / 50) << differ << " of " << ink << " pixels with ink differ";
        if (HasFailure()) {
            const QString name = overlay ? QStringLiteral("overlay") : QStringLiteral("normal");
            preview.save(dir.filePath(name + QStringLiteral("-preview.png")));
            paper.save(dir.filePath(name + QStringLiteral("-paper.png")));
            dir.setAutoRemove(false);
            ADD_FAILURE() << "images kept in " << dir.path().toStdString();
        }
    }
}

// Qt's preview shows every page on one paper, the first's: a landscape table
// previewed after a portrait one is drawn on it whole, reduced to fit, its
// texts neither cut off nor drawn past the paper's edge.
TEST(PreviewIsThePaper, PagesOfOtherPaperFitTheFirstPaper)
{
    zksheet::Document doc;
    for (const bool landscape : {false, true}) {
        zksheet::Sheet& s = fixtures::addSheet(
            doc, landscape ? QStringLiteral("wide") : QStringLiteral("tall"), 4, 2);
        s.page.landscape = landscape;
        // Four columns as wide as the sheet's own paper holds.
        for (int c = 0; c < 4; ++c) {
            s.setColWidth(c, landscape ? 230 : 150);
            fixtures::put(s, c, 0, QStringLiteral("%1COL%2").arg(s.name.toUpper()).arg(c));
        }
        s.invalidateCaches();
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("one-paper.pdf"));
    {
        QPdfWriter device(pdf);
        device.setResolution(1200);
        zksheet::render::PageWriter writer(device);
        writer.keepFirstPaper();
        for (int sheet = 0; sheet < 2; ++sheet)
            ASSERT_TRUE(writer.addSheet(doc, sheet, {}));
        ASSERT_TRUE(writer.finish());
    }
    const QList<QSizeF> sizes = zktest::PdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_LT(sizes[0].width(), sizes[0].height());
    QStringList seen;
    for (const zktest::PdfWord& w : zktest::PdfWords(pdf)) {
        SCOPED_TRACE(w.text.toStdString());
        EXPECT_TRUE(QRectF(QPointF(0, 0), sizes[0]).contains(w.box));
        seen << QStringLiteral("%1:%2").arg(w.page).arg(w.text);
    }
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(seen.contains(QStringLiteral("1:TALLCOL%1").arg(c)))
            << seen.join(u' ').toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("2:WIDECOL%1").arg(c)))
            << seen.join(u' ').toStdString();
    }
}
