// The text layer of the PDF files we write: what a reader extracts must be
// exactly the cell text.
//
// Qt's PDF writer maps every glyph back to the lowest code point the font
// gives it. CJK fonts share glyphs between an ideograph and its look-alikes
// (Kangxi radicals, extension-A characters), so 一 would read as ⼀. Two
// steps keep the text exact: the cell painter draws the look-alikes in a
// twin face of the same design (LookAlikeRecord), so no glyph of one face
// stands for two drawn characters; then correctPdfText() rewrites the
// character maps (ToUnicode) of those faces after writing, with qpdf.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zksheet::render {

// The look-alike characters a print job drew in the twin face.
struct LookAlikeRecord
{
    std::set<char32_t> drawn;
};

// The family that draws look-alikes: the same glyphs as the control's CJK
// family, in a face of its own.
inline constexpr const char* kLookAlikeFontFamily = "Noto Sans Mono CJK SC";

// A ToUnicode character map: code (CID) to text.
using ToUnicodeMap = std::map<uint32_t, std::u32string>;

// Reads the bfchar and bfrange entries of a ToUnicode CMap; false when it
// cannot be read (the map then holds what was read before).
bool parseToUnicode(const QByteArray& cmap, ToUnicodeMap* out);
// A ToUnicode CMap with two-byte codes holding exactly `map`.
QByteArray writeToUnicode(const ToUnicodeMap& map);

// The faces a job may have drawn Han text with: `fonts` draw preferred
// characters, the twins draw look-alikes.
struct PdfFaces
{
    std::vector<QFont> fonts;
    std::vector<QFont> twins;
};
// The faces of the control's fonts (regular and bold, with and without the
// given style families).
PdfFaces defaultPdfFaces(const std::vector<QString>& extraFamilies = {});

// Rewrites the character maps of the PDF at `path` in place where a glyph of
// one of `faces` is mapped to another character than the one drawn. Leaves
// the file untouched when nothing needs it. False with a reason on failure.
bool correctPdfText(const QString& path, const PdfFaces& faces, const LookAlikeRecord& record,
                    QString* error = nullptr);

} // namespace zksheet::render
