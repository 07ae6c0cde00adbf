// Cell text set and drawn one way for the screen, the preview and the paper.
//
// A single line stands on the font's own baseline, whichever faces draw its
// characters, so that Chinese text sits where Latin text does. Lines of a
// block are as tall as the tallest face that draws them, so that no two
// lines overlap and a row sized from them holds them.
//
// On paper, look-alike characters (a radical that shares its glyph with an
// ideograph) are drawn in the twin face, so that the PDF's character map can
// name every drawn character (see PdfTextLayer.h); the twin has the same
// glyphs and advances, so the page looks the same.
//
// A preview records its pages as pictures, which would set the text again
// when replayed, each run of a fallback face on a baseline of its own; there
// the text goes down as the glyphs laid out here, so the preview shows what
// the paper gets.
#pragma once

#include "PdfTextLayer.h"
#include "TextFont.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <vector>

class QPainter;

namespace zksheet::render {

// True when `text` holds a character that `font` draws with another's glyph.
bool hasLookAlikes(const QString& text, const QFont& font);

// One line with its baseline starting at `origin`. `record` (paper for a
// PDF) puts look-alikes into the twin face and notes them.
void drawTextLine(QPainter& p, QPointF origin, const QString& text, const TextFont& font,
                  LookAlikeRecord* record = nullptr);

// One line centred in `rect` (labels, page footers).
void drawCentredLine(QPainter& p, const QRectF& rect, const QString& text, const TextFont& font);

// The lines of a cell's text: broken at newlines and, when `wrapWidth` > 0,
// where a line would pass that width (inside a word wider than it). Sizes
// are in document pixels.
class CellTextLayout
{
public:
    CellTextLayout(const QString& text, const TextFont& font, double wrapWidth,
                   LookAlikeRecord* record = nullptr);
    CellTextLayout(const CellTextLayout&) = delete;
    CellTextLayout& operator=(const CellTextLayout&) = delete;

    int lineCount() const { return int(tops_.size()); }
    double height() const { return height_ / scale_; }
    double width() const { return width_ / scale_; } // of the widest line

    // Draws the lines into `rect`, placed as `alignment` says; lines wholly
    // outside `visible` are left out.
    void draw(QPainter& p, const QRectF& rect, Qt::Alignment alignment, const QRectF& visible);

private:
    QTextLayout layout_;
    double scale_;
    // In the layout's units: the top of each line from the first's, the
    // block's height and its widest line.
    std::vector<double> tops_;
    double height_ = 0, width_ = 0;
};

} // namespace zksheet::render
