/*
 * Sets text with Qt's text layout and draws it, either as one line on a given baseline or as a
 * block of lines placed in a rectangle. When the caller passes a record, twinRanges first finds
 * the characters that go to the twin face and notes them there. Lines are measured and placed in
 * layout units, then drawn while a LayoutUnits object maps those units to document pixels. On a
 * painter that records a picture, the laid-out glyph runs are drawn in place of text.
 */
#include "CellText.h"

#include "SharedGlyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace zksheet::render {

namespace {

// Only characters outside the unified block can be look-alikes; most text
// never needs the font's table.
bool mayBeLookAlike(char32_t c)
{
    return c >= 0x2E80 && !(c >= 0x4E00 && c <= 0x9FFF) && isHanCodePoint(c);
}

// Format ranges that put the look-alikes into the twin face.
QList<QTextLayout::FormatRange> twinRanges(const QString& text, const QFont& font,
                                           LookAlikeRecord& record)
{
    // The walk goes by code point, but ranges count UTF-16 units, as QTextLayout expects: a
    // character above U+FFFF at index 3 gives start 3 and length 2. An unpaired surrogate counts
    // as one unit.
    QList<QTextLayout::FormatRange> ranges;
    std::shared_ptr<const SharedGlyphs> glyphs;
    QTextCharFormat format; // set at the first look-alike: most texts have none
    bool twinSet = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        i += c >= 0x10000 ? 2 : 1;
        if (!mayBeLookAlike(c))
            continue;
        if (!glyphs)
            glyphs = SharedGlyphs::forFont(font);
        if (!glyphs->isLookAlike(c))
            continue;
        record.drawn.insert(c);
        if (!twinSet) {
            QFont twin = font;
            twin.setFamilies({QString::fromLatin1(kLookAlikeFontFamily)});
            format.setFont(twin);
            twinSet = true;
        }
        // Neighbouring look-alikes share a range: hits at 4 and 5 give start 4, length 2.
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == start)
            ranges.back().length += int(i - start);
        else
            ranges.append({int(start), int(i - start), format});
    }
    return ranges;
}

// A picture (the preview's page) replays text by setting it again, each
// run of a fallback face on a baseline of its own; glyphs replay as drawn.
bool recordsPicture(const QPainter& p)
{
    const QPaintEngine* engine = p.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

void drawLine(QPainter& p, const QTextLine& line, QPointF origin, bool glyphs)
{
    if (!glyphs) {
        line.draw(&p, origin);
        return;
    }
    for (const QGlyphRun& run : line.glyphRuns())
        p.drawGlyphRun(origin, run);
}

// While alive, the painter draws in layout units (`scale` per document
// pixel), with the document pixel `origin` at 0, 0.
class LayoutUnits
{
public:
    // Qt applies the leftmost factor first: a layout point is divided by the scale, moved by
    // origin, then put through the painter's former transform. With scale 8 and origin (10, 5),
    // layout point (16, 8) lands on document pixel (12, 6).
    LayoutUnits(QPainter& p, QPointF origin, double scale) : p_(p), saved_(p.transform())
    {
        p.setTransform(QTransform::fromScale(1 / scale, 1 / scale) *
                       QTransform::fromTranslate(origin.x(), origin.y()) * saved_);
    }
    // Only the transform is put back; a font set meanwhile stays on the painter.
    ~LayoutUnits() { p_.setTransform(saved_); }
    LayoutUnits(const LayoutUnits&) = delete;
    LayoutUnits& operator=(const LayoutUnits&) = delete;

private:
    QPainter& p_;
    const QTransform saved_;
};

// QTextLayout breaks a line at U+2028, not at a newline. One character replaces one, so ranges
// found in the original text still fit the laid-out text.
QString laidOut(const QString& text)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return laid;
}

} // namespace

// Runs the search that drawing uses, but with a throwaway record, so that asking does not note a
// character as drawn.
bool hasLookAlikes(const QString& text, const QFont& font)
{
    LookAlikeRecord scratch;
    return !twinRanges(text, font, scratch).isEmpty();
}

void drawTextLine(QPainter& p, QPointF origin, const QString& text, const TextFont& font,
                  LookAlikeRecord* record)
{
    const QList<QTextLayout::FormatRange> ranges =
        record ? twinRanges(text, font.font, *record) : QList<QTextLayout::FormatRange>();
    const bool glyphs = recordsPicture(p);
    const LayoutUnits units(p, origin, font.scale);
    if (ranges.isEmpty() && !glyphs) {
        p.setFont(font.font);
        p.drawText(QPointF(0, 0), text);
        return;
    }
    QTextLayout layout(text, font.font);
    layout.setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<int>::max() / 4);
    layout.endLayout();
    // Baseline on the main font's, as a plain drawText would place it.
    const double ascent = QFontMetricsF(font.font).ascent();
    // The two shifts cancel out the line's own ascent: with a main ascent of 10 and a line ascent
    // of 12, the top is set at -2 and drawn from -10, so the baseline falls at -12 + 12 = 0.
    line.setPosition(QPointF(0, ascent - line.ascent()));
    drawLine(p, line, QPointF(0, -ascent), glyphs);
}

// Centres the box from ascent to descent: with ascent 12, descent 4 and the centre at y 50, the
// baseline goes to 54 and the box spans 42 to 58.
void drawCentredLine(QPainter& p, const QRectF& rect, const QString& text, const TextFont& font)
{
    const TextMetrics fm(font);
    const double advance = fm.advance(text);
    drawTextLine(p,
                 QPointF(rect.center().x() - advance / 2,
                         rect.center().y() + (fm.ascent() - fm.descent()) / 2),
                 text, font);
}

CellTextLayout::CellTextLayout(const QString& text, const TextFont& font, double wrapWidth,
                               LookAlikeRecord* record)
    : layout_(laidOut(text), font.font), scale_(font.scale)
{
    if (record)
        layout_.setFormats(twinRanges(text, font.font, *record));
    QTextOption option;
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    layout_.setTextOption(option);
    const double pitch = QFontMetricsF(font.font).lineSpacing();
    const double lineWidth = wrapWidth > 0 ? std::max(wrapWidth, 1.0) * scale_
                                           : double(std::numeric_limits<int>::max() / 4);
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height_));
        tops_.push_back(height_);
        // The font's line spacing is the least a line takes: with a pitch of 20 and line heights
        // of 18 and 25, the tops are 0 and 20 and the block is 45 high.
        height_ += std::max(line.height(), pitch);
        width_ = std::max(width_, line.naturalTextWidth());
    }
    layout_.endLayout();
}

void CellTextLayout::draw(QPainter& p, const QRectF& rect, Qt::Alignment alignment,
                          const QRectF& visible)
{
    // Bottom wins over centre, and neither flag means top. A bottom-aligned block taller than rect
    // starts above it.
    double top = rect.top();
    if (alignment & Qt::AlignBottom)
        top = rect.bottom() - height();
    else if (alignment & Qt::AlignVCenter)
        top = rect.center().y() - height() / 2;
    const bool glyphs = recordsPicture(p);
    // The horizontal origin stays 0 because x below is already a full document position; each
    // line's offset below top was stored in it at layout.
    const LayoutUnits units(p, QPointF(0, top), scale_);
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        const double y = top + tops_[size_t(i)] / scale_;
        if (y + line.height() / scale_ < visible.top() || y > visible.bottom())
            continue;
        const double w = line.naturalTextWidth() / scale_;
        const double x = alignment & Qt::AlignRight     ? rect.right() - w
                         : alignment & Qt::AlignHCenter ? rect.center().x() - w / 2
                                                        : rect.left();
        drawLine(p, line, QPointF(x * scale_, 0), glyphs);
    }
}

} // namespace zksheet::render
