#include "PrintTextMeasure.h"

#include "CellPainter.h"
#include "CellText.h"

#include <limits>

namespace zksheet::render {

const TextFont& PrintTextMeasure::font(const Style& style) const
{
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(style.fontFamily)
                            .arg(style.fontSize)
                            .arg(style.bold)
                            .arg(style.italic)
                            .arg(style.underline);
    auto it = fonts_.find(key);
    if (it == fonts_.end())
        it = fonts_.insert(key, fontForStyle(style));
    return *it;
}

double PrintTextMeasure::width(const QString& line, const Style& style) const
{
    return TextMetrics(font(style)).advance(line);
}

double PrintTextMeasure::textHeight(const QString& text, const Style& style, double width) const
{
    // The painter's own layout, so that a row sized from it holds every line.
    return CellTextLayout(text, font(style), style.wrap ? width : 0).height();
}

double PrintTextMeasure::widthBound(const QString& line, const Style& style) const
{
    // Printable ASCII stays within 1.15 em in the control's fonts (bold
    // included), CJK ideographs and full-width forms within 1 em, each plus a
    // pixel of rounding; anything else is measured.
    const double em = style.fontSize * kDocumentDpi / 72.0;
    double bound = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            bound += 1.15 * em + 1;
        else if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF01 && u <= 0xFF5E))
            bound += em + 1;
        else
            return std::numeric_limits<double>::infinity();
    }
    return style.fontFamily.isEmpty() ? bound : std::numeric_limits<double>::infinity();
}

} // namespace zksheet::render
