/*
 * Turns a cell range into text in two passes over the same cells. The first finds the last column
 * and row that show text and shrinks the range to them; the second fills one row of fields at a
 * time and emits it once a later row begins. That second pass needs forEachCellIn to visit cells
 * in row order, since a finished row cannot be reopened.
 */
#include "ClipboardText.h"

#include <QStringList>

#include <algorithm>

namespace zksheet::view {

using render::CellRange;
using render::displayText;

namespace {

QString quoteField(const QString& s)
{
    if (!s.contains(QLatin1Char('\t')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('"')))
        return s;
    QString q = s;
    // Doubling comes before wrapping, so the outer quotes stay single: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString clipboardText(const Sheet& sheet, const CellRange& range)
{
    CellRange sel = range;
    // Trailing empty rows and columns add nothing; text under a merged block
    // does not show, so it counts as empty.
    auto covered = [&](const Cell& c) {
        const Merge* m = sheet.mergeAt(c.col, c.row);
        return m && (m->col != c.col || m->row != c.row);
    };
    int lastCol = -1, lastRow = -1;
    sheet.forEachCellIn(sel.c0, sel.r0, sel.c1, sel.r1, [&](const Cell& c) {
        if (!covered(c) && !displayText(c).isEmpty()) {
            lastCol = std::max(lastCol, c.col);
            lastRow = std::max(lastRow, c.row);
        }
    });
    if (lastCol < 0)
        return {};
    sel.c1 = lastCol;
    sel.r1 = lastRow;
    QStringList rows;
    QStringList fields;
    int row = sel.r0;
    fields.fill(QString(), sel.c1 - sel.c0 + 1);
    auto flush = [&]() {
        rows << fields.join(QLatin1Char('\t'));
        fields.fill(QString(), sel.c1 - sel.c0 + 1);
    };
    sheet.forEachCellIn(sel.c0, sel.r0, sel.c1, sel.r1, [&](const Cell& c) {
        // Rows without cells still give a line: going from row 2 to row 5 flushes row 2, then
        // empty rows 3 and 4.
        while (row < c.row) {
            flush();
            ++row;
        }
        if (covered(c))
            return;
        fields[c.col - sel.c0] = quoteField(displayText(c));
    });
    while (row <= sel.r1) {
        flush();
        ++row;
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace zksheet::view
