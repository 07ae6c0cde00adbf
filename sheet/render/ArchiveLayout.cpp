/*
 * Lays out an archive volume's cover, file list and closing note, and places a number on each page
 * of its files, all as positioned text and lines without drawing anything. layoutArchiveVolume()
 * runs the whole: files become list rows, rows become as many pages as they need, and the number
 * of list pages then fixes where the page labels start. Measures are written in millimetres and
 * turned into document pixels by mm(), while font sizes stay in points. Text is measured with the
 * font that fontOf() yields for its size, so positions hold only if it is drawn with the same
 * font.
 */
#include "ArchiveLayout.h"

#include "CellPainter.h"
#include "TextFont.h"

#include <QHash>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <iterator>

namespace zksheet::render {

namespace {

// An inch is 25.4 mm, so at 96 pixels to the inch a millimetre is about 3.78 pixels and the 210 mm
// paper width about 794.
constexpr double kPxPerMm = kDocumentDpi / 25.4;

double mm(double v)
{
    return v * kPxPerMm;
}

// Set as the forms are: a heading, and the body in 五号 (10.5 pt).
constexpr double kHeadingPt = 18;
constexpr double kBodyPt = 10.5;
constexpr double kCoverPt = 14;
constexpr double kPageNumberPt = 12; // about the size of a numbering stamp's digits

// The margins of the list and note pages; the wider left one is the binding.
constexpr double kLeftMm = 25, kRightMm = 15, kTopMm = 20, kBottomMm = 20;

// Goes through a Style and fontForStyle(), so this text gets its font by way of a cell style, with
// every other property left at its default.
TextFont fontOf(double pointSize, bool bold = false)
{
    Style style;
    style.fontSize = pointSize;
    style.bold = bold;
    return fontForStyle(style);
}

// The text broken into lines no wider than `width`, at word boundaries or,
// inside a word wider than that, anywhere. Nothing is cut.
QStringList wrapLines(const QString& text, const TextFont& font, double width)
{
    QStringList lines;
    // Line breaks in the text are kept: each paragraph is laid out by itself, and an empty one
    // still gives one empty line.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int made = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The layout works in the units of font.font, which are font.scale times document
            // pixels, so the width is scaled to match. The lower limit of 1 keeps the width
            // positive when a column leaves no room. The width must be set before the line's text
            // range is read, as it decides where the line ends.
            line.setLineWidth(std::max(1.0, width * font.scale));
            // Trimming drops the space at which a line was broken, which would otherwise shift
            // centred text.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            ++made;
        }
        layout.endLayout();
        // Callers count on at least one line for each paragraph; the cover, for instance, draws a
        // writing line for every line returned.
        if (made == 0)
            lines << QString();
    }
    return lines;
}

// A line centred on x.
LayoutText centred(const QString& text, double x, double baseline, double pointSize, bool bold)
{
    // The origin is the left end of the baseline, so half the width is taken off: text 40 wide
    // centred on 100 starts at 80.
    const double width = TextMetrics(fontOf(pointSize, bold)).advance(text);
    return {QPointF(x - width / 2, baseline), text, pointSize, bold};
}

void addRule(LayoutPage& page, QPointF from, QPointF to, double width = 1)
{
    page.rules.push_back({QLineF(from, to), width});
}

// Describes one column of the list table. `centred` applies to the text in the rows; headings are
// centred in every column. The order of the table below must match the order of `cells` in
// archiveListPages(), which are paired by index.
struct ListColumn
{
    const char16_t* heading;
    double widthMm;
    bool centred;
};
// Together the width between the margins, 170 mm.
constexpr ListColumn kListColumns[] = {
    {u"序号", 12, true},      {u"文件编号", 24, false}, {u"责任者", 22, false},
    {u"文件题名", 60, false}, {u"日期", 18, false},     {u"页次", 16, true},
    {u"备注", 18, false},
};
constexpr double kCellPadMm = 1.5;
constexpr double kHeadRowMm = 10;
constexpr double kMinRowMm = 9;

} // namespace

const std::array<QString, kArchiveFieldCount>& archiveFieldNames()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // program. The order matters: it is the order on the cover and the index into
    // ArchiveCover::fields.
    static const std::array<QString, kArchiveFieldCount> names = {
        QStringLiteral("案卷题名"), QStringLiteral("编制单位"), QStringLiteral("起止日期"),
        QStringLiteral("保管期限"), QStringLiteral("密级"),     QStringLiteral("档号"),
    };
    return names;
}

int archiveFieldIndex(const QString& name)
{
    // The match is exact, so a name with a space or the colon added is not found.
    const auto& names = archiveFieldNames();
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : int(at - names.begin());
}

QString archiveOverLimitNote()
{
    return QStringLiteral("已略去：超出页数上限");
}

QSizeF archivePaper()
{
    return {mm(210), mm(297)};
}

std::vector<ArchiveListRow> archiveListRows(const std::vector<ArchiveFile>& files)
{
    // Names are counted in a pass of their own, because the first of two files with the same name
    // must already know that it needs its folders.
    QHash<QString, int> uses;
    for (const ArchiveFile& file : files)
        ++uses[file.name];
    // Files left out have first page 0, so the last file need not be the last with pages. If none
    // has pages, this stays -1 and no row shows a range.
    int lastWithPages = -1;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].firstPage > 0)
            lastWithPages = int(i);
    std::vector<ArchiveListRow> rows;
    rows.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const ArchiveFile& file = files[i];
        ArchiveListRow row;
        row.number = QString::number(i + 1);
        row.title = file.name;
        // Two tables named "A" in folders 2023 and 2024 become "2023 / A" and "2024 / A". One
        // without folders keeps its bare name.
        if (uses.value(file.name) > 1 && !file.folders.isEmpty())
            row.title = (file.folders + QStringList{file.name}).join(QStringLiteral(" / "));
        // For files on pages 1–5, left out, and 6–9, the column reads "1", nothing, "6–9". The
        // other rows need no end, since the next first page implies it. A last file of one page
        // reads "9–9".
        if (file.firstPage > 0) {
            row.pages = QString::number(file.firstPage);
            if (int(i) == lastWithPages)
                row.pages += QChar(u'–') + QString::number(file.lastPage);
        }
        row.note = file.note;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes the fields from top to bottom, each with its label on the left and its value wrapped
// beside it. `baseline` runs through all fields, so a long value pushes the later ones down.
LayoutPage archiveCoverPage(const ArchiveCover& cover)
{
    LayoutPage page;
    page.paper = archivePaper();
    const double left = mm(35), right = page.paper.width() - mm(30);
    const TextFont font = fontOf(kCoverPt);
    const TextMetrics metrics(font);
    const double line = std::max(metrics.lineSpacing(), mm(9));
    double baseline = mm(95);
    const auto& names = archiveFieldNames();
    for (int i = 0; i < kArchiveFieldCount; ++i) {
        const QString label = names[size_t(i)] + QStringLiteral("：");
        page.texts.push_back({QPointF(left, baseline), label, kCoverPt, false});
        // Every value starts at the same x, measured from the first label. The shorter labels, of
        // two characters, thus leave a gap instead of starting their values further left.
        const double valueLeft =
            left + TextMetrics(fontOf(kCoverPt)).advance(names[0] + QStringLiteral("：")) + mm(2);
        const QStringList lines = wrapLines(cover.fields[size_t(i)], font, right - valueLeft);
        for (qsizetype k = 0; k < lines.size(); ++k) {
            // The first line shares the label's baseline; only the lines after it move down. A
            // value of three lines moves the baseline by two line heights here, and the step to
            // the next field follows after the loop.
            if (k > 0)
                baseline += line;
            page.texts.push_back({QPointF(valueLeft, baseline), lines[k], kCoverPt, false});
            // The line to write on, under the value or empty.
            addRule(page, QPointF(valueLeft, baseline + mm(2)), QPointF(right, baseline + mm(2)));
        }
        baseline += line + mm(8);
    }
    return page;
}

// Fills pages from top to bottom, with `y` as the running position. Horizontal lines are drawn as
// rows are placed, but the vertical ones only when a page is closed, because their length is not
// known before. No rows at all still give one page with its heading.
std::vector<LayoutPage> archiveListPages(const std::vector<ArchiveListRow>& rows)
{
    const QSizeF paper = archivePaper();
    const double left = mm(kLeftMm), right = paper.width() - mm(kRightMm);
    const double tableTop = mm(kTopMm) + mm(14), bottom = paper.height() - mm(kBottomMm);
    const TextFont body = fontOf(kBodyPt);
    const TextMetrics metrics(body);
    const double line = metrics.lineSpacing();
    const double pad = mm(kCellPadMm);
    std::vector<double> edges{left}; // the columns' left edges, then the right edge
    for (const ListColumn& c : kListColumns)
        edges.push_back(edges.back() + mm(c.widthMm));
    // The last edge is set to the margin itself, so that rounding in the added widths cannot leave
    // the vertical line beside the end of the horizontal ones.
    edges.back() = right;
    const int columns = int(std::size(kListColumns));

    std::vector<LayoutPage> pages;
    double y = 0; // the top of the next row on the current page
    // Draws the column lines from the table's top down to `y`, so it must run while `y` still
    // belongs to the page being closed.
    const auto closePage = [&] {
        LayoutPage& page = pages.back();
        for (const double x : edges)
            addRule(page, QPointF(x, tableTop), QPointF(x, y));
    };
    const auto newPage = [&] {
        // The old page is closed before the new one is added and `y` is reset; otherwise its
        // column lines would land on the wrong page or have the wrong length.
        if (!pages.empty())
            closePage();
        pages.emplace_back();
        LayoutPage& page = pages.back();
        page.paper = paper;
        page.texts.push_back(centred(QStringLiteral("卷内目录"), (left + right) / 2,
                                     mm(kTopMm) + mm(8), kHeadingPt, true));
        // Centres the text between its ascent and descent. In a row 38 high, with ascent 11 and
        // descent 3, the baseline lies 23 below the top, which leaves 12 free above and below.
        const double headBaseline =
            tableTop + (mm(kHeadRowMm) + metrics.ascent() - metrics.descent()) / 2;
        for (int c = 0; c < columns; ++c)
            page.texts.push_back(centred(QString::fromUtf16(kListColumns[c].heading),
                                         (edges[size_t(c)] + edges[size_t(c) + 1]) / 2,
                                         headBaseline, kBodyPt, false));
        addRule(page, QPointF(left, tableTop), QPointF(right, tableTop));
        y = tableTop + mm(kHeadRowMm);
        addRule(page, QPointF(left, y), QPointF(right, y));
    };
    newPage();
    for (const ArchiveListRow& row : rows) {
        // One entry per column of kListColumns, in the same order. The three empty ones have no
        // value in ArchiveListRow and stay blank on the page.
        const QString cells[] = {row.number, {}, {}, row.title, {}, row.pages, row.note};
        std::vector<QStringList> lines(static_cast<size_t>(columns));
        // Starts at 1 so that a row with every cell empty still takes up a row's height.
        int tallest = 1;
        for (int c = 0; c < columns; ++c) {
            if (cells[c].isEmpty())
                continue;
            const double width = edges[size_t(c) + 1] - edges[size_t(c)] - 2 * pad;
            lines[size_t(c)] = wrapLines(cells[c], body, width);
            tallest = std::max(tallest, int(lines[size_t(c)].size()));
        }
        const auto heightOf = [&](int count) {
            return std::max(mm(kMinRowMm), count * line + 2 * pad);
        };
        // A row that fits on a page of its own moves there whole; a taller
        // one is split between pages, line by line.
        const double firstRow = tableTop + mm(kHeadRowMm);
        // The half pixel absorbs rounding when asking whether the page already has a row on it. A
        // row too tall even for a fresh page is not moved: it starts here and uses the space that
        // is left.
        if (y + heightOf(tallest) > bottom && y > firstRow + 0.5 &&
            firstRow + heightOf(tallest) <= bottom)
            newPage();
        int from = 0;
        while (from < tallest) {
            // Whole lines that fit after the padding: with 100 pixels left, padding of 5.7 on both
            // sides and lines of 18, that is 4. A row of 10 lines then puts 4 here and 6 on the
            // next page.
            int room = int((bottom - y - 2 * pad) / line);
            if (room < 1 && y > firstRow + 0.5) {
                newPage();
                continue;
            }
            // On a fresh page at least one line is placed even if it does not fit, so every pass
            // makes progress and the loop ends.
            room = std::max(1, room);
            const int count = std::min(room, tallest - from);
            const double height = heightOf(count);
            // Fetched again for each piece, because newPage() may move the pages in memory and
            // makes another one current.
            LayoutPage& page = pages.back();
            for (int c = 0; c < columns; ++c) {
                const QStringList& cell = lines[size_t(c)];
                const double x0 = edges[size_t(c)] + pad, width = edges[size_t(c) + 1] - x0 - pad;
                // Cells with fewer lines than the tallest just run out, so their text shows only
                // on the first piece or pieces of a split row.
                for (int k = from; k < from + count && k < int(cell.size()); ++k) {
                    const QString& text = cell[k];
                    const double baseline = y + pad + (k - from) * line + metrics.ascent();
                    double x = x0;
                    if (kListColumns[c].centred)
                        x += (width - metrics.advance(text)) / 2;
                    page.texts.push_back({QPointF(x, baseline), text, kBodyPt, false});
                }
            }
            y += height;
            addRule(page, QPointF(left, y), QPointF(right, y));
            from += count;
            // Asked only while lines remain, so a row that ends exactly at the bottom leaves no
            // empty page behind it.
            if (from < tallest)
                newPage();
        }
    }
    // newPage() closes only the page before it, so the last one is closed here.
    closePage();
    return pages;
}

// Places everything at fixed distances, with a running `baseline` for the text. The upper part
// hangs from the frame's top, while the signature lines are set from its bottom.
LayoutPage archiveNotePage(long long numberedPages)
{
    LayoutPage page;
    page.paper = archivePaper();
    const double left = mm(kLeftMm), right = page.paper.width() - mm(kRightMm);
    const double top = mm(kTopMm) + mm(14), bottom = page.paper.height() - mm(kBottomMm);
    const double inner = left + mm(8);
    page.texts.push_back(centred(QStringLiteral("卷内备考表"), (left + right) / 2,
                                 mm(kTopMm) + mm(8), kHeadingPt, true));
    const double step = mm(10);
    double baseline = top + mm(14);
    // Captures `baseline` by reference, so moving that variable moves whatever is written next.
    // The size comes to 12 pt.
    const auto say = [&](const QString& text, double x) {
        page.texts.push_back({QPointF(x, baseline), text, kBodyPt + 1.5, false});
    };
    say(QStringLiteral("本卷共有文件材料 %1 页").arg(numberedPages), inner);
    baseline += step;
    // The same number again: every numbered page is counted as text, and the counts of drawings
    // and photographs are left to fill in by hand.
    say(QStringLiteral("其中：文字材料 %1 页，图样材料 ___ 张，照片 ___ 张").arg(numberedPages),
        inner + mm(8));
    baseline += step * 1.5;
    say(QStringLiteral("说明："), inner);
    // Ruled lines to write the explanation on.
    const double notesEnd = bottom - mm(75);
    // In millimetres from the top of the paper, the lines run from 83 in steps of 10 while not
    // past 202, which makes twelve, the last at 193.
    for (double y = baseline + step; y <= notesEnd; y += step)
        addRule(page, QPointF(inner, y), QPointF(right - mm(8), y), 0.5);
    baseline = notesEnd + mm(20);
    // The right column starts 8 mm past the middle, and the left column's lines end at the middle,
    // so the two stay apart.
    const double half = (left + right) / 2 + mm(8);
    // Writes a label and draws a line from just behind it to `end`, slightly below the baseline.
    // Lines in one column end together however long their labels are.
    const auto blank = [&](const QString& label, double x, double end) {
        say(label, x);
        const double from = x + TextMetrics(fontOf(kBodyPt + 1.5)).advance(label) + mm(1);
        addRule(page, QPointF(from, baseline + mm(1.5)), QPointF(end, baseline + mm(1.5)), 0.5);
    };
    blank(QStringLiteral("立卷人："), inner, half - mm(8));
    blank(QStringLiteral("日期："), half, right - mm(8));
    baseline += step * 1.5;
    blank(QStringLiteral("审核人："), inner, half - mm(8));
    blank(QStringLiteral("日期："), half, right - mm(8));
    baseline += step * 1.5;
    blank(QStringLiteral("保存单位："), inner, right - mm(8));
    // The form's frame.
    addRule(page, QPointF(left, top), QPointF(right, top));
    addRule(page, QPointF(left, bottom), QPointF(right, bottom));
    addRule(page, QPointF(left, top), QPointF(left, bottom));
    addRule(page, QPointF(right, top), QPointF(right, bottom));
    return page;
}

// Tries the usual place first and moves the number only if it would touch the table. An empty
// `printed` intersects nothing, so the number then stays in the usual place.
LayoutText pageNumberMark(QSizeF paper, const QRectF& printed, int number, bool duplex)
{
    const QString text = QString::number(number);
    const TextMetrics metrics(fontOf(kPageNumberPt));
    const double width = metrics.advance(text), height = metrics.ascent() + metrics.descent();
    // In duplex printing, page 4 gets its number at the left and page 5 at the right. Without
    // duplex both are at the right.
    const bool left = duplex && number % 2 == 0;
    // Gives the text's box with the same margin to the side and to the bottom edge of the paper.
    const auto place = [&](double margin) {
        const double x = left ? margin : paper.width() - margin - width;
        return QRectF(x, paper.height() - margin - height, width, height);
    };
    QRectF box = place(mm(10));
    if (box.intersects(printed)) {
        // Into the corner margin: beside the table where the side margin
        // holds it, else below it, else the paper's very corner.
        const double side = left ? printed.left() : paper.width() - printed.right();
        const double below = paper.height() - printed.bottom();
        const double gap = mm(1);
        // The number needs 1 mm free on both sides and is then centred in the margin at its usual
        // height. With a right margin of 40 pixels and a number 20 wide, it starts 10 past the
        // table.
        if (side >= width + 2 * gap)
            box.moveLeft(left ? (side - width) / 2 : printed.right() + (side - width) / 2);
        else if (below >= height + 2 * gap)
            box.moveTop(printed.bottom() + (below - height) / 2);
        else
            box = place(mm(2));
    }
    // The box is measured from its top, but text is placed by its baseline, which lies one ascent
    // lower.
    return {QPointF(box.left(), box.top() + metrics.ascent()), text, kPageNumberPt, false};
}

// Each entry starts at a page index counted from 0 and holds until the next one. With 2 list pages
// and 30 file pages, the entries start at 0, 1, 3 and 33. An empty part is skipped, as it would
// start at the same index as the part after it.
std::vector<PageLabelRange> archivePageLabels(int listPages, int numberedPages)
{
    std::vector<PageLabelRange> labels;
    labels.push_back({0, QStringLiteral("封面"), false});
    if (listPages > 0)
        labels.push_back({1, QStringLiteral("目录-"), true});
    if (numberedPages > 0)
        labels.push_back({1 + listPages, {}, true});
    labels.push_back({1 + listPages + numberedPages, QStringLiteral("备考表"), false});
    return labels;
}

// The first pages shown in the list come from `files`, while the numbers on the pages come from
// the positions in `filePages`. Nothing here compares the two, so the caller must number the files
// in the same order as their pages.
ArchiveVolumePages layoutArchiveVolume(const ArchiveCover& cover,
                                       const std::vector<ArchiveFile>& files,
                                       const std::vector<PrintedPageArea>& filePages, bool duplex)
{
    ArchiveVolumePages pages;
    pages.cover = archiveCoverPage(cover);
    pages.list = archiveListPages(archiveListRows(files));
    pages.note = archiveNotePage(static_cast<long long>(filePages.size()));
    pages.numbers.reserve(filePages.size());
    for (size_t n = 0; n < filePages.size(); ++n)
        pages.numbers.push_back(
            pageNumberMark(filePages[n].paper, filePages[n].printed, int(n) + 1, duplex));
    // Must follow the layout of the list, whose number of pages is known only then and shifts all
    // later labels.
    pages.labels = archivePageLabels(int(pages.list.size()), int(filePages.size()));
    return pages;
}

} // namespace zksheet::render
