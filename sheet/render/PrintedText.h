// Cell text for a PDF: look-alike characters (a radical that shares its
// glyph with an ideograph) are drawn in the twin face, so that the PDF's
// character map can name every drawn character (see PdfTextLayer.h). The
// twin has the same glyphs and advances: the page looks the same.
#pragma once

#include "PdfTextLayer.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextOption>

class QPainter;

namespace zksheet::view {

// True when `text` holds a character that `font` draws with another's glyph.
bool hasLookAlikes(const QString& text, const QFont& font);

// One line with its baseline starting at `origin`.
void drawPrintedLine(QPainter& p, QPointF origin, const QString& text, const QFont& font,
                     LookAlikeRecord& record);
// Wrapped or multi-line text in `rect`, aligned as `option` says.
void drawPrintedBlock(QPainter& p, const QRectF& rect, const QString& text,
                      const QTextOption& option, const QFont& font, LookAlikeRecord& record);

} // namespace zksheet::view
