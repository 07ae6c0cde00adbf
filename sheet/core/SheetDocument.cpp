/*
 * Answers lookups on a sheet held as sparse data: which cell or merge lies at a position, where a
 * column or row starts in pixels, and which one lies under a pixel. Cells are found by binary
 * search, so code that pushes them directly must call sortCells() before any lookup. Geometry and
 * merge queries go through mutable indexes, which const methods build on first use and rebuild
 * when a staleness check fails. Paper names and sizes come from a table indexed by the enum value.
 */
#include "SheetDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zksheet {

namespace {

struct PaperInfo
{
    const char* name;
    double w, h;
};
// Indexed directly by the Paper value, so entries must stand in enumerator order; the assertion
// below checks their number only.
constexpr PaperInfo kPapers[] = {
    {"A4", 210, 297},          {"A3", 297, 420},
    {"A5", 148, 210},          {"B5", 176, 250},
    {"B4", 250, 353},          {"JisB5", 182, 257},
    {"JisB4", 257, 364},       {"Letter", 215.9, 279.4},
    {"Legal", 215.9, 355.6},   {"Executive", 184.15, 266.7},
    {"Tabloid", 279.4, 431.8}, {"K16", 184, 260},
    {"K8", 260, 368},
};
static_assert(sizeof(kPapers) / sizeof(kPapers[0]) == kMaxPaper + 1);

bool cellLess(const Cell& a, int col, int row)
{
    return a.row < row || (a.row == row && a.col < col);
}

// Records how far overrides shift later positions from plain multiples of the default size. With a
// default of 64 and column 2 set to 100, keys is {2} and cumDelta is {0, 36}.
void buildAxis(detail::AxisIndex& idx, const std::map<int, double>& overrides, int count,
               double def)
{
    idx.keys.clear();
    idx.cumDelta.clear();
    idx.keys.reserve(overrides.size());
    idx.cumDelta.reserve(overrides.size() + 1);
    double sum = 0;
    idx.cumDelta.push_back(0);
    for (const auto& [k, v] : overrides) {
        if (k < 0 || k >= count)
            continue; // out of range overrides are ignored here (validate refuses them)
        idx.keys.push_back(k);
        sum += v - def;
        idx.cumDelta.push_back(sum);
    }
    idx.built = true;
    // Counts skipped keys too, because axisStale() compares this with the size of the whole map;
    // keys.size() would force a rebuild on every query once a key was skipped.
    idx.srcSize = overrides.size();
    idx.srcCount = count;
    idx.srcDefault = def;
}

bool axisStale(const detail::AxisIndex& idx, const std::map<int, double>& overrides, int count,
               double def)
{
    return !idx.built || idx.srcSize != overrides.size() || idx.srcCount != count ||
           idx.srcDefault != def;
}

// An override at i itself is left out, as it only moves what follows. With default 64 and column 2
// at 100, column 2 starts at 128 + 0 and column 3 at 192 + 36 = 228.
double axisOffset(const detail::AxisIndex& idx, int i, double def)
{
    // sum of sizes of indices [0, i)
    size_t k = size_t(std::lower_bound(idx.keys.begin(), idx.keys.end(), i) - idx.keys.begin());
    return double(i) * def + idx.cumDelta[k];
}

} // namespace

std::pair<double, double> paperSizeMm(Paper p)
{
    auto i = size_t(p);
    if (i > kMaxPaper)
        i = 0;
    return {kPapers[i].w, kPapers[i].h};
}

const char* paperName(Paper p)
{
    auto i = size_t(p);
    return i <= kMaxPaper ? kPapers[i].name : nullptr;
}

QString paperDisplayName(Paper p)
{
    switch (p) {
    case Paper::K16:
        return QStringLiteral("16开");
    case Paper::K8:
        return QStringLiteral("8开");
    case Paper::JisB5:
        return QStringLiteral("JIS B5");
    case Paper::JisB4:
        return QStringLiteral("JIS B4");
    default:
        return QString::fromLatin1(paperName(p) ? paperName(p) : "");
    }
}

PageSetup effectivePageSetup(const PageSetup& own, const PrintChoices& choices)
{
    if (!choices.page)
        return own;
    PageSetup p = *choices.page;
    // Title rows come from the sheet, so the titleRows inside choices.page has no effect here.
    p.titleRows = own.titleRows;
    return p;
}

std::optional<Paper> paperFromName(const QString& name)
{
    for (size_t i = 0; i <= kMaxPaper; ++i)
        if (name.compare(QLatin1String(kPapers[i].name), Qt::CaseInsensitive) == 0)
            return Paper(i);
    return std::nullopt;
}

// ---------------------------------------------------------------- cells

size_t Sheet::lowerBound(int col, int row) const
{
    return size_t(std::lower_bound(cells.begin(), cells.end(), std::pair{col, row},
                                   [](const Cell& c, const std::pair<int, int>& k) {
                                       return cellLess(c, k.first, k.second);
                                   }) -
                  cells.begin());
}

const Cell* Sheet::cellAt(int col, int row) const
{
    size_t i = lowerBound(col, row);
    if (i < cells.size() && cells[i].col == col && cells[i].row == row)
        return &cells[i];
    return nullptr;
}

Cell* Sheet::cellAt(int col, int row)
{
    return const_cast<Cell*>(static_cast<const Sheet*>(this)->cellAt(col, row));
}

// An insertion shifts later cells and may reallocate the vector, so references and pointers from
// earlier calls must not be kept across it.
Cell& Sheet::cellRef(int col, int row)
{
    size_t i = lowerBound(col, row);
    if (i < cells.size() && cells[i].col == col && cells[i].row == row)
        return cells[i];
    Cell c;
    c.col = col;
    c.row = row;
    return *cells.insert(cells.begin() + std::ptrdiff_t(i), std::move(c));
}

Cell& Sheet::setCell(Cell c)
{
    Cell& slot = cellRef(c.col, c.row);
    slot = std::move(c);
    return slot;
}

void Sheet::sortCells()
{
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return cellLess(a, b.col, b.row); });
    // On duplicates keep the last one pushed (stable sort keeps push order).
    std::vector<Cell> out;
    out.reserve(cells.size());
    for (auto& c : cells) {
        // Equal positions are neighbours after the sort, so comparing with the last kept cell
        // finds every duplicate.
        if (!out.empty() && out.back().col == c.col && out.back().row == c.row)
            out.back() = std::move(c);
        else
            out.push_back(std::move(c));
    }
    cells = std::move(out);
}

bool Sheet::cellsSorted() const
{
    for (size_t i = 1; i < cells.size(); ++i)
        if (!cellLess(cells[i - 1], cells[i].col, cells[i].row))
            return false;
    return true;
}

std::pair<size_t, size_t> Sheet::rowCells(int row) const
{
    // row + 1 would overflow here; no row can follow, so the range ends with the vector.
    if (row == std::numeric_limits<int>::max())
        return {lowerBound(0, row), cells.size()};
    return {lowerBound(0, row), lowerBound(0, row + 1)};
}

// ---------------------------------------------------------------- merges

void Sheet::ensureMerge() const
{
    // Only the number of merges is compared, so moving or resizing one in place needs
    // invalidateCaches().
    if (mergeIdx_.built && mergeIdx_.srcSize == merges.size())
        return;
    auto& mi = mergeIdx_;
    mi.order.resize(merges.size());
    for (size_t i = 0; i < merges.size(); ++i)
        mi.order[i] = int(i);
    std::sort(mi.order.begin(), mi.order.end(), [this](int a, int b) {
        const Merge &x = merges[size_t(a)], &y = merges[size_t(b)];
        return x.row < y.row || (x.row == y.row && x.col < y.col);
    });
    mi.maxBottom.resize(merges.size());
    int mx = 0;
    for (size_t i = 0; i < mi.order.size(); ++i) {
        const Merge& m = merges[size_t(mi.order[i])];
        mx = std::max(mx, m.row + m.rows);
        mi.maxBottom[i] = mx;
    }
    mi.built = true;
    mi.srcSize = merges.size();
}

// Walks back from the last merge starting at or above row until maxBottom shows that no earlier
// one reaches it. With one merge over rows 0 to 9 and another on row 2, maxBottom is {10, 10}: a
// query for row 5 passes over the second and still tests the first.
const Merge* Sheet::mergeAt(int col, int row) const
{
    ensureMerge();
    const auto& mi = mergeIdx_;
    // Merges whose top row <= row: the prefix order[0, k).
    size_t k =
        size_t(std::upper_bound(mi.order.begin(), mi.order.end(), row,
                                [this](int r, int idx) { return r < merges[size_t(idx)].row; }) -
               mi.order.begin());
    while (k > 0) {
        --k;
        // Bottoms are exclusive, so a value equal to row means the lowest merge ends just above
        // it.
        if (mi.maxBottom[k] <= row)
            break; // nothing at or before k reaches down to row
        const Merge& m = merges[size_t(mi.order[k])];
        if (m.contains(col, row))
            return &m;
    }
    return nullptr;
}

// ---------------------------------------------------------------- geometry

void Sheet::ensureCol() const
{
    if (axisStale(colIdx_, colWidths, cols, defaultColWidth))
        buildAxis(colIdx_, colWidths, cols, defaultColWidth);
}
void Sheet::ensureRow() const
{
    if (axisStale(rowIdx_, rowHeights, rows, defaultRowHeight))
        buildAxis(rowIdx_, rowHeights, rows, defaultRowHeight);
}

double Sheet::colWidth(int col) const
{
    auto it = colWidths.find(col);
    return it != colWidths.end() ? it->second : defaultColWidth;
}

double Sheet::rowHeight(int row) const
{
    auto it = rowHeights.find(row);
    return it != rowHeights.end() ? it->second : defaultRowHeight;
}

double Sheet::colX(int col) const
{
    ensureCol();
    // The upper bound is cols, not cols - 1, so that the sheet's right edge can be asked for; max
    // with 0 keeps the bounds of std::clamp in order.
    col = std::clamp(col, 0, std::max(cols, 0));
    return axisOffset(colIdx_, col, defaultColWidth);
}

double Sheet::rowY(int row) const
{
    ensureRow();
    row = std::clamp(row, 0, std::max(rows, 0));
    return axisOffset(rowIdx_, row, defaultRowHeight);
}

namespace {
// Largest i in [0, count-1] with offset(i) <= x (offsets are non-decreasing).
template <class Off> int indexAt(double x, int count, Off off)
{
    if (count <= 0)
        return -1;
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid makes progress; with lo 0 and hi 1, rounding down could test
        // 0 forever. For widths 64, 0, 64 and x = 64 the offsets are 0, 64, 64, and the search
        // ends on index 2, past the hidden column.
        int mid = lo + (hi - lo + 1) / 2;
        if (off(mid) <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Skip zero-size (hidden) indices at the same offset: take the last one
    // starting at or before x that has a size, which the search already did.
    return lo;
}
} // namespace

int Sheet::colAtX(double x) const
{
    ensureCol();
    return indexAt(x, cols, [this](int i) { return axisOffset(colIdx_, i, defaultColWidth); });
}

int Sheet::rowAtY(double y) const
{
    ensureRow();
    return indexAt(y, rows, [this](int i) { return axisOffset(rowIdx_, i, defaultRowHeight); });
}

void Sheet::setColWidth(int col, double w)
{
    colWidths[col] = w;
    // Replacing an existing override leaves the map's size unchanged, which axisStale() would not
    // notice.
    colIdx_.built = false;
}

void Sheet::setRowHeight(int row, double h)
{
    rowHeights[row] = h;
    rowIdx_.built = false;
}

void Sheet::invalidateCaches()
{
    colIdx_.built = false;
    rowIdx_.built = false;
    mergeIdx_.built = false;
}

void Sheet::buildCaches() const
{
    ensureCol();
    ensureRow();
    ensureMerge();
}

// ---------------------------------------------------------------- document

const Style& Document::style(uint32_t index) const
{
    // Static, so the reference returned for a bad index outlives the call.
    static const Style kDefault;
    return index < styles.size() ? styles[index] : kDefault;
}

} // namespace zksheet
