// Colours of a workbook: ARGB values, the indexed palette (which a workbook
// may replace) and the theme's colour scheme, each with an optional tint.
#pragma once

#include "XmlPart.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zksheet::xlsx {

class Colours
{
public:
    Colours(); // the default palette and the default Office theme

    // Reads the colour scheme of a theme part (xl/theme/theme1.xml).
    void readTheme(XmlPart& xml);
    // <indexedColors> of the styles part replaces the palette.
    void setPalette(std::vector<uint32_t> palette);

    // What an element such as <color rgb="FFFF0000"/>, <fgColor theme="4"
    // tint="-0.25"/> or <color indexed="10"/> names; resolved later, once
    // the palette is known.
    struct Ref
    {
        enum Kind : uint8_t
        {
            None,
            Rgb,
            Theme,
            Indexed
        } kind = None;
        uint32_t value = 0;
        double tint = 0;
    };
    static Ref read(const XmlPart& xml);
    // As opaque 0xFFRRGGBB; nullopt for "automatic" or a colour that cannot
    // be resolved.
    std::optional<uint32_t> resolve(const Ref& ref) const;

private:
    std::array<uint32_t, 12> theme_;
    std::vector<uint32_t> palette_;
};

// A tint in -1 … 1 applied to the lightness as spreadsheets do.
uint32_t applyTint(uint32_t rgb, double tint);

} // namespace zksheet::xlsx
