// Fonts for cell text, set at their exact size on every device.
//
// Qt sets a font at a whole number of pixels: 11 pt (14.67 px at 96 dpi)
// would come out at 15 px, 2 % wider than the face's own measure, and a text
// that fills its column in a spreadsheet would be cut on paper. A TextFont
// therefore holds the font at a larger whole pixel size, unhinted, and the
// factor by which text laid out in it is scaled back when measured or drawn:
// its size is exact, and its layout is the same on the screen, in the preview
// and on paper.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace zksheet::render {

struct TextFont
{
    QFont font;       // at a whole pixel size, `scale` times the text's size
    double scale = 1; // layout units per document pixel
};

// `font` (its families, weight, style …) at `pixels` document pixels.
TextFont exactSize(QFont font, double pixels);

// A font's measures in document pixels.
class TextMetrics
{
public:
    explicit TextMetrics(const TextFont& font);
    double advance(const QString& text) const;
    double ascent() const;
    double descent() const;
    double lineSpacing() const;

private:
    QFontMetricsF metrics_;
    double scale_;
};

} // namespace zksheet::render
