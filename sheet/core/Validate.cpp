// validateDocument(): every semantic rule that the readers enforce.
#include "SheetDocument.h"
#include "Utf.h"

#include <cmath>
#include <map>
#include <queue>

namespace zksheet {

namespace {

QString at(const QString& where, const QString& what)
{
    return where + QStringLiteral(": ") + what;
}

bool finiteIn(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

QString checkText(const QString& s, int maxBytes, const QString& where, const char* what)
{
    qsizetype n = utf8Length(s);
    if (n < 0)
        return at(
            where,
            QStringLiteral("%1 is not valid Unicode (lone surrogate)").arg(QLatin1String(what)));
    if (n > maxBytes)
        return at(where, QStringLiteral("%1 is %2 UTF-8 bytes, more than the limit %3")
                             .arg(QLatin1String(what))
                             .arg(n)
                             .arg(maxBytes));
    return {};
}

QString checkBorder(const Border& b, const QString& where)
{
    if (b.style > kMaxBorderStyle)
        return at(
            where,
            QStringLiteral("border style %1 out of range 0..%2").arg(b.style).arg(kMaxBorderStyle));
    return {};
}

// Merges must lie inside the sheet, span at least two cells and not overlap.
QString checkMerges(const Sheet& sh, const QString& where)
{
    std::vector<size_t> order(sh.merges.size());
    for (size_t i = 0; i < sh.merges.size(); ++i) {
        const Merge& m = sh.merges[i];
        QString w = where + QStringLiteral(".merges[%1]").arg(i);
        if (m.col < 0 || m.row < 0 || m.cols < 1 || m.rows < 1)
            return at(w, QStringLiteral("bad merge (col %1, row %2, cols %3, rows %4)")
                             .arg(m.col)
                             .arg(m.row)
                             .arg(m.cols)
                             .arg(m.rows));
        if (int64_t(m.col) + m.cols > sh.cols || int64_t(m.row) + m.rows > sh.rows)
            return at(
                w,
                QStringLiteral(
                    "merge (col %1, row %2, cols %3, rows %4) reaches outside the sheet (%5 × %6)")
                    .arg(m.col)
                    .arg(m.row)
                    .arg(m.cols)
                    .arg(m.rows)
                    .arg(sh.cols)
                    .arg(sh.rows));
        if (m.cols == 1 && m.rows == 1)
            return at(w, QStringLiteral("merge of a single cell"));
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return sh.merges[a].row < sh.merges[b].row; });
    // Sweep over rows: active column intervals (start -> (end, merge index)),
    // and a min-heap of (bottom row, start) to retire them.
    std::map<int, std::pair<int, size_t>> active;
    using Ev = std::pair<int, int>;
    std::priority_queue<Ev, std::vector<Ev>, std::greater<Ev>> retire;
    for (size_t idx : order) {
        const Merge& m = sh.merges[idx];
        while (!retire.empty() && retire.top().first <= m.row) {
            active.erase(retire.top().second);
            retire.pop();
        }
        int end = m.col + m.cols; // exclusive
        auto it = active.lower_bound(m.col);
        size_t other = SIZE_MAX;
        if (it != active.end() && it->first < end)
            other = it->second.second;
        if (other == SIZE_MAX && it != active.begin()) {
            auto p = std::prev(it);
            if (p->second.first > m.col)
                other = p->second.second;
        }
        if (other != SIZE_MAX)
            return at(where + QStringLiteral(".merges[%1]").arg(idx),
                      QStringLiteral("merge overlaps merges[%1]").arg(other));
        active.emplace(m.col, std::pair{end, idx});
        retire.emplace(m.row + m.rows, m.col);
    }
    return {};
}

} // namespace

QString validateStyle(const Style& st, const QString& where)
{
    if (QString e = checkText(st.fontFamily, kMaxFontFamilyBytes, where, "font family");
        !e.isEmpty())
        return e;
    if (!finiteIn(st.fontSize, kMinFontSize, kMaxFontSize))
        return at(where, QStringLiteral("font size %1 out of range %2..%3")
                             .arg(st.fontSize)
                             .arg(kMinFontSize)
                             .arg(kMaxFontSize));
    if (uint8_t(st.h) > uint8_t(HAlign::Right))
        return at(where, QStringLiteral("horizontal alignment %1 out of range").arg(int(st.h)));
    if (uint8_t(st.v) > uint8_t(VAlign::Bottom))
        return at(where, QStringLiteral("vertical alignment %1 out of range").arg(int(st.v)));
    for (const Border* b : {&st.left, &st.top, &st.right, &st.bottom})
        if (QString e = checkBorder(*b, where); !e.isEmpty())
            return e;
    return {};
}

QString validateSheetShape(const Sheet& sh, const QString& where)
{
    if (QString e = checkText(sh.name, kMaxNameBytes, where, "sheet name"); !e.isEmpty())
        return e;
    if (sh.cols < 0 || sh.cols > kMaxCols)
        return at(where,
                  QStringLiteral("column count %1 out of range 0..%2").arg(sh.cols).arg(kMaxCols));
    if (sh.rows < 0 || sh.rows > kMaxRows)
        return at(where,
                  QStringLiteral("row count %1 out of range 0..%2").arg(sh.rows).arg(kMaxRows));
    if (!finiteIn(sh.defaultColWidth, 0, kMaxColWidth) || sh.defaultColWidth <= 0)
        return at(where, QStringLiteral("default column width %1 out of range (0, %2]")
                             .arg(sh.defaultColWidth)
                             .arg(kMaxColWidth));
    if (!finiteIn(sh.defaultRowHeight, 0, kMaxRowHeight) || sh.defaultRowHeight <= 0)
        return at(where, QStringLiteral("default row height %1 out of range (0, %2]")
                             .arg(sh.defaultRowHeight)
                             .arg(kMaxRowHeight));
    return {};
}

QString validatePage(const PageSetup& p, const QString& where)
{
    if (uint8_t(p.paper) > kMaxPaper)
        return at(where,
                  QStringLiteral("paper %1 out of range 0..%2").arg(int(p.paper)).arg(kMaxPaper));
    for (double m : {p.marginLeft, p.marginTop, p.marginRight, p.marginBottom})
        if (!finiteIn(m, 0, kMaxMargin))
            return at(where,
                      QStringLiteral("margin %1 mm out of range 0..%2").arg(m).arg(kMaxMargin));
    if (p.scale < kMinScale || p.scale > kMaxScale)
        return at(where, QStringLiteral("scale %1% out of range %2..%3")
                             .arg(p.scale)
                             .arg(kMinScale)
                             .arg(kMaxScale));
    if (p.titleRows < 0 || p.titleRows > kMaxRows)
        return at(
            where,
            QStringLiteral("title rows %1 out of range 0..%2").arg(p.titleRows).arg(kMaxRows));
    return {};
}

QString validateDocument(const Document& doc)
{
    if (doc.styles.empty())
        return QStringLiteral("styles: the style table is empty (styles[0] is the default style)");
    if (doc.styles.size() > size_t(kMaxStyles))
        return QStringLiteral("styles: %1 styles, more than the limit %2")
            .arg(doc.styles.size())
            .arg(kMaxStyles);
    for (size_t i = 0; i < doc.styles.size(); ++i)
        if (QString e = validateStyle(doc.styles[i], QStringLiteral("styles[%1]").arg(i));
            !e.isEmpty())
            return e;
    if (doc.sheets.empty())
        return QStringLiteral("sheets: a document has at least one sheet");
    if (doc.sheets.size() > size_t(kMaxSheets))
        return QStringLiteral("sheets: %1 sheets, more than the limit %2")
            .arg(doc.sheets.size())
            .arg(kMaxSheets);
    for (size_t si = 0; si < doc.sheets.size(); ++si) {
        const Sheet& sh = doc.sheets[si];
        const QString where = QStringLiteral("sheets[%1]").arg(si);
        if (QString e = validateSheetShape(sh, where); !e.isEmpty())
            return e;
        for (const auto& [c, w] : sh.colWidths) {
            if (c < 0 || c >= sh.cols)
                return at(where, QStringLiteral("column width for column %1 outside 0..%2")
                                     .arg(c)
                                     .arg(sh.cols - 1));
            if (!finiteIn(w, 0, kMaxColWidth))
                return at(where, QStringLiteral("width %1 of column %2 out of range 0..%3")
                                     .arg(w)
                                     .arg(c)
                                     .arg(kMaxColWidth));
        }
        for (const auto& [r, h] : sh.rowHeights) {
            if (r < 0 || r >= sh.rows)
                return at(
                    where,
                    QStringLiteral("row height for row %1 outside 0..%2").arg(r).arg(sh.rows - 1));
            if (!finiteIn(h, 0, kMaxRowHeight))
                return at(where, QStringLiteral("height %1 of row %2 out of range 0..%3")
                                     .arg(h)
                                     .arg(r)
                                     .arg(kMaxRowHeight));
        }
        for (size_t ci = 0; ci < sh.cells.size(); ++ci) {
            const Cell& c = sh.cells[ci];
            auto cw = [&] {
                return where + QStringLiteral(".cells[%1]").arg(ci);
            }; // only built for a message
            if (c.col < 0 || c.col >= sh.cols || c.row < 0 || c.row >= sh.rows)
                return at(cw(), QStringLiteral("cell (col %1, row %2) outside the sheet (%3 × %4)")
                                    .arg(c.col)
                                    .arg(c.row)
                                    .arg(sh.cols)
                                    .arg(sh.rows));
            if (ci > 0) {
                const Cell& p = sh.cells[ci - 1];
                if (p.row > c.row || (p.row == c.row && p.col >= c.col))
                    return at(
                        cw(),
                        p.row == c.row && p.col == c.col
                            ? QStringLiteral("two cells at (col %1, row %2)").arg(c.col).arg(c.row)
                            : QStringLiteral("cells not in (row, col) order"));
            }
            if (qsizetype n = utf8Length(c.text); n < 0 || n > kMaxTextBytes)
                return checkText(c.text, kMaxTextBytes, cw(), "text");
            if (c.number && !std::isfinite(*c.number))
                return at(cw(), QStringLiteral("number is not finite"));
            if (c.style >= doc.styles.size())
                return at(cw(), QStringLiteral("style %1 out of range 0..%2")
                                    .arg(c.style)
                                    .arg(doc.styles.size() - 1));
        }
        if (QString e = checkMerges(sh, where); !e.isEmpty())
            return e;
        if (QString e = validatePage(sh.page, where + QStringLiteral(".page")); !e.isEmpty())
            return e;
    }
    return {};
}

} // namespace zksheet
