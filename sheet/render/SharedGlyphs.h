// Han characters that a font draws with the glyph of another character.
//
// CJK fonts give one glyph to an ideograph and to its look-alikes (a Kangxi
// radical, an extension-A character, a compatibility ideograph). A PDF's text
// layer maps each glyph back to one character, and Qt picks the lowest code
// point, so 一 comes out as the radical ⼀. This table knows, for one face,
// which character each shared glyph should stand for (the preferred one) and
// which characters only look like it.
#pragma once

#include <QByteArray>
#include <QFont>

#include <memory>
#include <unordered_map>
#include <vector>

class QRawFont;

namespace zksheet::render {

class SharedGlyphs
{
public:
    // The table of the face that draws Han text for `font`; cached per face.
    static std::shared_ptr<const SharedGlyphs> forFont(const QFont& font);
    // The table of a face; cached per face.
    static std::shared_ptr<const SharedGlyphs> forCachedFace(const QRawFont& face);
    // Built from a face directly (no cache).
    static std::shared_ptr<const SharedGlyphs> forFace(const QRawFont& face);

    // The face's PostScript name, as a PDF's BaseFont names it.
    const QByteArray& postScriptName() const { return psName_; }
    // True when c shares its glyph and is not the character that glyph stands for.
    bool isLookAlike(char32_t c) const;
    // The character c's glyph stands for (c itself when its glyph is not shared).
    char32_t preferred(char32_t c) const;
    // Every character of c's glyph, ascending (empty when not shared).
    const std::vector<char32_t>& group(char32_t c) const;
    bool empty() const { return groupOf_.empty(); }

private:
    QByteArray psName_;
    std::vector<std::vector<char32_t>> groups_; // ascending members
    std::vector<char32_t> preferred_;           // per group
    std::unordered_map<char32_t, int> groupOf_;
};

// The face that draws Han characters in `font`: the first of its families
// that has them, else Qt's choice for Chinese text.
QRawFont hanFace(const QFont& font);

// The face's PostScript name from its 'name' table (empty when it has none).
QByteArray postScriptName(const QRawFont& face);

// True for code points of the Han blocks (ideographs, their extensions,
// compatibility ideographs and the radicals).
bool isHanCodePoint(char32_t c);

} // namespace zksheet::render
