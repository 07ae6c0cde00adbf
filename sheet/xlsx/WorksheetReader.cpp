/*
 * Streams one worksheet part into a Sheet, turning each cell's stored value into display text
 * through the workbook's styles and shared strings, which must be loaded first. One forward pass
 * takes elements in file order, and a running row and column place cells that carry no reference.
 * Cells and merges go straight into the sheet, while column ranges and row heights wait until the
 * used extent is known. The context carries budgets for cells and memory that run down as things
 * are stored. Bad cell data ends the read with an error naming the sheet; unreadable widths and
 * heights are ignored.
 */
#include "WorksheetReader.h"

#include "DateSerial.h"
#include "FontTable.h"
#include "PageSetupImport.h"
#include "RichText.h"
#include "Utf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace zksheet::xlsx {

namespace {

// A point is 1/72 inch. At 96 dots per inch the factor would be 4/3, and a 15-point row 20 pixels
// high.
constexpr double kPixelsPerPoint = kDocumentDpi / 72.0;
const QString kTooMany =
    QStringLiteral("too many cells, row sizes and merged ranges in the workbook");

// Kept aside while reading: column ranges come before the cells, so the sheet's width is not yet
// known.
struct ColumnRange
{
    int first = 0, last = 0; // 0-based, inclusive
    double width = -1;       // pixels, -1 when not given
    bool hidden = false;
};

// Letters have no zero digit, hence the c - 1 at each step. Column 27 starts with c = 28, which
// gives B and leaves 1, which gives A: AB.
QString cellName(int col, int row)
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return letters + QString::number(row + 1);
}

// A cell's stored number ("1234.5", "-3.2E-05"). Qt's locale-aware
// toDouble() costs several times more, and these are never localised.
bool parseStoredNumber(QStringView s, double* out)
{
    char buf[64];
    qsizetype n = s.size();
    // std::from_chars() does not take a leading plus sign.
    if (n > 0 && s[0] == QLatin1Char('+'))
        s = s.mid(1), --n;
    if (n == 0 || n >= qsizetype(sizeof buf))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x80)
            return false;
        buf[i] = char(c);
    }
    const auto [end, ec] = std::from_chars(buf, buf + n, *out);
    // The whole text must be used, so "12abc" fails; so does "1E999", which is out of range for a
    // double.
    return ec == std::errc() && end == buf + n;
}

// The style index of a cell ("s"); 0 when absent or not a number.
uint32_t parseStyleIndex(QStringView s)
{
    // Nine digits cannot overflow 32 bits, so the quick loop needs no check; longer text goes to
    // toUInt(), which gives 0 when the number does not fit.
    if (s.isEmpty() || s.size() > 9)
        return s.isEmpty() ? 0 : s.toUInt();
    uint32_t v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// Unlike flagOn() in the styles reader, a missing attribute means off.
bool on(QStringView v)
{
    return v == QLatin1String("1") || v == QLatin1String("true");
}

} // namespace

// Reads a reference, with or without dollar signs, into 0-based indexes. For "AB12", A gives c = 1
// and B gives 1 * 26 + 2 = 28, so the column is 27, and the row is 11. The outputs are written
// only on success.
bool parseCellRef(QStringView ref, int* col, int* row)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    long long c = 0;
    const qsizetype letters = i;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checked at each letter so that a long run cannot overflow; the row digits below do the
        // same.
        if (c > kMaxCols)
            return false;
        ++i;
    }
    if (i == letters)
        return false;
    if (i < ref.size() && ref[i] == QLatin1Char('$'))
        ++i;
    long long r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref[i].isDigit() && ref[i].unicode() < 128) {
        r = r * 10 + (ref[i].unicode() - '0');
        if (r > kMaxRows)
            return false;
        ++i;
    }
    if (i == digits || i != ref.size() || r < 1)
        return false;
    *col = int(c - 1);
    *row = int(r - 1);
    return true;
}

// Accepts a single cell as a range of one and puts the corners in order on each axis: "C5:A9"
// becomes columns 0 to 2 and rows 4 to 8. When only the second half is bad, the first corner has
// already been written.
bool parseRange(QStringView ref, int* c0, int* r0, int* c1, int* r1)
{
    const qsizetype colon = ref.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (!parseCellRef(ref, c0, r0))
            return false;
        *c1 = *c0;
        *r1 = *r0;
        return true;
    }
    if (!parseCellRef(ref.left(colon), c0, r0) || !parseCellRef(ref.mid(colon + 1), c1, r1))
        return false;
    if (*c1 < *c0)
        std::swap(*c0, *c1);
    if (*r1 < *r0)
        std::swap(*r0, *r1);
    return true;
}

// Converts a width in characters to whole pixels, given the pixel width of the widest digit, which
// must be positive. With digit 7, 10 characters give (2560 + 18) / 256 * 7 = 70.49, cut to 70. The
// negated test also sends NaN to 0.
double columnPixels(double chars, int digit)
{
    if (!(chars > 0))
        return 0;
    const double px = std::trunc((256.0 * chars + std::trunc(128.0 / digit)) / 256.0 * digit);
    return std::clamp(px, 0.0, kMaxColWidth);
}

bool readWorksheet(XmlPart& xml, WorksheetContext& ctx, Sheet& sheet, QString* error)
{
    const QString where = QStringLiteral("sheet \"%1\"").arg(sheet.name);
    // Column widths count the default font's widest digits.
    const int digit = maxDigitWidth(ctx.styles.defaultFontFamily, ctx.styles.defaultFontSize);
    std::vector<ColumnRange> columns;
    // Ordered by row, so the copy at the end can stop at the first row past the used extent.
    std::map<int, double> rowHeights;
    double baseColWidth = 8, defaultColWidth = -1;
    // Position of the last cell read, 0-based; -1 lets the first row or cell without a number land
    // on 0.
    int row = -1, col = -1;
    int maxCol = -1, maxRow = -1;
    QString value; // a cell's <v>, its buffer kept from cell to cell

    auto fail = [&](const QString& why) {
        *error = where + QStringLiteral(": ") + why;
        return false;
    };

    while (xml.next()) {
        if (!xml.isStart())
            continue;
        if (xml.nameIs(QLatin1String("c"))) {
            // One pass over the attributes: this is the hottest loop.
            QStringView r, sAttr, t;
            for (int i = 0, count = xml.attributeCount(); i < count; ++i) {
                const XmlPart::Attribute a = xml.attribute(i);
                const QStringView an = a.name;
                if (an.size() != 1 || a.qualified)
                    continue;
                if (an[0] == QLatin1Char('r'))
                    r = a.value;
                else if (an[0] == QLatin1Char('s'))
                    sAttr = a.value;
                else if (an[0] == QLatin1Char('t'))
                    t = a.value;
            }
            if (r.isEmpty()) {
                ++col;
                if (row < 0)
                    row = 0;
            } else if (!parseCellRef(r, &col, &row)) {
                return fail(QStringLiteral("bad cell reference \"%1\"").arg(r.left(32)));
            }
            // Only a counted column can be too large here; parseCellRef() already refuses such
            // references.
            if (col >= kMaxCols)
                return fail(QStringLiteral("more than %1 columns").arg(kMaxCols));
            const uint32_t xf = parseStyleIndex(sAttr);
            enum class Type
            {
                Number,
                Shared,
                Inline,
                Formula,
                Bool,
                Error,
                Date,
                Unknown
            };
            const Type type = t.isEmpty() || t == QLatin1String("n") ? Type::Number
                              : t == QLatin1String("s")              ? Type::Shared
                              : t == QLatin1String("inlineStr")      ? Type::Inline
                              : t == QLatin1String("str")            ? Type::Formula
                              : t == QLatin1String("b")              ? Type::Bool
                              : t == QLatin1String("e")              ? Type::Error
                              : t == QLatin1String("d")              ? Type::Date
                                                                     : Type::Unknown;
            // Copied while the start element is still current, for the error message further down.
            const QString typeName = type == Type::Unknown ? t.left(16).toString() : QString();
            QString inlineText;
            value.resize(0);
            bool hasValue = false, hasFormula = false, hasInline = false;
            // The cell's end shows as depth d - 1. Children other than v, f and is are skipped
            // whole.
            const int d = xml.depth();
            while (xml.next()) {
                if (xml.isEnd() && xml.depth() == d - 1)
                    break;
                if (!xml.isStart())
                    continue;
                if (xml.nameIs(QLatin1String("v"))) {
                    xml.appendElementText(value);
                    hasValue = true;
                } else if (xml.nameIs(QLatin1String("f"))) {
                    hasFormula = true;
                    xml.skipElement();
                } else if (xml.nameIs(QLatin1String("is"))) {
                    inlineText = readStringItem(xml);
                    hasInline = true;
                } else {
                    xml.skipElement();
                }
            }
            // Leaves for the error check after the main loop, so that a half-read cell is not
            // stored.
            if (!xml.ok())
                break;

            Cell cell;
            cell.col = col;
            cell.row = row;
            cell.style = ctx.styles.styleOf(xf);
            const NumberFormat& format = ctx.styles.formatOf(xf);
            const auto here = [col, row] { return cellName(col, row); };
            const QStringView trimmed = QStringView(value).trimmed();
            // The formula itself is not kept, so without a cached result the cell has no text; it
            // is counted here and stored only if its style is not 0.
            if (hasFormula && (!hasValue || value.isEmpty()) && !hasInline) {
                ++ctx.formulasWithoutValue;
            } else if (type == Type::Shared) {
                bool ok = false;
                const uint idx = trimmed.toUInt(&ok);
                // A shared string cell fails when the table is absent from the archive; a sheet
                // without such cells still loads.
                if (!ctx.missingSharedStrings.isEmpty())
                    return fail(QStringLiteral("cell %1: uses shared string %2, but %3 is not in "
                                               "the archive")
                                    .arg(here(), value.left(32), ctx.missingSharedStrings));
                if (!ok || idx >= ctx.sharedStrings.size())
                    return fail(
                        QStringLiteral("cell %1: no shared string %2").arg(here(), value.left(32)));
                cell.text = format.formatText(ctx.sharedStrings[idx]);
            } else if (type == Type::Inline) {
                cell.text = format.formatText(hasInline ? inlineText : value);
            } else if (type == Type::Formula) {
                cell.text = format.formatText(decodeEscapes(value));
            } else if (type == Type::Bool) {
                if (hasValue)
                    cell.text = trimmed == QLatin1String("0") ? QStringLiteral("FALSE")
                                                              : QStringLiteral("TRUE");
            } else if (type == Type::Error) {
                cell.text = value;
            } else if (type == Type::Date) {
                if (hasValue) {
                    const std::optional<double> serial =
                        serialOfIsoDate(trimmed.toString(), ctx.date1904);
                    if (!serial)
                        return fail(
                            QStringLiteral("cell %1: bad date \"%2\"").arg(here(), value.left(40)));
                    cell.number = *serial;
                    cell.text = format.formatNumber(*serial, ctx.date1904);
                }
            } else if (type == Type::Number) {
                if (hasValue && !trimmed.isEmpty()) {
                    double v = 0;
                    // std::from_chars() accepts "inf" and "nan", hence the isfinite() test.
                    if (!parseStoredNumber(trimmed, &v) || !std::isfinite(v))
                        return fail(QStringLiteral("cell %1: bad number \"%2\"")
                                        .arg(here(), value.left(40)));
                    cell.number = v;
                    cell.text = format.formatNumber(v, ctx.date1904);
                }
            } else {
                return fail(
                    QStringLiteral("cell %1: unknown cell type \"%2\"").arg(here(), typeName));
            }
            if (cell.text.isEmpty())
                cell.number.reset(); // an empty text would show the number
            // A blank cell in style 0 adds nothing, so it is left out before it uses budget or
            // widens the sheet.
            if (cell.text.isEmpty() && cell.style == 0)
                continue;
            const qsizetype bytes = utf8Length(cell.text);
            if (bytes < 0 || bytes > kMaxTextBytes)
                return fail(
                    QStringLiteral("cell %1: text longer than %2 UTF-8 bytes or not valid Unicode")
                        .arg(here())
                        .arg(kMaxTextBytes));
            // The budget lives in the context and is shared by cells, row sizes and merged ranges.
            // Reaching 0 is still allowed; the next item after that fails.
            if (--ctx.cellBudget < 0)
                return fail(kTooMany);
            // A text of its own counts; one taken from the shared strings
            // was counted there.
            if (!ctx.memory.makeRoom(sheet.cells) ||
                (cell.text.isDetached() && !ctx.memory.charge(ImportMemory::textBytes(cell.text))))
                return fail(ctx.memory.error());
            maxCol = std::max(maxCol, col);
            maxRow = std::max(maxRow, row);
            sheet.cells.push_back(std::move(cell));
        } else if (xml.nameIs(QLatin1String("row"))) {
            const QStringView r = xml.attr(QLatin1String("r"));
            if (r.isEmpty()) {
                ++row;
            } else {
                bool ok = false;
                const long long v = r.toLongLong(&ok);
                if (!ok || v < 1 || v > kMaxRows)
                    return fail(QStringLiteral("bad row number \"%1\"").arg(r.left(32)));
                row = int(v - 1);
            }
            if (row >= kMaxRows)
                return fail(QStringLiteral("more than %1 rows").arg(kMaxRows));
            // Makes the first cell without a reference in this row land on column 0.
            col = -1;
            const bool hidden = on(xml.attr(QLatin1String("hidden")));
            const QStringView ht = xml.attr(QLatin1String("ht"));
            // Rows that give no size cost nothing; a repeated row uses budget again, but its
            // memory is charged once.
            if ((hidden || !ht.isEmpty()) && --ctx.cellBudget < 0)
                return fail(kTooMany);
            // A node of the map of row sizes, about.
            if ((hidden || !ht.isEmpty()) && !rowHeights.contains(row) && !ctx.memory.charge(64))
                return fail(ctx.memory.error());
            // Hidden wins over a given height and is stored as height 0.
            if (hidden) {
                rowHeights[row] = 0;
            } else if (!ht.isEmpty()) {
                bool ok = false;
                const double pt = ht.toDouble(&ok);
                if (ok && std::isfinite(pt) && pt >= 0)
                    rowHeights[row] = std::min(pt * kPixelsPerPoint, kMaxRowHeight);
            }
        } else if (xml.nameIs(QLatin1String("col"))) {
            if (columns.size() >= size_t(kMaxCols))
                return fail(QStringLiteral("more than %1 column ranges").arg(kMaxCols));
            ColumnRange c;
            bool ok1 = false, ok2 = false;
            c.first = xml.attr(QLatin1String("min")).toInt(&ok1) - 1;
            c.last = xml.attr(QLatin1String("max")).toInt(&ok2) - 1;
            if (!ok1 || !ok2 || c.first < 0 || c.last < c.first)
                continue;
            // Cuts a range at the last column allowed; one that starts beyond it becomes empty and
            // is passed over by the loop at the end.
            c.last = std::min(c.last, kMaxCols - 1);
            c.hidden = on(xml.attr(QLatin1String("hidden")));
            bool ok = false;
            const double w = xml.attr(QLatin1String("width")).toDouble(&ok);
            if (ok && std::isfinite(w) && w >= 0)
                c.width = columnPixels(w, digit);
            columns.push_back(c);
        } else if (xml.nameIs(QLatin1String("sheetFormatPr"))) {
            bool ok = false;
            const double base = xml.attr(QLatin1String("baseColWidth")).toDouble(&ok);
            if (ok && base >= 0 && base <= 255)
                baseColWidth = base;
            const double dcw = xml.attr(QLatin1String("defaultColWidth")).toDouble(&ok);
            if (ok && dcw > 0 && dcw <= 255)
                defaultColWidth = dcw;
            const double drh = xml.attr(QLatin1String("defaultRowHeight")).toDouble(&ok);
            // A default height above the limit is ignored, not cut down as a row's own height is.
            if (ok && drh > 0 && drh * kPixelsPerPoint <= kMaxRowHeight)
                sheet.defaultRowHeight = drh * kPixelsPerPoint;
        } else if (xml.nameIs(QLatin1String("sheetView"))) {
            if (xml.attr(QLatin1String("showGridLines")) == QLatin1String("0") ||
                xml.attr(QLatin1String("showGridLines")) == QLatin1String("false"))
                sheet.showGrid = false;
            const QStringView headers = xml.attr(QLatin1String("showRowColHeaders"));
            if (headers == QLatin1String("0") || headers == QLatin1String("false"))
                sheet.showTopLabel = sheet.showSideLabel = false;
        } else if (xml.nameIs(QLatin1String("mergeCell"))) {
            int c0, r0, c1, r1;
            if (!parseRange(xml.attr(QLatin1String("ref")), &c0, &r0, &c1, &r1))
                return fail(QStringLiteral("bad merged range \"%1\"")
                                .arg(xml.attr(QLatin1String("ref")).left(32)));
            if (c0 == c1 && r0 == r1)
                continue; // one cell: nothing to merge
            if (int64_t(sheet.merges.size()) >= ctx.maxMerges)
                return fail(QStringLiteral("more than %1 merged ranges").arg(ctx.maxMerges));
            if (--ctx.cellBudget < 0)
                return fail(kTooMany);
            if (!ctx.memory.makeRoom(sheet.merges))
                return fail(ctx.memory.error());
            // Stored as a corner and a size: B2:D3 becomes column 1, row 1, 3 columns, 2 rows.
            sheet.merges.push_back(Merge{c0, r0, c1 - c0 + 1, r1 - r0 + 1});
            // A merge may reach past the last stored cell, and the sheet must cover it.
            maxCol = std::max(maxCol, c1);
            maxRow = std::max(maxRow, r1);
        } else if (xml.nameIs(QLatin1String("pageSetup")) ||
                   xml.nameIs(QLatin1String("pageSetUpPr")) ||
                   xml.nameIs(QLatin1String("pageMargins")) ||
                   xml.nameIs(QLatin1String("printOptions"))) {
            applyPageElement(xml, sheet);
        } else if (xml.nameIs(QLatin1String("oddFooter"))) {
            // The page-number footer is the one the document can say (p3).
            if (xml.elementText() == QStringLiteral("&C第 &P 页 共 &N 页"))
                sheet.print.p3 = 1;
        } else if (xml.nameIs(QLatin1String("extLst")) ||
                   xml.nameIs(QLatin1String("conditionalFormatting")) ||
                   xml.nameIs(QLatin1String("dataValidations"))) {
            // The loop matches names at any depth, so elements inside these could otherwise be
            // taken for the sheet's own.
            xml.skipElement();
        }
    }
    if (!xml.ok()) {
        *error = xml.error();
        return false;
    }

    // With nothing stored both maxima are still -1, and the sheet is 0 by 0.
    sheet.cols = maxCol + 1;
    sheet.rows = maxRow + 1;
    // Without a given width, the base width plus 5 pixels is rounded up to a multiple of 8: 8
    // characters of 7 pixels make 61, so 64.
    sheet.defaultColWidth = defaultColWidth > 0 ? columnPixels(defaultColWidth, digit)
                                                : std::ceil((baseColWidth * digit + 5) / 8.0) * 8.0;
    // A tiny defaultColWidth can be cut to 0 pixels, which is replaced here.
    if (!(sheet.defaultColWidth > 0))
        sheet.defaultColWidth = 64;
    for (const ColumnRange& c : columns) {
        if (c.width < 0 && !c.hidden)
            continue;
        // Runs after sheet.cols is set, so a range over all columns adds entries only for those in
        // use. Where ranges overlap, the one applied last wins.
        for (int k = c.first; k <= c.last && k < sheet.cols; ++k)
            sheet.colWidths[k] = c.hidden ? 0.0 : c.width;
    }
    for (auto it = rowHeights.begin(); it != rowHeights.end() && it->first < sheet.rows; ++it)
        sheet.rowHeights.insert(*it);
    // Cells are stored in file order, which need not be the sheet's order.
    if (!sheet.cellsSorted())
        sheet.sortCells();
    sheet.invalidateCaches();
    return true;
}

} // namespace zksheet::xlsx
