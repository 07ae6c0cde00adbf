/*
 * Splits a sheet into printed pages. The cells and merges that count give a range, its columns and
 * rows are cut into bands that fit the room left by scale, labels, title rows and footer, and a
 * page is a pair of one column band and one row band with something on it. planPagesWith works in
 * that order because each step needs the results before it. PagePlan::page later turns a page
 * index back into cells, repeated title rows and an origin.
 */
#include "PageLayout.h"

#include <algorithm>

namespace zksheet::render {

namespace {

constexpr double kFooterHeight = 18.0;
// Slack for rounding: under fit to width the room comes from dividing by a scale that is itself a
// quotient, and a tiny error could otherwise push the last column onto another page.
constexpr double kFit = 1e-6;
constexpr double kMaxPagesPerMerge = 10000;
// Pages a plan lists at most: far past any page limit, yet a bounded array,
// however many merged ranges cover however many pages.
constexpr std::size_t kMaxPlannedPages = std::size_t(1) << 22;

// Among textless cells, only those with a fill or a border count for printing.
bool styleShows(const Style& st)
{
    return st.fillColor != 0 || st.left.style != 0 || st.top.style != 0 || st.right.style != 0 ||
           st.bottom.style != 0;
}

// Greedy bands over [0, last]; `size(i)` is the extent of index i, `inside(i)`
// the first index of a merge that a break before i would cut (or i);
// `room(first)` is the room of a band that starts at first.
template <class Room, class Size, class MergeStart>
std::vector<std::pair<int, int>> makeBands(int last, Room roomAt, Size size, MergeStart mergeStart)
{
    std::vector<std::pair<int, int>> bands;
    int first = 0;
    while (first <= last) {
        const double room = roomAt(first);
        double used = 0;
        int end = first; // one past the band
        // The first index is taken whatever its size, so an oversized one still gets a band and
        // the loop moves on. Sizes of 100 in a room of 250 give bands 0-1, 2-3 and so on.
        while (end <= last && (end == first || used + size(end) <= room + kFit)) {
            used += size(end);
            ++end;
        }
        if (end <= last) {
            // If a merge covers 1-2, the break before 2 moves back to 1, giving bands 0-0 and 1-2.
            // A merge that starts at or before first is cut, since backing up that far would leave
            // an empty band.
            const int back = mergeStart(end);
            if (back > first && back < end)
                end = back;
        }
        bands.emplace_back(first, end - 1);
        first = end;
    }
    return bands;
}

} // namespace

// The range starts at column 0, row 0 even when the first cells are blank: a lone text at column
// 3, row 5 gives columns 0-3 and rows 0-5. Merges count even without text or fill, and the result
// is held to the sheet's size.
CellRange printedRange(const Document& doc, const Sheet& sh)
{
    CellRange r{0, 0, -1, -1};
    for (const Cell& c : sh.cells) {
        if (displayText(c).isEmpty() && !styleShows(doc.style(c.style)))
            continue;
        r.c1 = std::max(r.c1, c.col);
        r.r1 = std::max(r.r1, c.row);
    }
    for (const Merge& m : sh.merges) {
        r.c1 = std::max(r.c1, m.col + m.cols - 1);
        r.r1 = std::max(r.r1, m.row + m.rows - 1);
    }
    r.c1 = std::min(r.c1, sh.cols - 1);
    r.r1 = std::min(r.r1, sh.rows - 1);
    if (r.c1 < 0 || r.r1 < 0)
        return CellRange{0, 0, -1, -1};
    return r;
}

PrintedPage PagePlan::page(int index) const
{
    PrintedPage pg;
    if (index < 0 || index >= pageCount())
        return pg;
    const size_t ci = size_t(pages[size_t(index)].first);
    const size_t ri = size_t(pages[size_t(index)].second);
    pg.cells =
        CellRange{colBands[ci].first, rowBands[ri].first, colBands[ci].second, rowBands[ri].second};
    const double freeW = area.width() / scale - labelWidth - colBandWidths[ci];
    // A band that starts within the title rows already shows them, so they repeat only on later
    // ones: with 2 title rows, the band from row 0 gets none and one from row 40 gets 2.
    const int titles = rowBands[ri].first >= titleRows ? titleRows : 0;
    pg.titleRows = titles;
    const double freeH = (area.height() - footerHeight) / scale - labelHeight -
                         (titles > 0 ? titleHeight : 0.0) - rowBandHeights[ri];
    // Free room is in document pixels: an area 800 wide at scale 0.5 holds 1600; less 40 for
    // labels and 1000 for columns, 560 is left and the origin moves to 280.
    pg.origin =
        QPointF(centerH ? std::max(0.0, freeW / 2) : 0.0, centerV ? std::max(0.0, freeH / 2) : 0.0);
    return pg;
}

QString pageFooterText(int page, int pages)
{
    return QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(pages);
}

// Choices override the title rows and page numbers; labels come from params alone.
PageFormat pageFormatFor(const Sheet& sh, const PrintParams& params, const PrintChoices& choices)
{
    PageFormat f;
    f.page = effectivePageSetup(sh.page, choices);
    if (choices.titleRows)
        f.page.titleRows = std::clamp(*choices.titleRows, 0, kMaxRows);
    f.labels = params.labels();
    f.pageNumbers = choices.pageNumbers.value_or(params.pageNumbers());
    return f;
}

PagePlan planPages(const Document& doc, const Sheet& sh, QSizeF area, const PrintParams& params)
{
    return planPagesWith(doc, sh, area, pageFormatFor(sh, params));
}

PagePlan planPagesWith(const Document& doc, const Sheet& sh, QSizeF area, const PageFormat& format)
{
    const PageSetup& page = format.page;
    PagePlan plan;
    plan.area = area;
    plan.centerH = page.centerH;
    plan.centerV = page.centerV;
    if (format.labels) {
        plan.labelWidth = rowLabelWidth(sh.rows);
        plan.labelHeight = kColumnLabelHeight;
    }
    if (format.pageNumbers)
        plan.footerHeight = kFooterHeight;

    const CellRange used = printedRange(doc, sh);
    // With nothing to print, the plan keeps its area, centring, label and footer sizes but lists
    // no pages.
    if (used.isEmpty())
        return plan;

    const double usedWidth = sh.colX(used.c1 + 1) + plan.labelWidth;
    if (page.fitToWidth) {
        // Fitting only shrinks: 1000 used in an area of 700 gives 0.7, while 500 stays at 1. Where
        // the kMinScale floor applies, the columns can still need several bands.
        plan.scale = usedWidth > 0 ? std::min(1.0, area.width() / usedWidth) : 1.0;
        plan.scale = std::max(plan.scale, kMinScale / 100.0);
    } else {
        plan.scale = std::clamp(page.scale, kMinScale, kMaxScale) / 100.0;
    }

    const double roomW = std::max(1.0, area.width() / plan.scale - plan.labelWidth);
    // The footer keeps its size at every scale, so it comes off before the division; the labels
    // scale with the cells and come off after.
    const double roomH =
        std::max(1.0, (area.height() - plan.footerHeight) / plan.scale - plan.labelHeight);
    // Title rows repeat only where they leave most of the page to the rest.
    const int titles = std::clamp(page.titleRows, 0, used.r1 + 1);
    // This must be settled before the row bands, whose room depends on it: with roomH 1000 and
    // titles 120 high, bands past the titles get 880.
    if (titles > 0 && titles <= used.r1 && sh.rowY(titles) <= roomH / 2) {
        plan.titleRows = titles;
        plan.titleHeight = sh.rowY(titles);
    }
    plan.colBands = makeBands(
        used.c1, [&](int) { return roomW; }, [&](int c) { return sh.colWidth(c); },
        [&](int c) {
            int start = c;
            // A merge that starts at c itself is not cut by a break before c, so only those
            // starting further left move the break.
            sh.forEachMergeIn(c, used.r0, c, used.r1, [&](const Merge& m) {
                if (m.col < c)
                    start = std::min(start, m.col);
            });
            return start;
        });
    plan.rowBands = makeBands(
        used.r1,
        [&](int first) { return first >= plan.titleRows ? roomH - plan.titleHeight : roomH; },
        [&](int r) { return sh.rowHeight(r); },
        [&](int r) {
            int start = r;
            sh.forEachMergeIn(used.c0, r, used.c1, r, [&](const Merge& m) {
                if (m.row < r)
                    start = std::min(start, m.row);
            });
            return start;
        });
    for (const auto& [a, b] : plan.colBands)
        plan.colBandWidths.push_back(sh.colX(b + 1) - sh.colX(a));
    for (const auto& [a, b] : plan.rowBands)
        plan.rowBandHeights.push_back(sh.rowY(b + 1) - sh.rowY(a));

    // Pages from what is on them: a sparse sheet gives no blank pages.
    auto bandOf = [](const std::vector<std::pair<int, int>>& bands, int i) {
        // Finds the first band starting after i and steps back one: with bands 0-4 and 5-9, i = 4
        // gives 0 and i = 5 gives 1.
        const auto it =
            std::upper_bound(bands.begin(), bands.end(), i,
                             [](int v, const std::pair<int, int>& b) { return v < b.first; });
        return int(it - bands.begin()) - 1;
    };
    std::vector<std::pair<int, int>> marks;
    // Repeated marks are dropped whenever the array fills; once it holds that
    // many different pages, the plan is over every limit and stops growing.
    bool bFull = false;
    const auto mark = [&](int cb, int rb) {
        // The array never passes twice kMaxPlannedPages, 8388608 marks. A sweep that leaves
        // marking open has freed over half of it, so sweeps stay rare.
        if (marks.size() >= 2 * kMaxPlannedPages) {
            std::sort(marks.begin(), marks.end());
            marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
            bFull = marks.size() >= kMaxPlannedPages;
        }
        if (!bFull)
            marks.emplace_back(cb, rb);
    };
    for (const Cell& c : sh.cells) {
        // The same test as in printedRange, so a cell that did not widen the range does not bring
        // a page either.
        if (c.col > used.c1 || c.row > used.r1 ||
            (displayText(c).isEmpty() && !styleShows(doc.style(c.style))))
            continue;
        mark(bandOf(plan.colBands, c.col), bandOf(plan.rowBands, c.row));
    }
    for (const Merge& m : sh.merges) {
        const int cb0 = bandOf(plan.colBands, m.col);
        const int cb1 = bandOf(plan.colBands, std::min(m.col + m.cols - 1, used.c1));
        const int rb0 = bandOf(plan.rowBands, m.row);
        const int rb1 = bandOf(plan.rowBands, std::min(m.row + m.rows - 1, used.r1));
        // A merge over an absurd number of pages prints where it starts only.
        if (double(cb1 - cb0 + 1) * double(rb1 - rb0 + 1) > kMaxPagesPerMerge) {
            mark(cb0, rb0);
            continue;
        }
        // A merge reaching over 2 column bands and 3 row bands marks six pages, even when it is
        // empty.
        for (int cb = cb0; cb <= cb1 && !bFull; ++cb)
            for (int rb = rb0; rb <= rb1 && !bFull; ++rb)
                mark(cb, rb);
        if (bFull)
            break;
    }
    // Pairs sort by column band first, so pages run down the rows before moving right: (0,0),
    // (0,1), (1,0), (1,1).
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    plan.pages = std::move(marks);
    return plan;
}

} // namespace zksheet::render
