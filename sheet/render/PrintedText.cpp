/*
 * Draws cell text so that look-alike characters go into the twin face and are noted for the later
 * character map correction. Both drawing functions first scan the text with twinRanges, which
 * returns the stretches to switch and fills the caller's record. Text without such stretches takes
 * the plain QPainter route; the rest goes through a QTextLayout placed to match it.
 */
#include "PrintedText.h"

#include "SharedGlyphs.h"

#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>

#include <limits>

namespace zksheet::view {

namespace {

// Only characters outside the unified block can be look-alikes; most text
// never needs the font's table.
bool mayBeLookAlike(char32_t c)
{
    // The range tests come first and settle most text: 一 (U+4E00) is turned away by them, while ⼀
    // (U+2F00) goes on to isHanCodePoint.
    return c >= 0x2E80 && !(c >= 0x4E00 && c <= 0x9FFF) && isHanCodePoint(c);
}

// Format ranges that put the look-alikes into the twin face.
QList<QTextLayout::FormatRange> twinRanges(const QString& text, const QFont& font,
                                           LookAlikeRecord& record)
{
    QList<QTextLayout::FormatRange> ranges;
    std::shared_ptr<const SharedGlyphs> glyphs;
    QTextCharFormat format; // set at the first look-alike: most texts have none
    bool twinSet = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        // Positions count UTF-16 units, as format ranges do: U+20000 takes two, a lone surrogate
        // one.
        i += c >= 0x10000 ? 2 : 1;
        if (!mayBeLookAlike(c))
            continue;
        if (!glyphs)
            glyphs = SharedGlyphs::forFont(font);
        if (!glyphs->isLookAlike(c))
            continue;
        record.drawn.insert(c);
        if (!twinSet) {
            // Copied from the main font, so size and weight carry over and only the family
            // changes.
            QFont twin = font;
            twin.setFamilies({QString::fromLatin1(kLookAlikeFontFamily)});
            format.setFont(twin);
            twinSet = true;
        }
        // Neighbours share a range: look-alikes at 2, 3 and 5 give {2, 2} and {5, 1}.
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == start)
            ranges.back().length += int(i - start);
        else
            ranges.append({int(start), int(i - start), format});
    }
    return ranges;
}

} // namespace

bool hasLookAlikes(const QString& text, const QFont& font)
{
    // A throwaway record, so that asking does not mark characters as drawn.
    LookAlikeRecord scratch;
    return !twinRanges(text, font, scratch).isEmpty();
}

void drawPrintedLine(QPainter& p, QPointF origin, const QString& text, const QFont& font,
                     LookAlikeRecord& record)
{
    const QList<QTextLayout::FormatRange> ranges = twinRanges(text, font, record);
    if (ranges.isEmpty()) {
        p.setFont(font);
        p.drawText(origin, text);
        return;
    }
    QTextLayout layout(text, font, p.device());
    layout.setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    // Baseline on the main font's, as a plain drawText would place it.
    const QFontMetricsF fm(font, p.device());
    // With a main ascent of 10 and a line ascent of 12 the line sits at -2, its baseline at 10;
    // drawing the layout 10 above the origin puts that baseline on it.
    line.setPosition(QPointF(0, fm.ascent() - line.ascent()));
    layout.draw(&p, origin - QPointF(0, fm.ascent()));
}

void drawPrintedBlock(QPainter& p, const QRectF& rect, const QString& text,
                      const QTextOption& option, const QFont& font, LookAlikeRecord& record)
{
    const QList<QTextLayout::FormatRange> ranges = twinRanges(text, font, record);
    if (ranges.isEmpty()) {
        p.setFont(font);
        p.drawText(rect, text, option);
        return;
    }
    QString laid = text;
    // QTextLayout breaks lines at the separator, not at a newline. One unit replaces one, so the
    // ranges found in the original text still fit.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, p.device());
    layout.setFormats(ranges);
    QTextOption lineOption = option;
    // The layout knows no rectangle height, so vertical alignment is worked out after the lines
    // are stacked.
    lineOption.setAlignment(option.alignment() & Qt::AlignHorizontal_Mask);
    layout.setTextOption(lineOption);
    const QFontMetricsF fm(font, p.device());
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        // A line is never lower than the main font's height, even if its own is smaller: 18
        // against 20 advances by 20.
        y += std::max(line.height(), fm.height());
    }
    layout.endLayout();
    // By now y is the height of all lines. In a rectangle from 0 to 100, 40 of text starts at 60
    // for bottom and 30 for centre; 120 at the bottom starts at -20, above the rectangle.
    double top = rect.top();
    const Qt::Alignment v = option.alignment() & Qt::AlignVertical_Mask;
    if (v & Qt::AlignBottom)
        top = rect.bottom() - y;
    else if (v & Qt::AlignVCenter)
        top = rect.center().y() - y / 2;
    layout.draw(&p, QPointF(rect.left(), top));
}

} // namespace zksheet::view
