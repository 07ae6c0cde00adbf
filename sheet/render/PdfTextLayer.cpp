/*
 * Corrects the characters that a PDF's fonts report for their glyphs, without touching how the
 * pages look. correctPdfText walks the composite fonts, matches each by PostScript name to a known
 * face in FaceIndex, parses its ToUnicode map, lets correctMap change the entries and serialises
 * the result again. The changed maps are collected first and appended in one incremental update at
 * the end, so a map that can't be read stops the run before anything is written. A face's glyph
 * table is loaded only once its map looks suspect, and that has to happen before correctMap uses
 * it.
 */
#include "PdfTextLayer.h"

#include "CellPainter.h"
#include "SharedGlyphs.h"

#include <QFile>
#include <QFileInfo>
#include <QRawFont>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace zksheet::render {

namespace {

// ---------------------------------------------------------------- CMap text

struct Token
{
    // Word covers whatever is not a hex string or an array bracket: operators, numbers, names and
    // dictionary brackets. End is the default, so an untouched token means the input has run out.
    enum Kind
    {
        Hex,
        Open,
        Close,
        Word,
        End
    } kind = End;
    QByteArray text; // hex digits or the word
};

class Tokens
{
public:
    // Keeps a reference to the bytes, so the array must outlive the tokenizer.
    explicit Tokens(const QByteArray& s) : s_(s) {}
    Token next()
    {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '%') {
                // A comment runs to the end of its line; the line break itself is skipped as white
                // space on the next turn.
                while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r')
                    ++i_;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) {
                ++i_;
            } else {
                break;
            }
        }
        Token t;
        if (i_ >= s_.size())
            return t;
        const char c = s_[i_];
        if (c == '[' || c == ']') {
            ++i_;
            t.kind = c == '[' ? Token::Open : Token::Close;
            return t;
        }
        // A single '<' opens a hex string, while "<<" opens a dictionary and falls through to the
        // word branch.
        if (c == '<' && i_ + 1 < s_.size() && s_[i_ + 1] != '<') {
            ++i_;
            t.kind = Token::Hex;
            while (i_ < s_.size() && s_[i_] != '>') {
                const char h = s_[i_++];
                // Anything but a hex digit is dropped, so white space inside the string does no
                // harm: "<4E 00>" gives "4E00".
                if (std::isxdigit(static_cast<unsigned char>(h)))
                    t.text += h;
            }
            ++i_; // '>'
            return t;
        }
        t.kind = Token::Word;
        const qsizetype start = i_;
        if (c == '<' || c == '>') { // dictionary brackets
            i_ += 2;
        } else {
            // The first character is taken unchecked. A name thereby keeps its leading slash,
            // which would otherwise end the word at once without moving on.
            ++i_;
            while (i_ < s_.size() && !QByteArrayView(" \n\r\t\f[]<>/%").contains(s_[i_]))
                ++i_;
        }
        t.text = s_.mid(start, i_ - start);
        return t;
    }

private:
    const QByteArray& s_;
    qsizetype i_ = 0;
};

std::optional<uint32_t> hexCode(const QByteArray& hex)
{
    // More than eight digits would not fit in 32 bits.
    if (hex.isEmpty() || hex.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint32_t v = hex.toUInt(&ok, 16);
    return ok ? std::optional<uint32_t>(v) : std::nullopt;
}

// UTF-16BE hex to code points; nullopt when malformed.
std::optional<std::u32string> hexText(const QByteArray& hex)
{
    // Each UTF-16 unit takes four digits, so any other length is malformed.
    if (hex.size() % 4 != 0 || hex.isEmpty())
        return std::nullopt;
    std::u32string out;
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint32_t u = hex.mid(i, 4).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // A high surrogate joins with the low one after it: D840 DC0B gives 0x10000 + (0x40 << 10)
        // + 0xB = U+2000B. The extra step of i skips the second unit. A surrogate without its
        // partner is kept as it stands.
        if (u >= 0xD800 && u < 0xDC00 && i + 8 <= hex.size()) {
            const uint32_t lo = hex.mid(i + 4, 4).toUInt(&ok, 16);
            if (ok && lo >= 0xDC00 && lo < 0xE000) {
                out += char32_t(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 4;
                continue;
            }
        }
        out += char32_t(u);
    }
    return out;
}

QByteArray hex4(uint32_t v)
{
    // Pads but never cuts, so the result has four digits only for values up to 0xFFFF.
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

QByteArray utf16Hex(const std::u32string& text)
{
    QByteArray out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            // The inverse of the pairing in hexText: U+2000B less 0x10000 is 0x1000B, whose upper
            // bits give D840 and lower ten bits DC0B.
            const uint32_t v = uint32_t(c) - 0x10000;
            out += hex4(0xD800 + (v >> 10));
            out += hex4(0xDC00 + (v & 0x3FF));
        } else {
            out += hex4(uint32_t(c));
        }
    }
    return out;
}

// ---------------------------------------------------------------- faces

struct Face
{
    // Null until FaceIndex::loadGlyphs has run for this face.
    std::shared_ptr<const SharedGlyphs> glyphs;
    // Decides which rule correctMap applies to the face's entries.
    bool twin = false;
};

// The faces named in a PDF, by PostScript name.
class FaceIndex
{
public:
    explicit FaceIndex(const PdfFaces& faces)
    {
        // The first face of a name wins, so a name found in both lists counts as an ordinary font
        // and not as a twin.
        add(faces.fonts, false);
        add(faces.twins, true);
    }
    // The face of a PDF font, its glyph table made on first need.
    Face* find(const QByteArray& psName)
    {
        const auto it = faces_.find(psName);
        // The pointer stays good while the index lives, as map nodes don't move; a later
        // loadGlyphs fills in the same Face.
        return it == faces_.end() ? nullptr : &it->second.second;
    }
    void loadGlyphs(const QByteArray& psName)
    {
        // Throws for a name that isn't in the index, so call it only after find has succeeded.
        auto& [raw, face] = faces_.at(psName);
        if (!face.glyphs)
            face.glyphs = SharedGlyphs::forCachedFace(raw);
    }

private:
    void add(const std::vector<QFont>& fonts, bool twin)
    {
        for (const QFont& f : fonts) {
            const QRawFont face = hanFace(f);
            const QByteArray name = postScriptName(face);
            if (!name.isEmpty() && !faces_.count(name))
                faces_.emplace(name, std::pair{face, Face{nullptr, twin}});
        }
    }
    // The raw font is kept beside its Face so that the glyph table can still be made later.
    std::map<QByteArray, std::pair<QRawFont, Face>> faces_;
};

// Code points that Qt may have named for a glyph that stands for another
// character: the lowest code point of a glyph shared with an ideograph lies
// below the unified block (radicals, symbols, extension A).
bool mayBeShared(char32_t c)
{
    // For example U+2F00, the radical for "one", is in this range, and the ideograph U+4E00 that
    // looks like it is not.
    return c >= 0x2E80 && c < 0x4E00;
}

// The character each code of the face's map stands for; true when changed.
bool correctMap(ToUnicodeMap& map, const Face& face, const LookAlikeRecord& record)
{
    bool changed = false;
    for (auto& [code, text] : map) {
        // A code that stands for several characters, such as a ligature, is left alone.
        if (text.size() != 1)
            continue;
        const char32_t u = text[0];
        // In an ordinary face only characters from the doubtful range are looked up; in a twin
        // face every single character is.
        if (!face.twin && !mayBeShared(u))
            continue;
        const std::vector<char32_t>& group = face.glyphs->group(u);
        if (group.empty())
            continue;
        char32_t want = face.glyphs->preferred(u);
        if (face.twin) {
            // A twin glyph stands for the look-alike drawn with it.
            want = u;
            // The first look-alike in the group that is also in the record wins. With none there,
            // the entry stays as it is.
            for (char32_t c : group) {
                if (face.glyphs->isLookAlike(c) && record.drawn.count(c)) {
                    want = c;
                    break;
                }
            }
        }
        if (want != u) {
            text = std::u32string(1, want);
            changed = true;
        }
    }
    return changed;
}

// The objects that may be fonts. Qt's writer puts its fonts at the end of the
// file, after the last page: only the objects written after the last page
// are looked at, so that a file of many pages is never read whole. Files of
// another shape are looked at whole.
std::vector<QPDFObjectHandle> fontCandidates(QPDF& pdf)
{
    // The table is keyed by object number, which says nothing about position, so the entries are
    // sorted by offset. Only type 1 entries have a file offset; objects inside object streams are
    // left out here.
    std::vector<std::pair<qpdf_offset_t, QPDFObjGen>> byOffset;
    for (const auto& [og, entry] : pdf.getXRefTable())
        if (entry.getType() == 1)
            byOffset.emplace_back(entry.getOffset(), og);
    std::sort(byOffset.begin(), byOffset.end());
    std::vector<QPDFObjectHandle> tail;
    // Walks back from the end of the file and stops at the first page met, which is the last one
    // written.
    for (auto it = byOffset.rbegin(); it != byOffset.rend(); ++it) {
        QPDFObjectHandle h = pdf.getObject(it->second);
        if (h.isDictionary() && h.getKey("/Type").isNameAndEquals("/Page"))
            return tail;
        tail.push_back(h);
    }
    // No page turned up among the objects with an offset, so the tail can't be told from the rest.
    return pdf.getAllObjects();
}

// Appends new versions of the given streams as an incremental update, so that
// the rest of the file stays as written and is never held in memory.
bool appendUpdate(const QByteArray& file, QPDF& pdf,
                  const std::vector<std::pair<QPDFObjGen, QByteArray>>& streams)
{
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The previous cross-reference section, from the end of the file.
    const qint64 size = f.size();
    // startxref stands near the end of the file. A file shorter than 1024 bytes is read from its
    // start.
    f.seek(std::max<qint64>(0, size - 1024));
    const QByteArray end = f.read(1024);
    // A file that was updated before holds several of these; the last belongs to the newest
    // section.
    const qsizetype at = end.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    // From "startxref\n12345\n%%EOF" this takes the first line after the keyword, 12345.
    const qlonglong previous =
        end.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok)
        return false;

    // The line break keeps the first object apart from the old last line. Offsets count it: in a
    // file of 5000 bytes the first object starts at 5001.
    QByteArray update = "\n";
    std::vector<std::pair<QPDFObjGen, qint64>> offsets;
    for (const auto& [og, map] : streams) {
        offsets.emplace_back(og, size + update.size());
        // Reusing the object and generation numbers makes the new stream take the old one's place,
        // so the fonts that refer to it need no change. The map is written uncompressed, hence a
        // dictionary with nothing but its length.
        update += QByteArray::number(og.getObj()) + ' ' + QByteArray::number(og.getGen()) +
                  " obj\n<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map +
                  "\nendstream\nendobj\n";
    }
    const qint64 xref = size + update.size();
    update += "xref\n";
    for (const auto& [og, offset] : offsets) {
        char entry[32];
        // An entry must be exactly 20 bytes long, including the space before the line break.
        std::snprintf(entry, sizeof entry, "%010lld %05d n \n", static_cast<long long>(offset),
                      og.getGen());
        // Each object gets a subsection of its own, as the numbers need not be consecutive.
        update += QByteArray::number(og.getObj()) + " 1\n" + entry;
    }
    // The copy keeps keys such as /Root. /Size still holds because no new object numbers are used.
    QPDFObjectHandle trailer = pdf.getTrailer().shallowCopy();
    trailer.removeKey("/Prev");
    trailer.removeKey("/XRefStm");
    // Links to the old section, where readers find all the objects that were not replaced.
    trailer.replaceKey("/Prev", QPDFObjectHandle::newInteger(previous));
    update += "trailer\n" + QByteArray::fromStdString(trailer.unparse()) + "\nstartxref\n" +
              QByteArray::number(xref) + "\n%%EOF\n";
    // The flush is part of the result, since a buffered write may fail only there.
    return f.seek(size) && f.write(update) == update.size() && f.flush();
}

} // namespace

// Adds to *out as it reads, so after a false return the map may be partly filled.
bool parseToUnicode(const QByteArray& cmap, ToUnicodeMap* out)
{
    Tokens tokens(cmap);
    enum
    {
        Outside,
        Chars,
        Ranges
    } state = Outside;
    for (Token t = tokens.next(); t.kind != Token::End; t = tokens.next()) {
        // Words outside a block are passed over, including the count before beginbfchar; inside a
        // block, any word but these keywords is an error.
        if (t.kind == Token::Word) {
            if (t.text == "beginbfchar")
                state = Chars;
            else if (t.text == "beginbfrange")
                state = Ranges;
            else if (t.text == "endbfchar" || t.text == "endbfrange")
                state = Outside;
            else if (state != Outside)
                return false;
            continue;
        }
        // Codespace ranges also hold hex strings, but their keywords don't open a block, so the
        // strings are dropped here.
        if (state == Outside)
            continue;
        if (t.kind != Token::Hex)
            return false;
        const std::optional<uint32_t> lo = hexCode(t.text);
        if (!lo)
            return false;
        if (state == Chars) {
            const Token dst = tokens.next();
            const auto text = dst.kind == Token::Hex ? hexText(dst.text) : std::nullopt;
            if (!text)
                return false;
            (*out)[*lo] = *text;
            continue;
        }
        const Token hiToken = tokens.next();
        const std::optional<uint32_t> hi =
            hiToken.kind == Token::Hex ? hexCode(hiToken.text) : std::nullopt;
        // The order of the tests matters: the subtraction is unsigned and would wrap for a
        // reversed range.
        if (!hi || *hi < *lo || *hi - *lo > 0xFFFF)
            return false;
        const Token dst = tokens.next();
        if (dst.kind == Token::Hex) {
            std::optional<std::u32string> text = hexText(dst.text);
            if (!text)
                return false;
            // One destination serves the whole range, its last character counting up: <0010>
            // <0012> <4E00> maps 0x10 to U+4E00, 0x11 to U+4E01 and 0x12 to U+4E02.
            for (uint32_t code = *lo; code <= *hi; ++code) {
                (*out)[code] = *text;
                text->back() = char32_t(uint32_t(text->back()) + 1);
            }
        } else if (dst.kind == Token::Open) {
            uint32_t code = *lo;
            // The array gives one text per code. More texts than codes is an error, while fewer
            // leave the remaining codes unmapped. An array that is never closed fails too, as the
            // End token is not a hex string.
            for (Token e = tokens.next(); e.kind != Token::Close; e = tokens.next()) {
                const auto text = e.kind == Token::Hex ? hexText(e.text) : std::nullopt;
                if (!text || code > *hi)
                    return false;
                (*out)[code++] = *text;
            }
        } else {
            return false;
        }
    }
    // False when the input ends inside a block.
    return state == Outside;
}

QByteArray writeToUnicode(const ToUnicodeMap& map)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // Points into the map instead of copying the texts; the map is not changed while these are in
    // use.
    std::vector<std::pair<uint32_t, const std::u32string*>> entries;
    // Codes above FFFF lie outside the codespace range declared in the header.
    for (const auto& [code, text] : map)
        if (code <= 0xFFFF && !text.empty())
            entries.emplace_back(code, &text);
    // At most 100 entries to a block, as the CMap format asks.
    for (size_t i = 0; i < entries.size(); i += 100) {
        // 250 entries make blocks of 100, 100 and 50.
        const size_t n = std::min<size_t>(100, entries.size() - i);
        out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            out += '<' + hex4(entries[k].first) + "> <" + utf16Hex(*entries[k].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

PdfFaces defaultPdfFaces(const std::vector<QString>& extraFamilies)
{
    PdfFaces faces;
    // Regular and bold are separate faces with their own PostScript names, so each family is
    // listed in both weights.
    for (const bool bold : {false, true}) {
        QFont f;
        f.setFamilies(
            {QString::fromLatin1(kLatinFontFamily), QString::fromLatin1(kDefaultFontFamily)});
        f.setBold(bold);
        faces.fonts.push_back(f);
        for (const QString& family : extraFamilies) {
            QFont g = f;
            g.setFamilies({family});
            faces.fonts.push_back(g);
        }
        QFont twin;
        twin.setFamilies({QString::fromLatin1(kLookAlikeFontFamily)});
        twin.setBold(bold);
        faces.twins.push_back(twin);
    }
    return faces;
}

bool correctPdfText(const QString& path, const PdfFaces& faces, const LookAlikeRecord& record,
                    QString* error)
{
    // Returns false so that callers can report and leave in one statement.
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot correct the text of %1: %2").arg(path, why);
        return false;
    };
    const QByteArray file = QFile::encodeName(path);
    try {
        QPDF pdf;
        pdf.processFile(file.constData());
        FaceIndex index(faces);
        std::vector<std::pair<QPDFObjGen, QByteArray>> replaced; // ToUnicode stream, new map
        // Fonts that are not composite, have no map stream or belong to no known face are passed
        // over, not treated as errors.
        for (QPDFObjectHandle font : fontCandidates(pdf)) {
            if (!font.isDictionary() || !font.getKey("/Type").isNameAndEquals("/Font") ||
                !font.getKey("/Subtype").isNameAndEquals("/Type0"))
                continue;
            QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
            QPDFObjectHandle base = font.getKey("/BaseFont");
            if (!toUnicode.isStream() || !base.isName())
                continue;
            // The name comes with its slash, and a subset adds six letters and a plus:
            // "/ABCDEF+Name" becomes "Name", the form the index uses.
            QByteArray name = QByteArray::fromStdString(base.getName()).mid(1);
            if (name.size() > 7 && name[6] == '+')
                name = name.mid(7); // subset tag
            Face* face = index.find(name);
            if (!face)
                continue;
            // Undoes general-purpose filters such as Flate, so the parser sees plain text.
            const std::shared_ptr<Buffer> data = toUnicode.getStreamData(qpdf_dl_generalized);
            ToUnicodeMap map;
            if (!parseToUnicode(QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                                           qsizetype(data->getSize())),
                                &map))
                return fail(QStringLiteral("unreadable character map of %1")
                                .arg(QString::fromLatin1(name)));
            // Only a map that names a character outside the unified block can
            // be wrong; the face's glyph table is made only then.
            const bool suspect =
                face->twin || std::any_of(map.begin(), map.end(), [](const auto& entry) {
                    return entry.second.size() == 1 && mayBeShared(entry.second[0]);
                });
            if (!suspect)
                continue;
            index.loadGlyphs(name);
            // With no glyph table to go by, or nothing changed, the font keeps its original map.
            if (face->glyphs->empty() || !correctMap(map, *face, record))
                continue;
            // An update replaces objects by number, so the map needs one of its own.
            if (!toUnicode.isIndirect())
                return fail(QStringLiteral("a character map that is not an object of its own"));
            replaced.emplace_back(toUnicode.getObjGen(), writeToUnicode(map));
        }
        // Nothing to correct counts as success, and the file is not opened for writing.
        if (replaced.empty())
            return true;
        if (!appendUpdate(file, pdf, replaced))
            return fail(QStringLiteral("cannot write the file"));
        return true;
    } catch (const std::exception& e) {
        // qpdf reports damaged or unreadable files by throwing; callers get false and the message
        // instead.
        return fail(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace zksheet::render
