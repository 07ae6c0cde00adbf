/*
 * Paints a range of a sheet in layers: grid, fills, texts, then borders, with merged areas drawn
 * from their anchor cell. Each paintCells call makes a FontCache that supplies fonts and widths by
 * style index. drawCellText settles alignment, the shortening of numbers and the run into blank
 * neighbours; textIsCut makes matching decisions without painting, so a change in one usually
 * needs the same change in the other. The column and row label painters work separately but take
 * their positions from the same colX and rowY, so the caller's painter must be set up for sheet
 * coordinates.
 */
#include "CellPainter.h"

#include "CellText.h"
#include "FontTable.h"
#include "Utf.h"

#include <QPainter>
#include <QPen>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zksheet::render {

namespace {

constexpr double kPadX = kCellPadX;
constexpr double kPadY = kCellPadY;
// How far a long text may run into empty neighbours, counted from its own
// cell; also how far outside the painted range we look for such texts. Both
// are fixed, so what a text covers never depends on what is being painted
// (a window of the screen or a printed page).
constexpr int kOverflowCols = 32;
constexpr double kLabelFontPt = 9.0;
// The smallest percentage above 100 that Qt stores (1/64 %): no visible spacing.
constexpr double kNoLigatureSpacing = 100.0 + 1.0 / 64;

QColor argb(uint32_t c)
{
    // The top byte is alpha and is kept: 0x80FF0000 gives a half-transparent red.
    return QColor::fromRgba(c);
}

// The indices are inclusive. The far edges are the starts of the next column and row, so colX and
// rowY are also asked for the position just past the last one.
QRectF cellRect(const Sheet& sh, int c0, int r0, int c1, int r1)
{
    const double x = sh.colX(c0);
    const double y = sh.rowY(r0);
    return QRectF(x, y, sh.colX(c1 + 1) - x, sh.rowY(r1 + 1) - y);
}

bool isHidden(const Cell& cell, const PaintOptions& opt)
{
    return (opt.honourPrintHide && cell.printHide) ||
           (opt.hideOverlayInput && cell.input == kInputOverlayText);
}

// Goes by the stored number alone, so a cell with both a number and a display text is aligned and
// fitted as a number.
bool isNumberCell(const Cell& cell)
{
    return cell.number.has_value();
}

// Fonts and advances are made once per style.
class FontCache
{
public:
    explicit FontCache(const Document& doc) : doc_(doc) {}
    const TextFont& font(uint32_t style)
    {
        // The maps are node-based: a reference returned here stays valid when later styles are
        // added, so callers may hold a font while asking for metrics.
        auto it = fonts_.find(style);
        if (it == fonts_.end())
            it = fonts_.emplace(style, fontForStyle(doc_.style(style))).first;
        return it->second;
    }
    const TextMetrics& metrics(uint32_t style)
    {
        auto it = metrics_.find(style);
        if (it == metrics_.end())
            it = metrics_.emplace(style, TextMetrics(font(style))).first;
        return it->second;
    }
    double advance(uint32_t style, const QString& text) { return metrics(style).advance(text); }

private:
    // Held by reference, so the document must outlive the cache.
    const Document& doc_;
    std::unordered_map<uint32_t, TextFont> fonts_;
    std::unordered_map<uint32_t, TextMetrics> metrics_;
};

// Shorter forms of a number written plainly (`[+-]digits[.digits][e±n]`),
// as General shows it in a narrower column: one decimal fewer each, rounded
// half away from zero, trailing zeros dropped.
std::vector<QString> generalRoundings(const QString& s)
{
    qsizetype i = 0;
    QString sign;
    if (!s.isEmpty() && (s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-')))
        sign = s[i++];
    const qsizetype e = s.indexOf(QLatin1Char('e'), i, Qt::CaseInsensitive);
    const QString exp = e < 0 ? QString() : s.mid(e);
    const QString mant = s.mid(i, (e < 0 ? s.size() : e) - i);
    const qsizetype dot = mant.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? mant : mant.left(dot);
    const QString frac = dot < 0 ? QString() : mant.mid(dot + 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    std::vector<QString> out;
    // Each form is rounded from the original digits, not from the form before it: 12.345 gives
    // 12.35, 12.3 and 12. A number with no decimals gives no shorter form, so its digits are never
    // rounded away.
    for (qsizetype places = frac.size() - 1; places >= 0; --places) {
        QString digits = whole + frac.left(places);
        if (frac[places] >= QLatin1Char('5')) {
            // Carries through a run of nines. For 9.96 at one place the digits are 99 and the next
            // is 6: both turn to 0, a 1 goes in front, and 100 splits into 10 and 0.
            qsizetype k = digits.size() - 1;
            while (k >= 0 && digits[k] == QLatin1Char('9'))
                digits[k--] = QLatin1Char('0');
            if (k < 0)
                digits.prepend(QLatin1Char('1'));
            else
                digits[k] = QChar(digits[k].unicode() + 1);
        }
        QString w = digits.left(digits.size() - places);
        QString f = digits.right(places);
        QString ex = exp;
        if (!exp.isEmpty() && w.size() > whole.size()) {
            // 9.96E+05 rounds to 1.0E+06, not 10.0E+05.
            f = (w.mid(1) + f).left(places);
            w = w.left(1);
            const QString power = exp.mid(1);
            const bool sign =
                power.startsWith(QLatin1Char('+')) || power.startsWith(QLatin1Char('-'));
            const int n = power.toInt() + 1;
            // The exponent goes up by one and keeps its sign style and digit count, so E+05
            // becomes E+06 and E-10 becomes E-09.
            ex = exp.left(1) +
                 (n < 0                                ? QStringLiteral("-")
                  : power.startsWith(QLatin1Char('+')) ? QStringLiteral("+")
                                                       : QString()) +
                 QString::number(std::abs(n))
                     .rightJustified(power.size() - (sign ? 1 : 0), QLatin1Char('0'));
        }
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        // A value that rounds to nothing loses its sign: -0.04 at one place gives 0, not -0.
        const bool zero =
            std::all_of(w.begin(), w.end(), [](QChar c) { return c == QLatin1Char('0'); }) &&
            f.isEmpty();
        out.push_back((zero ? QString() : sign) + w +
                      (f.isEmpty() ? QString() : QLatin1Char('.') + f) + ex);
    }
    return out;
}

bool cellIsBlank(const Sheet& sh, int c, int r)
{
    // A merged cell counts as filled even when it is empty, so a running text stops at the edge of
    // a merge.
    if (sh.mergeAt(c, r))
        return false;
    const Cell* cell = sh.cellAt(c, r);
    return !cell || displayText(*cell).isEmpty();
}

// The columns [left, right] an unwrapped text of width `need` covers: its own
// cell and the empty neighbours it runs into, decided from the sheet alone.
std::pair<int, int> runOnColumns(const Sheet& sh, const Cell& cell, HAlign h, double need)
{
    // The search is bounded by the sheet and by kOverflowCols around the cell, not by the painted
    // range, so the screen and a printed page get the same answer.
    const int lo = std::max(0, cell.col - kOverflowCols);
    const int hi = std::min(sh.cols - 1, cell.col + kOverflowCols);
    double extra = need - sh.colWidth(cell.col);
    int right = cell.col, left = cell.col;
    const bool growRight = h != HAlign::Right;
    const bool growLeft = h != HAlign::Left;
    // A left-aligned text needing 150 in a column of 60 is 90 short; two blank neighbours of 50
    // bring that to 40 and then -10, and the loop ends. A side that meets a filled cell meets it
    // again on the next pass, so it stays stopped.
    while (extra > 0) {
        bool grew = false;
        if (growRight && right + 1 <= hi && cellIsBlank(sh, right + 1, cell.row)) {
            ++right;
            extra -= sh.colWidth(right) * (growLeft ? 2 : 1);
            grew = true;
        }
        if (growLeft && extra > 0 && left - 1 >= lo && cellIsBlank(sh, left - 1, cell.row)) {
            --left;
            extra -= sh.colWidth(left) * (growRight ? 2 : 1);
            grew = true;
        }
        if (!grew)
            break;
    }
    return {left, right};
}

// General alignment depends on the content: numbers go right, other text goes left.
HAlign effectiveAlign(const Cell& cell, const Style& st)
{
    if (st.h != HAlign::General)
        return st.h;
    return isNumberCell(cell) ? HAlign::Right : HAlign::Left;
}

// Draws one cell's text in one of three ways: a number fitted to its own cell, a wrapped or
// multi-line block, or a single line that may run into blank neighbours. For a merge, rect is the
// whole merged area, and the text neither runs on nor records a span.
void drawCellText(QPainter& p, const Sheet& sh, const Cell& cell, const Style& st, QRectF rect,
                  bool merged, FontCache& fonts, const PaintOptions& opt)
{
    QString text = displayText(cell);
    // A hidden column or row hides its text too, instead of letting it run on.
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const TextFont& font = fonts.font(cell.style);
    const HAlign h = effectiveAlign(cell, st);
    int flags = 0;
    flags |= h == HAlign::Left    ? Qt::AlignLeft
             : h == HAlign::Right ? Qt::AlignRight
                                  : Qt::AlignHCenter;
    flags |= st.v == VAlign::Top      ? Qt::AlignTop
             : st.v == VAlign::Bottom ? Qt::AlignBottom
                                      : Qt::AlignVCenter;

    QRectF clip = rect;
    const bool number = isNumberCell(cell);
    if (number) {
        // A number shows whole, rounded or as #### within its own cell.
        text = fittedNumberText(cell, rect.width() - 2 * kPadX,
                                [&](const QString& t) { return fonts.advance(cell.style, t); });
        if (opt.spans && !merged)
            opt.spans->push_back(TextSpan{cell.col, cell.row, cell.col, cell.col});
    }
    // A number stays on one line even when its style asks for wrapping, since it has already been
    // fitted to the width.
    const bool oneLine = number || (!st.wrap && !text.contains(QLatin1Char('\n')));
    const TextMetrics& fm = fonts.metrics(cell.style);
    const QRectF inner0 = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // Allows for rounding in the sums, so a text that just fits is not clipped for nothing.
    constexpr double kSlack = 0.01;
    if (!oneLine) {
        CellTextLayout lines(text, font, st.wrap ? inner0.width() : 0, opt.lookAlikes);
        p.setPen(opt.colours ? argb(st.textColor) : QColor(Qt::black));
        // Lines taller or wider than the cell are cut at its edges.
        const bool inside =
            lines.height() <= inner0.height() + kSlack && lines.width() <= inner0.width() + kSlack;
        if (!inside) {
            p.save();
            p.setClipRect(clip, Qt::IntersectClip);
        }
        lines.draw(p, inner0, Qt::Alignment(flags), clip);
        if (!inside)
            p.restore();
        return;
    }

    const double advance = fm.advance(text);
    // Both paddings are added to the advance because the column widths it is compared with include
    // them.
    if (!merged && !number) {
        // An unwrapped text runs on into empty neighbours, as in other spreadsheets.
        const auto [left, right] = runOnColumns(sh, cell, h, advance + 2 * kPadX);
        if (opt.spans)
            opt.spans->push_back(TextSpan{cell.col, cell.row, left, right});
        clip =
            QRectF(QPointF(sh.colX(left), rect.top()), QPointF(sh.colX(right + 1), rect.bottom()));
        // The rectangle is made symmetric around the cell's own centre while the clip keeps the
        // real columns. With a clip from 100 to 260 and a centre at 130, half is 130 and the
        // rectangle runs from 0 to 260.
        if (h == HAlign::Center) {
            // Keep the text centred on its own cell.
            const double half =
                std::max(rect.center().x() - clip.left(), clip.right() - rect.center().x());
            rect = QRectF(rect.center().x() - half, rect.top(), 2 * half, rect.height());
        } else {
            rect = clip;
        }
    }

    p.setPen(opt.colours ? argb(st.textColor) : QColor(Qt::black));
    const QRectF inner = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // On the primary font's baseline: a line with Chinese (fallback) glyphs
    // would otherwise sit lower than its Latin neighbours.
    const double x = h == HAlign::Left    ? inner.left()
                     : h == HAlign::Right ? inner.right() - advance
                                          : inner.center().x() - advance / 2;
    // This is a baseline, not a top edge. Centred at 50 with ascent 12 and descent 4 it is 54, so
    // the line covers 42 to 58, evenly about the centre.
    const double y = st.v == VAlign::Top ? inner.top() + fm.ascent()
                     : st.v == VAlign::Bottom
                         ? inner.bottom() - fm.descent()
                         : inner.center().y() + (fm.ascent() - fm.descent()) / 2;
    // A line inside its clip needs none (clipping is costly on paper).
    const bool inside = x >= clip.left() - kSlack && x + advance <= clip.right() + kSlack &&
                        y - fm.ascent() >= clip.top() - kSlack &&
                        y + fm.descent() <= clip.bottom() + kSlack;
    if (!inside) {
        p.save();
        p.setClipRect(clip, Qt::IntersectClip);
    }
    drawTextLine(p, QPointF(x, y), text, font, opt.lookAlikes);
    if (!inside)
        p.restore();
}

void drawBorderLine(QPainter& p, const Border& b, QPointF a, QPointF z, bool colours)
{
    // Checked before the cast to BorderStyle, so a stored value above the known styles draws
    // nothing.
    if (b.style == 0 || b.style > kMaxBorderStyle)
        return;
    QPen pen(colours ? argb(b.color) : QColor(Qt::black));
    // Square caps reach half the line width past each end, which fills the corner where two
    // borders meet. Dashed and dotted lines go back to flat caps, as longer dashes would eat into
    // the gaps.
    pen.setCapStyle(Qt::SquareCap);
    switch (static_cast<BorderStyle>(b.style)) {
    case BorderStyle::Thin:
        pen.setWidthF(1.0);
        break;
    case BorderStyle::Medium:
        pen.setWidthF(2.0);
        break;
    case BorderStyle::Thick:
        pen.setWidthF(3.0);
        break;
    case BorderStyle::Dashed:
        pen.setWidthF(1.0);
        pen.setStyle(Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        break;
    case BorderStyle::Dotted:
        pen.setWidthF(1.0);
        pen.setStyle(Qt::DotLine);
        pen.setCapStyle(Qt::FlatCap);
        break;
    // Two thin lines, each 1.2 to one side of the edge and so 2.4 apart. The exact comparison of x
    // works because both ends of a vertical edge come from the same side of one rectangle.
    case BorderStyle::Double: {
        pen.setWidthF(0.75);
        p.setPen(pen);
        const bool vertical = a.x() == z.x();
        const QPointF off = vertical ? QPointF(1.2, 0) : QPointF(0, 1.2);
        p.drawLine(a - off, z - off);
        p.drawLine(a + off, z + off);
        return;
    }
    case BorderStyle::None:
        return;
    }
    p.setPen(pen);
    p.drawLine(a, z);
}

void drawBorders(QPainter& p, const Style& st, const QRectF& r, bool colours)
{
    drawBorderLine(p, st.top, r.topLeft(), r.topRight(), colours);
    drawBorderLine(p, st.bottom, r.bottomLeft(), r.bottomRight(), colours);
    drawBorderLine(p, st.left, r.topLeft(), r.bottomLeft(), colours);
    drawBorderLine(p, st.right, r.topRight(), r.bottomRight(), colours);
}

// Grid lines of the range, broken where a merge covers the boundary.
void drawGrid(QPainter& p, const Sheet& sh, const CellRange& rg, const std::vector<Merge>& merges,
              const PaintOptions& opt)
{
    QPen pen(opt.gridColor);
    // A cosmetic pen of width 0 is one device pixel wide at any zoom; otherwise the width scales
    // with the painter.
    pen.setWidthF(opt.cosmeticGrid ? 0.0 : opt.gridWidth);
    pen.setCosmetic(opt.cosmeticGrid);
    p.setPen(pen);
    const double top = sh.rowY(rg.r0), bottom = sh.rowY(rg.r1 + 1);
    const double left = sh.colX(rg.c0), right = sh.colX(rg.c1 + 1);
    std::vector<std::pair<double, double>> cuts;
    // Draws one grid line minus the stretches in cuts. From 0 to 100 with cuts 20-40 and 30-60 it
    // draws 0-20 and 60-100. The cuts are sorted first, and taking the larger end handles those
    // that overlap. A merge reaching past the range moves pos beyond the end, and nothing more is
    // drawn.
    auto drawCut = [&](bool vertical, double at, double from, double to) {
        std::sort(cuts.begin(), cuts.end());
        double pos = from;
        for (const auto& [a, b] : cuts) {
            if (a > pos)
                vertical ? p.drawLine(QPointF(at, pos), QPointF(at, a))
                         : p.drawLine(QPointF(pos, at), QPointF(a, at));
            pos = std::max(pos, b);
        }
        if (pos < to)
            vertical ? p.drawLine(QPointF(at, pos), QPointF(at, to))
                     : p.drawLine(QPointF(pos, at), QPointF(to, at));
    };
    // Runs one past the last column to draw the closing edge of the range.
    for (int c = rg.c0; c <= rg.c1 + 1; ++c) {
        // The line after a column of zero width would fall on the line before it, so it is left
        // out, except at the outer edges of the range.
        if (c > rg.c0 && c <= rg.c1 && sh.colWidth(c - 1) <= 0)
            continue;
        cuts.clear();
        // Both comparisons are strict, so a merge keeps its outer lines. One that starts at column
        // 2 and is 3 wide cuts boundaries 3 and 4, not 2 and 5.
        for (const Merge& m : merges)
            if (m.col < c && c < m.col + m.cols)
                cuts.emplace_back(sh.rowY(m.row), sh.rowY(m.row + m.rows));
        drawCut(true, sh.colX(c), top, bottom);
    }
    for (int r = rg.r0; r <= rg.r1 + 1; ++r) {
        if (r > rg.r0 && r <= rg.r1 && sh.rowHeight(r - 1) <= 0)
            continue;
        // The same list is used again for the rows, now holding x ranges instead of y ranges.
        cuts.clear();
        for (const Merge& m : merges)
            if (m.row < r && r < m.row + m.rows)
                cuts.emplace_back(sh.colX(m.col), sh.colX(m.col + m.cols));
        drawCut(false, sh.rowY(r), left, right);
    }
}

} // namespace

// Tells whether a cell's text is not fully visible, from the sheet and the fonts alone. A number
// counts as cut as soon as it is shown rounded or as marks. The comparisons for text allow half a
// pixel before they call it cut.
bool textIsCut(const Document& doc, const Sheet& sh, const Cell& cell)
{
    const QString text = displayText(cell);
    if (text.isEmpty())
        return false;
    const Style& st = doc.style(cell.style);
    FontCache fonts(doc);
    const Merge* m = sh.mergeAt(cell.col, cell.row);
    if (m && (m->col != cell.col || m->row != cell.row))
        return false; // not shown at all: the merge's anchor is
    const int c1 = m ? m->col + m->cols - 1 : cell.col;
    const int r1 = m ? m->row + m->rows - 1 : cell.row;
    const double width = sh.colX(c1 + 1) - sh.colX(cell.col);
    const double height = sh.rowY(r1 + 1) - sh.rowY(cell.row);
    // A hidden column or row shows nothing, so a cell there that has text counts as cut.
    if (width <= 0 || height <= 0)
        return true;
    if (isNumberCell(cell))
        return fittedNumberText(cell, width - 2 * kPadX, [&](const QString& t) {
                   return fonts.advance(cell.style, t);
               }) != text;
    const bool oneLine = !st.wrap && !text.contains(QLatin1Char('\n'));
    if (oneLine) {
        const double need = fonts.advance(cell.style, text) + 2 * kPadX;
        if (m)
            return need > width + 0.5;
        // Uses the same run-on search as the painter, so a text that finds enough blank neighbours
        // is not reported.
        const auto [left, right] = runOnColumns(sh, cell, effectiveAlign(cell, st), need);
        return need > sh.colX(right + 1) - sh.colX(left) + 0.5;
    }
    // Wrapped or several lines: cut when they are taller or wider than the cell.
    const CellTextLayout lines(text, fonts.font(cell.style),
                               st.wrap ? std::max(1.0, width - 2 * kPadX) : 0);
    return lines.height() > height - 2 * kPadY + 0.5 || lines.width() > width - 2 * kPadX + 0.5;
}

// Tries the full text, then the rounded forms from longest to shortest, then a row of # marks. The
// caller supplies the width function and has already taken the padding off the room.
QString fittedNumberText(const Cell& cell, double room,
                         const std::function<double(const QString&)>& advance)
{
    const QString text = displayText(cell);
    if (advance(text) <= room)
        return text;
    double value = 0;
    // Only whether it parses matters here; the value is not used. A display text that is no plain
    // number goes straight to the marks.
    if (parseNumber(text, &value)) {
        for (const QString& shorter : generalRoundings(text.trimmed()))
            if (advance(shorter) <= room)
                return shorter;
    }
    const QString hash = QStringLiteral("#");
    // With room for 35 and a mark 8 wide this gives 4 marks. No room, or negative room, still
    // gives one; the lower bound on the width avoids dividing by zero, and the row ends at 1000.
    const int n = std::max(1, int(std::floor(room / std::max(advance(hash), 0.01))));
    return hash.repeated(std::min(n, 1000));
}

QString columnLabel(int col)
{
    QString s;
    // Counts in letters without a zero digit, hence the n - 1. Column 25 is Z and column 26 is AA;
    // for column 27, n is 28, which gives B, then n is 1, which gives A, so the label is AB.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

QString displayText(const Cell& cell)
{
    // A stored text wins over the number. Without one the number is written with 15 significant
    // digits, which hides binary noise: 0.30000000000000004 shows as 0.3. A cell with neither
    // gives an empty string.
    if (!cell.text.isEmpty() || !cell.number)
        return cell.text;
    return QString::number(*cell.number, 'g', 15);
}

TextFont fontForStyle(const Style& style)
{
    QFont f;
    QStringList families;
    if (!style.fontFamily.isEmpty())
        families << style.fontFamily << substituteFaces(style.fontFamily);
    // Order matters, since Qt takes a glyph from the first family that has it: the style's own
    // face, its substitutes, then the Latin and the default family. Removing duplicates keeps the
    // first mention, so this order holds.
    families << QString::fromLatin1(kLatinFontFamily) << QString::fromLatin1(kDefaultFontFamily);
    families.removeDuplicates();
    f.setFamilies(families);
    // Any letter spacing keeps Qt from joining fi, fl … into ligatures, whose
    // glyphs a PDF's text layer gives back as U+FB01 … instead of letters.
    f.setLetterSpacing(QFont::PercentageSpacing, kNoLigatureSpacing);
    // Spreadsheets set cell text unkerned: a column fitted there holds the
    // sum of the advances.
    f.setKerning(false);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    // The size is clamped before it is turned from points into document pixels, at kDocumentDpi /
    // 72 pixels a point.
    const double pt = std::clamp(style.fontSize, kMinFontSize, kMaxFontSize);
    return exactSize(f, pt * kDocumentDpi / 72.0);
}

TextFont labelFont()
{
    Style s;
    s.fontSize = kLabelFontPt;
    return fontForStyle(s);
}

double rowLabelWidth(int rows)
{
    int digits = 1;
    for (int n = std::max(rows, 1); n >= 10; n /= 10)
        ++digits;
    // Room for at least two digits, so small sheets share one width: 99 rows give 28 and 1234 rows
    // give 42.
    return 14.0 + 7.0 * std::max(digits, 2);
}

void paintCells(QPainter& p, const Document& doc, const Sheet& sh, const CellRange& in,
                const PaintOptions& opt)
{
    if (sh.cols <= 0 || sh.rows <= 0)
        return;
    // The range is cut to the sheet first, so the loops and edge positions below can use it
    // without further checks.
    CellRange rg{std::max(in.c0, 0), std::max(in.r0, 0), std::min(in.c1, sh.cols - 1),
                 std::min(in.r1, sh.rows - 1)};
    if (rg.isEmpty())
        return;

    std::vector<Merge> merges;
    // Collected once, because the grid, the fills, the texts and the borders all need the merges
    // that touch the range.
    sh.forEachMergeIn(rg.c0, rg.r0, rg.c1, rg.r1, [&](const Merge& m) { merges.push_back(m); });
    FontCache fonts(doc);
    const bool wasAntialiased = p.testRenderHint(QPainter::Antialiasing);

    // Fills first; the grid shows only where nothing is filled.
    auto fillOf = [&](const Cell& cell, const QRectF& r) {
        const Style& st = doc.style(cell.style);
        if (opt.colours && st.fillColor != 0 && !isHidden(cell, opt))
            p.fillRect(r, argb(st.fillColor));
    };
    // Drawn before the fills, so a filled cell covers the grid lines under it.
    if (opt.grid)
        drawGrid(p, sh, rg, merges, opt);
    sh.forEachCellIn(rg.c0, rg.r0, rg.c1, rg.r1, [&](const Cell& cell) {
        // Cells under a merge are left to the loop below, which fills the whole area in the
        // anchor's colour.
        if (!merges.empty() && sh.mergeAt(cell.col, cell.row))
            return;
        fillOf(cell, cellRect(sh, cell.col, cell.row, cell.col, cell.row));
    });
    // The anchor is looked up in the sheet because it may lie outside the range when only part of
    // the merge is in view.
    for (const Merge& m : merges)
        if (const Cell* anchor = sh.cellAt(m.col, m.row))
            fillOf(*anchor, cellRect(sh, m.col, m.row, m.col + m.cols - 1, m.row + m.rows - 1));

    // Texts: a few columns either side too, for texts that run into view.
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const int tx0 = std::max(0, rg.c0 - kOverflowCols);
    const int tx1 = std::min(sh.cols - 1, rg.c1 + kOverflowCols);
    sh.forEachCellIn(tx0, rg.r0, tx1, rg.r1, [&](const Cell& cell) {
        if (isHidden(cell, opt) || sh.mergeAt(cell.col, cell.row))
            return;
        const Style& st = doc.style(cell.style);
        // A wrapped text stays within its own cell, so one outside the range cannot reach into it.
        if (!rg.contains(cell.col, cell.row) && st.wrap)
            return;
        drawCellText(p, sh, cell, st, cellRect(sh, cell.col, cell.row, cell.col, cell.row), false,
                     fonts, opt);
    });
    for (const Merge& m : merges) {
        const Cell* anchor = sh.cellAt(m.col, m.row);
        if (!anchor || isHidden(*anchor, opt))
            continue;
        drawCellText(p, sh, *anchor, doc.style(anchor->style),
                     cellRect(sh, m.col, m.row, m.col + m.cols - 1, m.row + m.rows - 1), true,
                     fonts, opt);
    }

    // Borders last, so that neighbours' fills do not cover them; cells just
    // outside the range contribute the edges they share with it.
    if (opt.borders) {
        // Without antialiasing, thin straight lines stay sharp instead of spreading over two pixel
        // rows. The caller's setting is put back at the end.
        p.setRenderHint(QPainter::Antialiasing, false);
        // One cell more on each side, kept within the sheet. The far edges of those cells are
        // drawn too, so a caller that must not show them needs a clip of its own.
        const int bc0 = std::max(0, rg.c0 - 1), br0 = std::max(0, rg.r0 - 1);
        const int bc1 = std::min(sh.cols - 1, rg.c1 + 1), br1 = std::min(sh.rows - 1, rg.r1 + 1);
        sh.forEachCellIn(bc0, br0, bc1, br1, [&](const Cell& cell) {
            if (cell.style == 0 || sh.mergeAt(cell.col, cell.row))
                return;
            drawBorders(p, doc.style(cell.style),
                        cellRect(sh, cell.col, cell.row, cell.col, cell.row), opt.colours);
        });
        for (const Merge& m : merges)
            if (const Cell* anchor = sh.cellAt(m.col, m.row))
                drawBorders(p, doc.style(anchor->style),
                            cellRect(sh, m.col, m.row, m.col + m.cols - 1, m.row + m.rows - 1),
                            opt.colours);
        p.setRenderHint(QPainter::Antialiasing, wasAntialiased);
    }
}

// Draws the strip of column letters: the background in one piece, then for each visible column its
// highlight, its right-hand line and its label. Columns from hiC0 to hiC1 inclusive are
// highlighted; a reversed pair highlights none.
void paintColumnLabels(QPainter& p, const Sheet& sh, int c0, int c1, double y, double height,
                       const LabelColours& colours, int hiC0, int hiC1, bool cosmetic)
{
    c0 = std::max(c0, 0);
    c1 = std::min(c1, sh.cols - 1);
    if (c1 < c0)
        return;
    const double x0 = sh.colX(c0), x1 = sh.colX(c1 + 1);
    p.fillRect(QRectF(x0, y, x1 - x0, height), colours.background);
    const TextFont font = labelFont();
    QPen line(colours.line);
    line.setCosmetic(cosmetic);
    line.setWidthF(cosmetic ? 0.0 : 0.5);
    for (int c = c0; c <= c1; ++c) {
        const double w = sh.colWidth(c);
        // A hidden column gets no label and no line, so a gap in the letters shows where it is.
        if (w <= 0)
            continue;
        const QRectF r(sh.colX(c), y, w, height);
        if (c >= hiC0 && c <= hiC1)
            p.fillRect(r, colours.highlight);
        p.setPen(line);
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(colours.text);
        drawCentredLine(p, r, columnLabel(c), font);
    }
    // The loop leaves the text colour in the painter, so the line pen is set again for the bottom
    // edge.
    p.setPen(line);
    p.drawLine(QPointF(x0, y + height), QPointF(x1, y + height));
}

// The counterpart of paintColumnLabels for rows, with lines below each row and a closing line
// along the right side of the strip. The indices count from 0 but the labels from 1, so row 0 is
// shown as 1.
void paintRowLabels(QPainter& p, const Sheet& sh, int r0, int r1, double x, double width,
                    const LabelColours& colours, int hiR0, int hiR1, bool cosmetic)
{
    r0 = std::max(r0, 0);
    r1 = std::min(r1, sh.rows - 1);
    if (r1 < r0)
        return;
    const double y0 = sh.rowY(r0), y1 = sh.rowY(r1 + 1);
    p.fillRect(QRectF(x, y0, width, y1 - y0), colours.background);
    const TextFont font = labelFont();
    QPen line(colours.line);
    line.setCosmetic(cosmetic);
    line.setWidthF(cosmetic ? 0.0 : 0.5);
    for (int r = r0; r <= r1; ++r) {
        const double h = sh.rowHeight(r);
        if (h <= 0)
            continue;
        const QRectF rect(x, sh.rowY(r), width, h);
        if (r >= hiR0 && r <= hiR1)
            p.fillRect(rect, colours.highlight);
        p.setPen(line);
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
        p.setPen(colours.text);
        drawCentredLine(p, rect, QString::number(r + 1), font);
    }
    p.setPen(line);
    p.drawLine(QPointF(x + width, y0), QPointF(x + width, y1));
}

} // namespace zksheet::render
