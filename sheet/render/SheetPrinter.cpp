/*
 * Prints sheets onto a paged device and finds names for PDF files. For each sheet a page layout is
 * settled first, then a page plan is made from its paint area; counting and printing take the same
 * route, so they agree on the pages. PageWriter keeps one painter open over the whole job:
 * addSheet starts a page, paints labels, cells and footer, and records the area covered, and
 * finish closes the painter. The file name functions share a counter per folder under a lock:
 * proposing a name only reads it, while claiming or counting one moves it on.
 */
#include "SheetPrinter.h"

#include "CellPainter.h"
#include "CellText.h"
#include "FontTable.h"
#include "PageLayout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QStandardPaths>

#include <algorithm>
#include <map>
#include <mutex>

namespace zksheet::render {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMinPrintableMm = 20.0;
constexpr double kClipSlack = 2.0; // document pixels: keeps edge borders whole

QPageSize pageSizeFor(Paper paper)
{
    switch (paper) {
    case Paper::A4:
        return QPageSize(QPageSize::A4);
    case Paper::A3:
        return QPageSize(QPageSize::A3);
    case Paper::A5:
        return QPageSize(QPageSize::A5);
    case Paper::B5:
        return QPageSize(QPageSize::B5);
    case Paper::B4:
        return QPageSize(QPageSize::B4);
    case Paper::JisB5:
        return QPageSize(QPageSize::JisB5);
    case Paper::JisB4:
        return QPageSize(QPageSize::JisB4);
    case Paper::Letter:
        return QPageSize(QPageSize::Letter);
    case Paper::Legal:
        return QPageSize(QPageSize::Legal);
    case Paper::Executive:
        return QPageSize(QPageSize::Executive);
    case Paper::Tabloid:
        return QPageSize(QPageSize::Tabloid);
    // These have no standard size to return, so they leave the switch and are built from their
    // millimetres below.
    case Paper::K16:
    case Paper::K8:
        break;
    }
    // ExactMatch keeps Qt from swapping in a standard size that is merely close.
    const auto [w, h] = paperSizeMm(paper);
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString::fromUtf8(paperName(paper)),
                     QPageSize::ExactMatch);
}

// Document pixels in the page layout's paint area.
QSizeF paintAreaDocPx(const QPageLayout& layout)
{
    // The plan is made in document pixels, so page breaks do not depend on the device's
    // resolution.
    const QRectF r = layout.paintRect(QPageLayout::Inch);
    return r.size() * kDocumentDpi;
}

QPageLayout layoutOf(const Sheet& sh, const SheetPrintOptions& o)
{
    // A layout given in the options wins over the paper and margins of both the sheet and the
    // choices.
    return o.pageLayout.value_or(pageLayoutFor(sh, o.choices));
}

PagePlan planOf(const Document& doc, const Sheet& sh, const QPageLayout& layout,
                const SheetPrintOptions& o)
{
    return planPagesWith(doc, sh, paintAreaDocPx(layout), pageFormatFor(sh, o.params, o.choices));
}

// The 1-based pages [first, last] of `total` that the options print.
std::pair<int, int> pageRange(int total, const SheetPrintOptions& o)
{
    // Needs total >= 1, so callers deal with an empty plan first. With 5 pages, 3 to 9 becomes {3,
    // 5}, and 4 to 2 becomes {4, 4}, so at least one page is left.
    const int first = o.fromPage > 0 ? std::clamp(o.fromPage, 1, total) : 1;
    const int last = o.toPage > 0 ? std::clamp(o.toPage, first, total) : total;
    return {first, last};
}

} // namespace

int plannedPageCount(const Document& doc, int sheet, const SheetPrintOptions& o)
{
    if (sheet < 0 || sheet >= int(doc.sheets.size()))
        return 0;
    const Sheet& sh = doc.sheets[size_t(sheet)];
    const int total = planOf(doc, sh, layoutOf(sh, o), o).pageCount();
    // Matches the blank page that addSheet gives for an empty plan, whatever range was asked for.
    if (total == 0)
        return 1;
    const auto [first, last] = pageRange(total, o);
    return last - first + 1;
}

QPageLayout pageLayoutFor(const Sheet& sheet, const PrintChoices& choices)
{
    return pageLayoutFor(effectivePageSetup(sheet.page, choices), choices.customPaperMm);
}

QPageLayout pageLayoutFor(const PageSetup& s, std::optional<std::pair<double, double>> custom)
{
    QPageSize size = pageSizeFor(s.paper);
    if (custom) {
        const double w = std::clamp(custom->first, kMinCustomPaperMm, kMaxCustomPaperMm);
        const double h = std::clamp(custom->second, kMinCustomPaperMm, kMaxCustomPaperMm);
        size = QPageSize(QSizeF(w, h), QPageSize::Millimeter,
                         QStringLiteral("%1 × %2 mm").arg(w).arg(h), QPageSize::ExactMatch);
    }
    // Only this copy is turned, for fitting the margins; QPageLayout gets the portrait size and
    // the orientation separately.
    QSizeF mm = size.size(QPageSize::Millimeter);
    if (s.landscape)
        mm.transpose();
    // Margins that leave no room for the sheet are cut down, not obeyed.
    auto fit = [](double a, double b, double extent) {
        // On a 210 mm side the room is 190 mm. Margins of 150 and 100 are scaled by 190 / 250 =
        // 0.76 to 114 and 76, which keeps their ratio and leaves 20 mm to print on.
        const double room = extent - kMinPrintableMm;
        if (a + b <= room)
            return std::pair{a, b};
        // A side no longer than the minimum gets no margins at all.
        const double k = room > 0 ? room / (a + b) : 0;
        return std::pair{a * k, b * k};
    };
    const auto [l, r] = fit(s.marginLeft, s.marginRight, mm.width());
    const auto [t, b] = fit(s.marginTop, s.marginBottom, mm.height());
    return QPageLayout(size, s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(l, t, r, b), QPageLayout::Millimeter);
}

namespace {

// Maps a page laid out for `page` onto `paper` (painter coordinates from
// each one's paint area), centred and reduced to fit, never enlarged.
QTransform fitOnto(const QPageLayout& page, const QPageLayout& paper, int dpi)
{
    const QRectF pageFull = page.fullRectPixels(dpi), pagePaint = page.paintRectPixels(dpi);
    const QRectF paperFull = paper.fullRectPixels(dpi), paperPaint = paper.paintRectPixels(dpi);
    if (pageFull.isEmpty() || paperFull.isEmpty())
        return QTransform();
    // A landscape A4 page on portrait A4 gives f = 210 / 297, about 0.71; it fills the width, and
    // the offset centres it in the height. The 1.0 keeps small pages at their own size.
    const double f = std::min(
        {1.0, paperFull.width() / pageFull.width(), paperFull.height() / pageFull.height()});
    const QPointF offset((paperFull.width() - pageFull.width() * f) / 2,
                         (paperFull.height() - pageFull.height() * f) / 2);
    // Qt applies the leftmost factor first: from the page's paint area to its full sheet, then
    // scaled, then centred on the paper and measured from the paper's paint area.
    return QTransform::fromTranslate(pagePaint.left(), pagePaint.top()) *
           QTransform::fromScale(f, f) *
           QTransform::fromTranslate(offset.x() - paperPaint.left(), offset.y() - paperPaint.top());
}

} // namespace

QPageLayout layoutAfterDialog(const QPageLayout& offered, const QPageLayout& returned)
{
    // Only a custom paper replaced by a standard one is restored; a custom paper in the answer is
    // taken as chosen. Margins in the returned layout are dropped along with its paper.
    if (offered.pageSize().id() != QPageSize::Custom ||
        returned.pageSize().id() == QPageSize::Custom)
        return returned;
    QPageLayout kept = offered;
    kept.setOrientation(returned.orientation());
    return kept;
}

PageWriter::PageWriter(QPagedPaintDevice& device) : device_(device) {}

PageWriter::~PageWriter()
{
    // Covers a job abandoned without finish(). The device is held by reference, so it must outlive
    // the writer.
    if (painter_.isActive())
        painter_.end();
}

bool PageWriter::atLimit()
{
    // Set only when a page beyond the limit is asked for: with a limit of 3, a job of exactly 3
    // pages does not report it reached. Once set, it stays set.
    if (limit_ > 0 && pages_ >= limit_)
        limited_ = true;
    return limited_;
}

bool PageWriter::startPage(const QPageLayout& layout, QString* error)
{
    if (!painter_.isActive()) {
        // The layout must be in place before begin(), since that already opens the first page;
        // later pages need newPage().
        device_.setPageLayout(layout);
        if (!painter_.begin(&device_)) {
            failed_ = true;
            if (error)
                *error = QStringLiteral("the printer or file could not be opened");
            return false;
        }
    } else {
        // A new layout takes effect with the next page, so it is set before newPage().
        if (!(device_.pageLayout() == layout) && !firstPaperOnly_)
            device_.setPageLayout(layout);
        if (!device_.newPage()) {
            failed_ = true;
            if (error)
                *error = QStringLiteral("the printer refused a new page");
            return false;
        }
    }
    if (pages_ == 0)
        firstPaper_ = layout;
    const QPageLayout& paper = device_.pageLayout();
    // The size is read back from the device, in points (72 to the inch), because it may differ
    // from the layout asked for. The printed part stays empty until addSheet paints something.
    areas_.push_back({paper.fullRect(QPageLayout::Point).size() * (kDocumentDpi / 72.0), {}});
    // Compared with the paper asked for: a device may adjust what it was given.
    pageFit_ = firstPaperOnly_ && !(layout == firstPaper_)
                   ? fitOnto(layout, device_.pageLayout(), device_.logicalDpiX())
                   : QTransform();
    // Counted only once the page is really open, so a refused page does not show in
    // pagesPrinted().
    ++pages_;
    return true;
}

bool PageWriter::addSheet(const Document& doc, int sheetIndex, const SheetPrintOptions& o,
                          QString* error)
{
    // After a page failure the job takes no more sheets.
    if (failed_ || sheetIndex < 0 || sheetIndex >= int(doc.sheets.size())) {
        if (error)
            *error = QStringLiteral("no such sheet");
        return false;
    }
    const Sheet& sh = doc.sheets[size_t(sheetIndex)];
    const QPageLayout layout = layoutOf(sh, o);
    const PagePlan plan = planOf(doc, sh, layout, o);

    PaintOptions paint;
    // Grid lines need both the print parameter and the sheet's own setting; borders need only the
    // parameter.
    paint.grid = o.params.gridAndBorders() && sh.showGrid;
    paint.borders = o.params.gridAndBorders();
    paint.colours = o.params.fillsAndColours();
    paint.honourPrintHide = true;
    paint.hideOverlayInput = o.hideOverlayInput;
    paint.cosmeticGrid = false;
    paint.gridWidth = 0.5;
    paint.gridColor = QColor(0xb0, 0xb0, 0xb0);
    paint.lookAlikes = &lookAlikes_;
    LabelColours labels;
    // Printing without colours covers the row and column labels as well.
    if (!paint.colours) {
        labels.background = Qt::white;
        labels.text = Qt::black;
        labels.line = Qt::black;
    }

    const int total = plan.pageCount();
    // Reaching the page limit counts as success, here as in the loop below.
    if (total == 0)
        return atLimit() || startPage(layout, error);
    const auto [first, last] = pageRange(total, o);
    // Device pixels per document pixel.
    const double k = device_.logicalDpiX() / kDocumentDpi;
    // Overlay output moves as a whole to meet the pre-printed form.
    QTransform base;
    if (o.overlayOutput) {
        const auto mm = [&](double v) {
            // A shift of 5 mm at 600 dpi is 5 / 25.4 * 600, about 118 device pixels, if the limit
            // allows that much.
            return std::clamp(v, -kMaxOverlayOffsetMm, kMaxOverlayOffsetMm) / kMmPerInch *
                   device_.logicalDpiX();
        };
        base.translate(mm(o.choices.overlayOffsetXMm), mm(o.choices.overlayOffsetYMm));
    }
    // Device pixels from the paint area's corner to document pixels from the paper's.
    const auto notePrinted = [&](const QRectF& device) {
        const double f = kDocumentDpi / device_.logicalDpiX();
        const QPointF corner =
            device_.pageLayout().paintRect(QPageLayout::Point).topLeft() * (kDocumentDpi / 72.0);
        // Takes the newest entry, so it may be called only after startPage. Uniting the rectangles
        // lets table and footer be noted one after the other.
        QRectF& printed = areas_.back().printed;
        printed |= QRectF(device.topLeft() * f + corner, device.size() * f);
    };
    for (int n = first; n <= last; ++n) {
        if (atLimit())
            return true;
        if (!startPage(layout, error))
            return false;
        QPainter& p = painter_;
        // Page numbers count from 1, the plan's pages from 0.
        const PrintedPage pg = plan.page(n - 1);
        const CellRange& cr = pg.cells;
        p.save();
        // setTransform replaces what was there, so nothing carries over from the page before. The
        // overlay shift comes before the fit and is therefore reduced together with the page.
        p.setTransform(base * pageFit_);
        p.scale(k * plan.scale, k * plan.scale);
        p.translate(pg.origin);
        // The title rows first, then the page's own rows below them.
        std::vector<CellRange> blocks;
        if (pg.titleRows > 0)
            blocks.push_back(CellRange{cr.c0, 0, cr.c1, pg.titleRows - 1});
        blocks.push_back(cr);
        // Cells are painted in sheet coordinates; x0 and bw are the left edge and width of this
        // page's columns there.
        const double x0 = sh.colX(cr.c0), bw = sh.colX(cr.c1 + 1) - x0;
        if (plan.labelHeight > 0) {
            p.save();
            // Moves the first column to the right of the row labels: with x0 = 300 and labels 40
            // wide, the shift is -260 and sheet x 300 lands on 40.
            p.translate(plan.labelWidth - x0, 0);
            paintColumnLabels(p, sh, cr.c0, cr.c1, 0, plan.labelHeight, labels, -1, -2, false);
            p.restore();
        }
        // The running top edge of the next block. With column labels 20 high and title rows 30
        // high, the page's own rows start at 50.
        double top = plan.labelHeight;
        for (const CellRange& b : blocks) {
            const double y0 = sh.rowY(b.r0), bh = sh.rowY(b.r1 + 1) - y0;
            if (plan.labelWidth > 0) {
                p.save();
                p.translate(0, top - y0);
                paintRowLabels(p, sh, b.r0, b.r1, 0, plan.labelWidth, labels, -1, -2, false);
                p.restore();
            }
            p.save();
            p.translate(plan.labelWidth - x0, top - y0);
            // Set after the translation, so the clip is in sheet coordinates. It keeps cells from
            // painting over the labels and neighbouring blocks beyond the slack.
            p.setClipRect(
                QRectF(x0 - kClipSlack, y0 - kClipSlack, bw + 2 * kClipSlack, bh + 2 * kClipSlack));
            paintCells(p, doc, sh, b, paint);
            p.restore();
            top += bh;
        }
        p.restore();

        if (plan.footerHeight > 0) {
            p.save();
            p.setTransform(base * pageFit_);
            // The plan's scale is left out, so the footer keeps its size on a reduced sheet and
            // sits at the bottom of the plan's area.
            p.scale(k, k);
            p.setPen(Qt::black);
            const QRectF foot(0, plan.area.height() - plan.footerHeight, plan.area.width(),
                              plan.footerHeight);
            // Both numbers refer to the whole sheet, not to the printed range.
            drawCentredLine(p, foot, pageFooterText(n, total), labelFont());
            p.restore();
            notePrinted((QTransform::fromScale(k, k) * base * pageFit_).mapRect(foot));
        }
        // Repeats the painter's steps in the same order: origin, scale, overlay shift, fit. By now
        // top is the full height of labels and blocks.
        notePrinted((QTransform::fromTranslate(pg.origin.x(), pg.origin.y()) *
                     QTransform::fromScale(k * plan.scale, k * plan.scale) * base * pageFit_)
                        .mapRect(QRectF(0, 0, plan.labelWidth + bw, top)));
    }
    return true;
}

bool PageWriter::finish(QString* error)
{
    // A job in which no page was started has no active painter and ends without failure.
    if (painter_.isActive() && !painter_.end())
        failed_ = true;
    // A reason the caller already holds from addSheet is more exact and is kept.
    if (failed_ && error && error->isEmpty())
        *error = QStringLiteral("the print job failed");
    return !failed_;
}

PdfFaces pdfFacesFor(const Document& doc)
{
    constexpr size_t kMaxFamilies = 32; // each costs a font look-up
    // Kept in order of first use without duplicates, so when the limit is reached it is the later
    // styles' families that drop out.
    std::vector<QString> families;
    for (const Style& st : doc.styles) {
        if (st.fontFamily.isEmpty())
            continue;
        // The family itself, and the faces that stand in for it.
        for (const QString& family : QStringList(st.fontFamily) + substituteFaces(st.fontFamily))
            if (families.size() < kMaxFamilies &&
                std::find(families.begin(), families.end(), family) == families.end())
                families.push_back(family);
    }
    return defaultPdfFaces(families);
}

QString defaultPdfFolder()
{
    // The environment variable wins over Qt's own lookup, and the home folder serves when both are
    // empty.
    QString docs = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (docs.isEmpty())
        docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::home().filePath(QStringLiteral("Documents"));
    return QDir(docs).filePath(QStringLiteral("zkviewer-prints"));
}

namespace {

// Per folder, the highest counter of a file made or printed there in this
// run: the next name takes the one after it, so the files of a run count
// 1, 2, 3 whatever was offered and not taken meanwhile.
std::mutex gCounterLock;
std::map<QString, int> gCounters;

QString folderKey(const QString& folder)
{
    // Relative and absolute spellings of a folder must share one counter.
    return QDir(folder).absolutePath();
}

// The counter of a name made here, "<date>-<time>-<counter>[-<name>].pdf".
int counterOf(const QString& path)
{
    // "date-time-007-Name.pdf" gives "007" and so 7. Without a name the third part is "007.pdf",
    // hence the cut at the dot. A part that is not a number gives 0.
    return QFileInfo(path)
        .fileName()
        .section(QLatin1Char('-'), 2, 2)
        .section(QLatin1Char('.'), 0, 0)
        .toInt();
}

} // namespace

QString proposeUniquePdfPath(const QString& folder, const QString& name, QString* error)
{
    QString stem;
    for (const QChar ch : name.left(PrintFileNameChars)) {
        // Control characters and those with a meaning in paths become underscores, so "a/b" gives
        // "a_b" and cannot point into another folder.
        const bool bad = ch.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(ch);
        stem += bad ? QLatin1Char('_') : ch;
    }
    stem = stem.trimmed();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int n = 0;
    {
        // Only a copy of the counter is advanced below, so a name offered and not taken uses up no
        // number.
        const std::lock_guard<std::mutex> lock(gCounterLock);
        n = gCounters[folderKey(folder)];
    }
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // With a counter of 4 the first try is 005; the padding is a minimum, so 1000 is written
        // in full. Numbers whose file already exists are passed over.
        QString file = QStringLiteral("%1-%2").arg(stamp).arg(++n, 3, 10, QLatin1Char('0'));
        if (!stem.isEmpty())
            file += QLatin1Char('-') + stem;
        file += QStringLiteral(".pdf");
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            return path;
    }
    if (error)
        *error = QStringLiteral("no free file name in %1").arg(folder);
    return {};
}

void countPdfPath(const QString& path)
{
    const std::lock_guard<std::mutex> lock(gCounterLock);
    int& used = gCounters[folderKey(QFileInfo(path).absolutePath())];
    // The counter never goes down: counting file 3 after file 5 leaves it at 5.
    used = std::max(used, counterOf(path));
}

bool claimPdfPath(const QString& path, QString* error)
{
    // The folder is made with its first file, not when a name is offered.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    QFile f(path);
    // NewOnly: another process printing at the same moment cannot take it too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Only after the file exists, so a failed claim leaves the counter alone.
    countPdfPath(path);
    return true;
}

QString reserveUniquePdfPath(const QString& folder, const QString& name, QString* error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = proposeUniquePdfPath(folder, name, error);
        if (path.isEmpty())
            return {};
        if (claimPdfPath(path, error))
            return path;
        // Taken by another process since it was proposed: the next one.
        if (!QFileInfo::exists(path))
            return {};
        // Moves the counter past the taken name, so the next proposal starts after it.
        countPdfPath(path);
    }
    if (error)
        *error = QStringLiteral("no free file name in %1").arg(folder);
    return {};
}

} // namespace zksheet::render
