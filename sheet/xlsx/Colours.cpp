/*
 * Turns the colour references of workbook XML into opaque ARGB values in two stages. Colours::read
 * only records what an element names, and Colours::resolve later looks that up in the theme or
 * palette table and applies the tint. Both tables start with defaults; readTheme and setPalette
 * change them, so they must run before resolve for their colours to count. The built-in tables and
 * parsed colours are plain 0xRRGGBB, and applyTint adds the opaque alpha as the last step.
 */
#include "Colours.h"

#include <algorithm>
#include <cmath>

namespace zksheet::xlsx {

namespace {
// Entries 8 to 15 repeat entries 0 to 7, so indexed 2 and indexed 10 are both red.
constexpr uint32_t kPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
// Scheme order in the theme part: dk1 lt1 dk2 lt2 accent1…6 hlink folHlink.
const char* const kSchemeNames[12] = {"dk1",     "lt1",     "dk2",     "lt2",
                                      "accent1", "accent2", "accent3", "accent4",
                                      "accent5", "accent6", "hlink",   "folHlink"};

// Takes RRGGBB or AARRGGBB and drops the alpha: "80FF0000" gives 0xFF0000. Other lengths and
// non-hex text, the empty string included, give nullopt.
std::optional<uint32_t> parseHex(QStringView hex)
{
    bool ok = false;
    const uint v = hex.toUInt(&ok, 16);
    if (!ok || (hex.size() != 6 && hex.size() != 8))
        return std::nullopt;
    return uint32_t(v) & 0xFFFFFFu;
}
} // namespace

// The theme defaults stand in the order of kSchemeNames, dark before light in each pair; resolve
// depends on that order.
Colours::Colours()
    : theme_{0x000000, 0xFFFFFF, 0x44546A, 0xE7E6E6, 0x5B9BD5, 0xED7D31,
             0xA5A5A5, 0xFFC000, 0x4472C4, 0x70AD47, 0x0563C1, 0x954F72},
      palette_(std::begin(kPalette), std::end(kPalette))
{
}

// An empty palette leaves the current one in place. The length is not checked here, so resolve has
// to compare each index with the actual size.
void Colours::setPalette(std::vector<uint32_t> palette)
{
    if (!palette.empty())
        palette_ = std::move(palette);
}

// Slots for which no readable colour turns up keep their earlier value. Reading stops at the end
// of clrScheme, leaving the rest of the part unread.
void Colours::readTheme(XmlPart& xml)
{
    int slot = -1;
    bool inScheme = false;
    while (xml.next()) {
        if (xml.isStart()) {
            if (xml.name() == QLatin1String("clrScheme")) {
                inScheme = true;
                continue;
            }
            if (!inScheme)
                continue;
            // The slot is remembered across iterations because the colour is in a child element:
            // dk1 sets slot 0, and the srgbClr or sysClr that follows fills it.
            for (int k = 0; k < 12; ++k)
                if (xml.name() == QLatin1String(kSchemeNames[k]))
                    slot = k;
            if (slot < 0)
                continue;
            // The val of a sysClr is a system colour's name, not hex, so its RGB comes from
            // lastClr.
            std::optional<uint32_t> c;
            if (xml.name() == QLatin1String("srgbClr"))
                c = parseHex(xml.attr(QLatin1String("val")));
            else if (xml.name() == QLatin1String("sysClr"))
                c = parseHex(xml.attr(QLatin1String("lastClr")));
            if (c) {
                theme_[size_t(slot)] = *c;
                // Clearing the slot lets only the first readable colour after a scheme name count.
                slot = -1;
            }
        } else if (xml.isEnd(QLatin1String("clrScheme"))) {
            return;
        }
    }
}

// A negative tint scales the lightness towards black, a positive one moves it towards white. White
// at -0.25 has lightness 0.75 and becomes 0xFFBFBFBF; black at 0.5 becomes 0xFF808080.
uint32_t applyTint(uint32_t rgb, double tint)
{
    if (!(tint != 0) || tint < -1 || tint > 1)
        return 0xFF000000u | rgb;
    // RGB to hue, saturation, lightness; change the lightness; back.
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
                 b = (rgb & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0, s = 0, l = (mx + mn) / 2;
    // Greys skip this block, since their zero spread would be a divisor; saturation 0 then makes
    // all three channels equal the lightness.
    if (mx != mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    l = std::clamp(tint < 0 ? l * (1.0 + tint) : l * (1.0 - tint) + tint, 0.0, 1.0);
    // Gives one channel from its position on the hue circle. The wrap at both ends is needed
    // because callers pass the hue shifted by a third either way.
    auto channel = [](double p, double q, double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 0.5)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double nr = l, ng = l, nb = l;
    if (s != 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        nr = channel(p, q, h + 1.0 / 3);
        ng = channel(p, q, h);
        nb = channel(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xFF000000u | byte(nr) << 16 | byte(ng) << 8 | byte(nb);
}

// The first attribute present wins: auto, then rgb, theme, indexed. An rgb that does not parse
// leaves the kind None and does not fall through to theme.
Colours::Ref Colours::read(const XmlPart& xml)
{
    Ref ref;
    const QStringView automatic = xml.attr(QLatin1String("auto"));
    if (automatic == QLatin1String("1") || automatic == QLatin1String("true"))
        return ref;
    bool ok = false;
    const double tint = xml.attr(QLatin1String("tint")).toDouble(&ok);
    if (ok && tint >= -1 && tint <= 1)
        ref.tint = tint;
    if (const QStringView rgb = xml.attr(QLatin1String("rgb")); !rgb.isEmpty()) {
        if (const auto v = parseHex(rgb)) { // the alpha byte is not used by spreadsheets
            ref.kind = Ref::Rgb;
            ref.value = *v;
        }
    } else if (const QStringView th = xml.attr(QLatin1String("theme")); !th.isEmpty()) {
        const uint i = th.toUInt(&ok);
        if (ok) {
            ref.kind = Ref::Theme;
            ref.value = i;
        }
    } else if (const QStringView ix = xml.attr(QLatin1String("indexed")); !ix.isEmpty()) {
        const uint i = ix.toUInt(&ok);
        if (ok) {
            ref.kind = Ref::Indexed;
            ref.value = i;
        }
    }
    return ref;
}

std::optional<uint32_t> Colours::resolve(const Ref& ref) const
{
    std::optional<uint32_t> base;
    switch (ref.kind) {
    case Ref::None:
        return std::nullopt;
    case Ref::Rgb:
        base = ref.value;
        break;
    case Ref::Theme:
        if (ref.value < 12) {
            // Attribute order lt1 dk1 lt2 dk2 against the scheme's dk1 lt1 dk2 lt2.
            static constexpr int kThemeOrder[12] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
            // theme="0" reads slot 1, which is white by default, and theme="1" reads slot 0.
            // Values from 12 up leave base empty and so give nullopt.
            base = theme_[size_t(kThemeOrder[ref.value])];
        }
        break;
    case Ref::Indexed:
        // The palette is tried first, so a replacement with more than 64 entries overrides the
        // system colours at 64 and 65 as far as it reaches.
        if (ref.value < palette_.size())
            base = palette_[ref.value];
        else if (ref.value == 64)
            base = 0x000000; // system foreground
        else if (ref.value == 65)
            base = 0xFFFFFF; // system background
        break;
    }
    if (!base)
        return std::nullopt;
    return applyTint(*base, ref.tint);
}

} // namespace zksheet::xlsx
