/*
 * Turns the styles part into lookup tables in two stages. The read loop collects fonts, fills,
 * borders and cell formats into local lists, with colours kept as unresolved references. Once the
 * whole part is read, the palette is set, and each cell format's indexes are followed to build a
 * Style and a NumberFormat. Equal styles and repeated format ids share one entry, and xfStyle and
 * xfFormat map each cell format to its entries. Those two lists must keep the order of the cell
 * formats in the file, because cells refer to them by position.
 */
#include "WorkbookStyles.h"

#include <QHash>

#include <array>
#include <map>

namespace zksheet::xlsx {

namespace {

// Each cell format adds at most one style, so this cap also keeps the style table within
// kMaxStyles.
constexpr int kMaxItems = kMaxStyles; // fonts, fills, borders, formats, cell formats

// A font as read; the size stays at 11 when the file gives none or one outside the allowed range.
struct Font
{
    QString family;
    double size = 11;
    bool bold = false, italic = false, underline = false;
    Colours::Ref color;
};

// A cell format as read: its indexes point into the lists gathered by readStyles() and are checked
// only when the styles are built.
struct Xf
{
    uint32_t numFmt = 0, font = 0, fill = 0, border = 0;
    HAlign h = HAlign::General;
    VAlign v = VAlign::Bottom; // spreadsheets put text at the bottom unless told
    bool wrap = false;
};

// An element without val counts as on: a bare b element is bold, one with val 0 is not.
bool flagOn(const XmlPart& xml)
{
    const QStringView v = xml.attr(QLatin1String("val"));
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
}

// Folds the file's border styles into codes 1 to 6; 0 means no line, and also covers names not
// listed here. Weight is lost for dashes: mediumDashed gives 4, as dashed does.
uint8_t borderStyle(QStringView s)
{
    if (s == QLatin1String("thin"))
        return 1;
    if (s == QLatin1String("medium"))
        return 2;
    if (s == QLatin1String("thick"))
        return 3;
    if (s == QLatin1String("dashed") || s == QLatin1String("mediumDashed") ||
        s == QLatin1String("dashDot") || s == QLatin1String("mediumDashDot") ||
        s == QLatin1String("slantDashDot"))
        return 4;
    if (s == QLatin1String("dotted") || s == QLatin1String("hair") ||
        s == QLatin1String("dashDotDot") || s == QLatin1String("mediumDashDotDot"))
        return 5;
    if (s == QLatin1String("double"))
        return 6;
    return 0;
}

// A missing or malformed index becomes 0, so such a cell format falls back to the first font, fill
// or border.
uint32_t parseIndex(QStringView v)
{
    bool ok = false;
    const uint n = v.toUInt(&ok);
    return ok ? n : 0;
}

// Serialises a style so that equal styles give equal bytes. The fields are added one by one,
// because copying the struct whole could bring in padding bytes of no fixed value. A field that
// readStyles() sets must be added here too, or styles that differ only in it would be merged.
QByteArray styleKey(const Style& s)
{
    QByteArray k = s.fontFamily.toUtf8();
    k += '\0';
    auto put = [&k](const void* p, size_t n) {
        k.append(static_cast<const char*>(p), qsizetype(n));
    };
    put(&s.fontSize, sizeof s.fontSize);
    const char flags[] = {char(s.bold), char(s.italic), char(s.underline),
                          char(s.wrap), char(s.h),      char(s.v)};
    put(flags, sizeof flags);
    put(&s.textColor, 4);
    put(&s.fillColor, 4);
    for (const Border* b : {&s.left, &s.top, &s.right, &s.bottom}) {
        k += char(b->style);
        put(&b->color, 4);
    }
    return k;
}

} // namespace

bool readStyles(XmlPart& xml, Colours& colours, WorkbookStyles* out, QString* error)
{
    std::map<uint32_t, QString> customFormats;
    std::vector<Font> fonts;
    std::vector<Colours::Ref> fills;
    std::vector<std::array<std::pair<uint8_t, Colours::Ref>, 4>> borders;
    std::vector<Xf> xfs;
    std::vector<uint32_t> palette;

    enum class In
    {
        None,
        Fonts,
        Fills,
        Borders,
        CellXfs,
        Colors
    } in = In::None;
    int side = -1;          // border side being read: 0 left, 1 top, 2 right, 3 bottom
    bool solidFill = false; // the pattern fill being read is solid
    auto tooMany = [&](const char* what) {
        *error = QStringLiteral("styles: more than %1 %2").arg(kMaxItems).arg(QLatin1String(what));
        return false;
    };

    while (xml.next()) {
        if (xml.isEnd()) {
            // Closing a side clears the side variable, so a colour inside a diagonal element,
            // which has no side here, is dropped.
            const QStringView n = xml.name();
            if (n == QLatin1String("fonts") || n == QLatin1String("fills") ||
                n == QLatin1String("borders") || n == QLatin1String("cellXfs") ||
                n == QLatin1String("indexedColors"))
                in = In::None;
            else if (in == In::Borders && side >= 0 &&
                     (n == QLatin1String("left") || n == QLatin1String("start") ||
                      n == QLatin1String("top") || n == QLatin1String("right") ||
                      n == QLatin1String("end") || n == QLatin1String("bottom")))
                side = -1;
            continue;
        }
        if (!xml.isStart())
            continue;
        const QStringView n = xml.name();
        if (n == QLatin1String("numFmt")) {
            if (customFormats.size() >= size_t(kMaxItems))
                return tooMany("number formats");
            customFormats[parseIndex(xml.attr(QLatin1String("numFmtId")))] =
                xml.attr(QLatin1String("formatCode")).toString();
        } else if (n == QLatin1String("fonts")) {
            in = In::Fonts;
        } else if (n == QLatin1String("fills")) {
            in = In::Fills;
        } else if (n == QLatin1String("borders")) {
            in = In::Borders;
        } else if (n == QLatin1String("cellXfs")) {
            in = In::CellXfs;
        } else if (n == QLatin1String("indexedColors")) {
            in = In::Colors;
        } else if (n == QLatin1String("cellStyleXfs") || n == QLatin1String("dxfs")) {
            // Without the skip, a numFmt inside dxfs would replace the cell number format of the
            // same id.
            xml.skipElement(); // named and conditional styles are not cell formats
        } else if (in == In::Colors && n == QLatin1String("rgbColor")) {
            if (palette.size() < 256) {
                bool ok = false;
                const uint v = xml.attr(QLatin1String("rgb")).toUInt(&ok, 16);
                // An unreadable entry still takes its place as 0, so later colours keep their
                // index. The mask drops the alpha byte: FF112233 becomes 112233.
                palette.push_back(ok ? (v & 0xFFFFFFu) : 0);
            }
        } else if (in == In::Fonts) {
            if (n == QLatin1String("font")) {
                if (fonts.size() >= size_t(kMaxItems))
                    return tooMany("fonts");
                fonts.emplace_back();
            } else if (!fonts.empty()) {
                Font& f = fonts.back();
                if (n == QLatin1String("name"))
                    f.family = xml.attr(QLatin1String("val")).toString();
                else if (n == QLatin1String("sz")) {
                    bool ok = false;
                    const double sz = xml.attr(QLatin1String("val")).toDouble(&ok);
                    if (ok && sz >= kMinFontSize && sz <= kMaxFontSize)
                        f.size = sz;
                } else if (n == QLatin1String("b"))
                    f.bold = flagOn(xml);
                else if (n == QLatin1String("i"))
                    f.italic = flagOn(xml);
                else if (n == QLatin1String("u"))
                    f.underline = xml.attr(QLatin1String("val")) != QLatin1String("none");
                else if (n == QLatin1String("color"))
                    f.color = Colours::read(xml);
            }
        } else if (in == In::Fills) {
            if (n == QLatin1String("fill")) {
                if (fills.size() >= size_t(kMaxItems))
                    return tooMany("fills");
                fills.emplace_back();
                solidFill = false;
            } else if (!fills.empty() && n == QLatin1String("patternFill")) {
                // Only a solid pattern takes its foreground colour; any other pattern leaves the
                // fill without one.
                solidFill = xml.attr(QLatin1String("patternType")) == QLatin1String("solid");
            } else if (!fills.empty() && solidFill && n == QLatin1String("fgColor")) {
                fills.back() = Colours::read(xml);
            } else if (!fills.empty() && n == QLatin1String("stop") &&
                       fills.back().kind == Colours::Ref::None) {
                // A gradient shows as its first colour.
                while (xml.next() && !xml.isEnd(QLatin1String("stop")))
                    if (xml.isStart(QLatin1String("color")))
                        fills.back() = Colours::read(xml);
            }
        } else if (in == In::Borders) {
            if (n == QLatin1String("border")) {
                if (borders.size() >= size_t(kMaxItems))
                    return tooMany("borders");
                borders.emplace_back();
                side = -1;
            } else if (!borders.empty()) {
                int s = -1;
                if (n == QLatin1String("left") || n == QLatin1String("start"))
                    s = 0;
                else if (n == QLatin1String("top"))
                    s = 1;
                else if (n == QLatin1String("right") || n == QLatin1String("end"))
                    s = 2;
                else if (n == QLatin1String("bottom"))
                    s = 3;
                if (s >= 0) {
                    side = s;
                    borders.back()[size_t(s)].first = borderStyle(xml.attr(QLatin1String("style")));
                } else if (n == QLatin1String("color") && side >= 0) {
                    borders.back()[size_t(side)].second = Colours::read(xml);
                }
            }
        } else if (in == In::CellXfs) {
            if (n == QLatin1String("xf")) {
                if (xfs.size() >= size_t(kMaxItems))
                    return tooMany("cell formats");
                Xf x;
                x.numFmt = parseIndex(xml.attr(QLatin1String("numFmtId")));
                x.font = parseIndex(xml.attr(QLatin1String("fontId")));
                x.fill = parseIndex(xml.attr(QLatin1String("fillId")));
                x.border = parseIndex(xml.attr(QLatin1String("borderId")));
                xfs.push_back(x);
            } else if (n == QLatin1String("alignment") && !xfs.empty()) {
                Xf& x = xfs.back();
                const QStringView h = xml.attr(QLatin1String("horizontal"));
                // Fill, justify and distributed become Left; a value not matched here leaves
                // General.
                if (h == QLatin1String("left") || h == QLatin1String("fill") ||
                    h == QLatin1String("justify") || h == QLatin1String("distributed"))
                    x.h = HAlign::Left;
                else if (h == QLatin1String("center") || h == QLatin1String("centerContinuous"))
                    x.h = HAlign::Center;
                else if (h == QLatin1String("right"))
                    x.h = HAlign::Right;
                const QStringView v = xml.attr(QLatin1String("vertical"));
                // Bottom and unknown values keep the default from Xf.
                if (v == QLatin1String("top"))
                    x.v = VAlign::Top;
                else if (v == QLatin1String("center") || v == QLatin1String("justify") ||
                         v == QLatin1String("distributed"))
                    x.v = VAlign::Center;
                const QStringView w = xml.attr(QLatin1String("wrapText"));
                x.wrap = w == QLatin1String("1") || w == QLatin1String("true");
            }
        }
    }
    if (!xml.ok()) {
        *error = xml.error();
        return false;
    }
    // This must come before the resolve() calls below: indexed colours depend on the palette,
    // which the file puts after the fonts and fills.
    colours.setPalette(std::move(palette));

    if (!fonts.empty()) {
        out->defaultFontSize = fonts[0].size;
        out->defaultFontFamily = fonts[0].family;
    }
    // Keeps one default cell format, so that index 0 exists in the style table, which is cleared
    // below.
    if (xfs.empty())
        xfs.emplace_back();

    // Number formats: one parsed format per id in use.
    std::map<uint32_t, uint32_t> formatIndex{{0u, 0u}};
    // Maps a style's key to its place in out->styles. If cell formats 0 and 2 look the same and 1
    // differs, xfStyle becomes 0, 1, 0 and two styles are stored.
    QHash<QByteArray, uint32_t> styleIndex;
    // Only styles is cleared. The other lists are appended to, so out must come in fresh, with its
    // default NumberFormat at index 0. The first cell format takes style 0, which is also what
    // styleOf() returns for an index out of range.
    out->styles.clear();
    out->xfStyle.reserve(xfs.size());
    out->xfFormat.reserve(xfs.size());
    for (const Xf& x : xfs) {
        Style st;
        // An index past the end of its list leaves the Style's own defaults.
        if (x.font < fonts.size()) {
            const Font& f = fonts[x.font];
            // The limit is in UTF-8 bytes, not characters; a longer name is dropped rather than
            // cut.
            if (f.family.toUtf8().size() <= kMaxFontFamilyBytes)
                st.fontFamily = f.family;
            st.fontSize = f.size;
            st.bold = f.bold;
            st.italic = f.italic;
            st.underline = f.underline;
            st.textColor = colours.resolve(f.color).value_or(0xFF000000u);
        }
        if (x.fill < fills.size())
            st.fillColor = colours.resolve(fills[x.fill]).value_or(0);
        if (x.border < borders.size()) {
            Border* sides[4] = {&st.left, &st.top, &st.right, &st.bottom};
            for (size_t k = 0; k < 4; ++k) {
                const auto& [style, colour] = borders[x.border][k];
                sides[k]->style = style;
                // A side with no line keeps its default colour; otherwise styles that look the
                // same would get different keys.
                if (style)
                    sides[k]->color = colours.resolve(colour).value_or(0xFF000000u);
            }
        }
        st.h = x.h;
        st.v = x.v;
        st.wrap = x.wrap;
        const QByteArray key = styleKey(st);
        auto it = styleIndex.find(key);
        if (it == styleIndex.end()) {
            // size() is the index the style is about to get, so it is read before the push_back().
            it = styleIndex.insert(key, uint32_t(out->styles.size()));
            out->styles.push_back(st);
        }
        out->xfStyle.push_back(*it);

        auto f = formatIndex.find(x.numFmt);
        if (f == formatIndex.end()) {
            // A format from the file wins over the built-in one of the same id. Id 0 never gets
            // here, as it is seeded with the default format.
            const auto custom = customFormats.find(x.numFmt);
            const QString code =
                custom != customFormats.end() ? custom->second : builtinFormatCode(int(x.numFmt));
            f = formatIndex.emplace(x.numFmt, uint32_t(out->formats.size())).first;
            out->formats.push_back(code.isEmpty() ? NumberFormat() : NumberFormat(code));
        }
        out->xfFormat.push_back(f->second);
    }
    return true;
}

} // namespace zksheet::xlsx
