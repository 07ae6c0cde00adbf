// validateDocument(): every semantic rule that the readers enforce.
#include "Validate.h"
#include "Utf.h"

#include <map>
#include <queue>

namespace zksheet {

namespace {

// Every message is built as place, colon, reason. Callers that go deeper pass a longer place, so a
// merge fault reads "sheets[0].merges[2]: merge of a single cell".
QString at(const QString& where, const QString& what)
{
    return where + QStringLiteral(": ") + what;
}

// Integers as integers, whatever their type was; others as QString::arg() does.
QString numberText(double v)
{
    // The size limit keeps the cast to qint64 within range and exact, and the finiteness test
    // keeps NaN and infinity away from it. 1234567.0 gives "1234567" here, where the general form
    // below would give "1.23457e+06".
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15)
        return QString::number(qint64(v));
    // Reached by fractions, by whole numbers from 1e15 up and by values that are not finite, so a
    // refusal can still print them.
    return QString::number(v);
}

// Turns the bare reason from textRefusal() into a full message, such as "styles[3]: font family is
// not valid Unicode (lone surrogate)". An empty result means the text is accepted, and it must
// stay empty because callers test only for that.
QString checkText(const QString& s, int maxBytes, const QString& where, const char* what)
{
    const QString e = textRefusal(s, maxBytes);
    return e.isEmpty() ? e : at(where, QLatin1String(what) + QStringLiteral(" is ") + e);
}

// Checks one edge of a style. Only the upper bound is tested here, and the message gives both the
// value found and the limit.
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
    // Holds indices into sh.merges and not copies, so that sorting leaves the document alone and
    // messages can name a merge by its original position.
    std::vector<size_t> order(sh.merges.size());
    for (size_t i = 0; i < sh.merges.size(); ++i) {
        const Merge& m = sh.merges[i];
        QString w = where + QStringLiteral(".merges[%1]").arg(i);
        // Ruled out first, because the bounds test and the sweep below rely on non-negative
        // origins and on sizes of at least one.
        if (m.col < 0 || m.row < 0 || m.cols < 1 || m.rows < 1)
            return at(w, QStringLiteral("bad merge (col %1, row %2, cols %3, rows %4)")
                             .arg(m.col)
                             .arg(m.row)
                             .arg(m.cols)
                             .arg(m.rows));
        // Widened to 64 bits because a file may hold values whose sum overflows int: a merge at
        // column 2147483647 with one column must be refused, not wrap round to a negative end.
        // Once this has passed, the plain int sums in the sweep are in range, being at most
        // sh.cols and sh.rows.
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
    // Rising top rows let the sweep drop a merge for good once a later one starts below it. Merges
    // with the same top row may come in either order, which affects only which of two overlapping
    // merges the message names first.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return sh.merges[a].row < sh.merges[b].row; });
    // Sweep over rows: active column intervals (start -> (end, merge index)),
    // and a min-heap of (bottom row, start) to retire them.
    std::map<int, std::pair<int, size_t>> active;
    using Ev = std::pair<int, int>;
    // std::greater makes the smallest bottom row come out first; a priority_queue would otherwise
    // give the largest.
    std::priority_queue<Ev, std::vector<Ev>, std::greater<Ev>> retire;
    for (size_t idx : order) {
        const Merge& m = sh.merges[idx];
        // The bottom row is exclusive, so a merge over rows 0 to 2 is stored with 3 and is retired
        // before one that starts at row 3. This has to happen before the lookup: a finished merge
        // left in the map would be reported as an overlap.
        while (!retire.empty() && retire.top().first <= m.row) {
            active.erase(retire.top().second);
            retire.pop();
        }
        int end = m.col + m.cols; // exclusive
        // The active intervals never overlap each other, so only the two neighbours of m.col can
        // matter: the first interval starting at or after it, and the last one starting before it.
        // That makes each merge a logarithmic lookup instead of a comparison with all others.
        auto it = active.lower_bound(m.col);
        size_t other = SIZE_MAX;
        if (it != active.end() && it->first < end)
            other = it->second.second;
        // An interval that starts further left overlaps when its exclusive end lies beyond m.col.
        // Say merge 0 covers columns 0 to 2 and rows 0 to 1, and merge 1 starts at column 2, row
        // 1. Merge 0 is still active with end 3, and 3 > 2, so merge 1 is refused.
        if (other == SIZE_MAX && it != active.begin()) {
            auto p = std::prev(it);
            if (p->second.first > m.col)
                other = p->second.second;
        }
        if (other != SIZE_MAX)
            return at(where + QStringLiteral(".merges[%1]").arg(idx),
                      QStringLiteral("merge overlaps merges[%1]").arg(other));
        // The start column can serve as the key because an active merge with the same start would
        // have been refused just above. The heap entry carries that key so the interval can be
        // erased later.
        active.emplace(m.col, std::pair{end, idx});
        retire.emplace(m.row + m.rows, m.col);
    }
    return {};
}

} // namespace

// A round bracket marks a lower limit that is itself not allowed. Both numbers go through
// numberText(), so whole limits show no exponent.
QString Range::bounds() const
{
    return aboveLo ? QStringLiteral("(%1, %2]").arg(numberText(lo), numberText(hi))
                   : QStringLiteral("%1..%2").arg(numberText(lo), numberText(hi));
}

QString Range::refusal(double v) const
{
    return numberText(v) + QStringLiteral(" out of range ") + bounds();
}

// Gives only the reason, without a place, so that each caller can put its own in front. The limit
// counts UTF-8 bytes and not characters: three Chinese characters of the common range take nine.
QString textRefusal(const QString& text, int maxBytes)
{
    // A negative length stands for text that cannot be encoded, so it has to be tested before the
    // comparison with the limit, which it would pass.
    const qsizetype n = utf8Length(text);
    if (n < 0)
        return QStringLiteral("not valid Unicode (lone surrogate)");
    if (n > maxBytes)
        return QStringLiteral("%1 UTF-8 bytes, more than the limit %2").arg(n).arg(maxBytes);
    return {};
}

// Takes a bare count, so the rule can be applied without a finished table of styles. The caller
// adds the place.
QString styleCountRefusal(size_t count)
{
    // At least one style must exist, and validateDocument() relies on it: the highest allowed
    // index it prints is the size minus one, which would wrap round for an empty table.
    if (count == 0)
        return QStringLiteral("the style table is empty (styles[0] is the default style)");
    if (count > size_t(kMaxStyles))
        return QStringLiteral("%1 styles, more than the limit %2").arg(count).arg(kMaxStyles);
    return {};
}

QString sheetCountRefusal(size_t count)
{
    if (count == 0)
        return QStringLiteral("a document has at least one sheet");
    if (count > size_t(kMaxSheets))
        return QStringLiteral("%1 sheets, more than the limit %2").arg(count).arg(kMaxSheets);
    return {};
}

// Stops at the first fault, so a style with several reports only one, in the order text, size,
// alignment, borders.
QString validateStyle(const Style& st, const QString& where)
{
    if (QString e = checkText(st.fontFamily, kMaxFontFamilyBytes, where, "font family");
        !e.isEmpty())
        return e;
    if (!rules::kFontSize.holds(st.fontSize))
        return at(where, QStringLiteral("font size ") + rules::kFontSize.refusal(st.fontSize));
    // An enum can hold a number that none of its names has, so the raw value is compared with the
    // last one accepted. It is printed as an int to show as a number.
    if (uint8_t(st.h) > uint8_t(HAlign::Right))
        return at(where, QStringLiteral("horizontal alignment %1 out of range").arg(int(st.h)));
    if (uint8_t(st.v) > uint8_t(VAlign::Bottom))
        return at(where, QStringLiteral("vertical alignment %1 out of range").arg(int(st.v)));
    for (const Border* b : {&st.left, &st.top, &st.right, &st.bottom})
        if (QString e = checkBorder(*b, where); !e.isEmpty())
            return e;
    return {};
}

// Checks the name, the size and the defaults only. It looks at no widths, heights, cells or
// merges, so it can be applied before those are known.
QString validateSheetShape(const Sheet& sh, const QString& where)
{
    if (QString e = checkText(sh.name, kMaxNameBytes, where, "sheet name"); !e.isEmpty())
        return e;
    if (!rules::kCols.holds(sh.cols))
        return at(where, QStringLiteral("column count ") + rules::kCols.refusal(sh.cols));
    if (!rules::kRows.holds(sh.rows))
        return at(where, QStringLiteral("row count ") + rules::kRows.refusal(sh.rows));
    // The default must be above zero, whereas the width set for a single column in
    // validateDocument() may be zero.
    if (!rules::kDefaultColWidth.holds(sh.defaultColWidth))
        return at(where, QStringLiteral("default column width ") +
                             rules::kDefaultColWidth.refusal(sh.defaultColWidth));
    if (!rules::kDefaultRowHeight.holds(sh.defaultRowHeight))
        return at(where, QStringLiteral("default row height ") +
                             rules::kDefaultRowHeight.refusal(sh.defaultRowHeight));
    return {};
}

// Needs no sheet, only the page settings, and returns the first fault found.
QString validatePage(const PageSetup& p, const QString& where)
{
    if (uint8_t(p.paper) > kMaxPaper)
        return at(where,
                  QStringLiteral("paper %1 out of range 0..%2").arg(int(p.paper)).arg(kMaxPaper));
    for (double m : {p.marginLeft, p.marginTop, p.marginRight, p.marginBottom})
        if (!rules::kMargin.holds(m))
            return at(where, QStringLiteral("margin %1 mm out of range %2")
                                 .arg(numberText(m), rules::kMargin.bounds()));
    if (!rules::kScale.holds(p.scale))
        return at(
            where,
            QStringLiteral("scale %1% out of range %2").arg(p.scale).arg(rules::kScale.bounds()));
    // The bound is kMaxRows and not the row count of the sheet the page belongs to, which is not
    // known here.
    if (!rules::kTitleRows.holds(p.titleRows))
        return at(where, QStringLiteral("title rows ") + rules::kTitleRows.refusal(p.titleRows));
    return {};
}

// Returns the first fault in document order, or an empty string. Styles come before sheets because
// cells are checked against the number of styles, and each sheet's shape comes before its contents
// because these are checked against its column and row counts.
QString validateDocument(const Document& doc)
{
    if (QString e = styleCountRefusal(doc.styles.size()); !e.isEmpty())
        return QStringLiteral("styles: ") + e;
    for (size_t i = 0; i < doc.styles.size(); ++i)
        if (QString e = validateStyle(doc.styles[i], QStringLiteral("styles[%1]").arg(i));
            !e.isEmpty())
            return e;
    if (QString e = sheetCountRefusal(doc.sheets.size()); !e.isEmpty())
        return QStringLiteral("sheets: ") + e;
    for (size_t si = 0; si < doc.sheets.size(); ++si) {
        const Sheet& sh = doc.sheets[si];
        const QString where = QStringLiteral("sheets[%1]").arg(si);
        if (QString e = validateSheetShape(sh, where); !e.isEmpty())
            return e;
        // The column index is checked before the width. Indices count from 0, so a sheet of 5
        // columns accepts 0 to 4, and one without columns accepts no entry at all.
        for (const auto& [c, w] : sh.colWidths) {
            if (c < 0 || c >= sh.cols)
                return at(where, QStringLiteral("column width for column %1 outside 0..%2")
                                     .arg(c)
                                     .arg(sh.cols - 1));
            if (!rules::kColWidth.holds(w))
                return at(where, QStringLiteral("width %1 of column %2 out of range %3")
                                     .arg(numberText(w))
                                     .arg(c)
                                     .arg(rules::kColWidth.bounds()));
        }
        for (const auto& [r, h] : sh.rowHeights) {
            if (r < 0 || r >= sh.rows)
                return at(
                    where,
                    QStringLiteral("row height for row %1 outside 0..%2").arg(r).arg(sh.rows - 1));
            if (!rules::kRowHeight.holds(h))
                return at(where, QStringLiteral("height %1 of row %2 out of range %3")
                                     .arg(numberText(h))
                                     .arg(r)
                                     .arg(rules::kRowHeight.bounds()));
        }
        // Cells can be very many, so the loop builds no strings unless a check fails.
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
            // Comparing each cell with the one before is enough to prove the whole list strictly
            // ascending by row, then column, and that also rules out duplicates. After (row 2, col
            // 5), both (row 2, col 5) and (row 2, col 4) are refused, while (row 3, col 0) is
            // fine.
            if (ci > 0) {
                const Cell& p = sh.cells[ci - 1];
                if (p.row > c.row || (p.row == c.row && p.col >= c.col))
                    return at(
                        cw(),
                        p.row == c.row && p.col == c.col
                            ? QStringLiteral("two cells at (col %1, row %2)").arg(c.col).arg(c.row)
                            : QStringLiteral("cells not in (row, col) order"));
            }
            // The length is tested directly so that a good cell costs no message string. Only a
            // bad one goes through checkText(), which measures the text again to word the reason.
            if (qsizetype n = utf8Length(c.text); n < 0 || n > kMaxTextBytes)
                return checkText(c.text, kMaxTextBytes, cw(), "text");
            // A cell without a number skips this. The range is bounded by the infinities, so only
            // the finiteness test in holds() can refuse a value, and the message needs no limits.
            if (c.number && !rules::kCellNumber.holds(*c.number))
                return at(cw(), QStringLiteral("number is not finite"));
            // With three styles, index 3 is refused as "out of range 0..2". The subtraction is
            // sound because an empty table was refused at the start.
            if (c.style >= doc.styles.size())
                return at(cw(), QStringLiteral("style %1 out of range 0..%2")
                                    .arg(c.style)
                                    .arg(doc.styles.size() - 1));
        }
        // Relies on the shape check above, since merges are measured against sh.cols and sh.rows.
        if (QString e = checkMerges(sh, where); !e.isEmpty())
            return e;
        if (QString e = validatePage(sh.page, where + QStringLiteral(".page")); !e.isEmpty())
            return e;
    }
    return {};
}

} // namespace zksheet
