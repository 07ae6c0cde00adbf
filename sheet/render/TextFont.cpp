#include "TextFont.h"

#include <algorithm>
#include <cmath>

namespace zksheet::render {

namespace {

// Large enough that advances keep 1/16384 em, small enough that the longest
// cell text at the largest size stays within Qt's 26.6 fixed-point range.
constexpr int kLayoutPixels = 256;

} // namespace

TextFont exactSize(QFont font, double pixels)
{
    const double px = std::max(pixels, 0.01);
    const int whole = std::max(kLayoutPixels, int(std::ceil(px)));
    font.setPixelSize(whole);
    // Hinting would round advances to whole pixels of whatever size a device
    // sets the font at; the face's design advances are the same everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    return TextFont{font, whole / px};
}

TextMetrics::TextMetrics(const TextFont& font) : metrics_(font.font), scale_(font.scale) {}

double TextMetrics::advance(const QString& text) const
{
    return metrics_.horizontalAdvance(text) / scale_;
}

double TextMetrics::ascent() const
{
    return metrics_.ascent() / scale_;
}

double TextMetrics::descent() const
{
    return metrics_.descent() / scale_;
}

double TextMetrics::lineSpacing() const
{
    return metrics_.lineSpacing() / scale_;
}

} // namespace zksheet::render
