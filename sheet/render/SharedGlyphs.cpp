/*
 * Finds which Han characters a font face draws with one and the same glyph, and picks the
 * character each such glyph should stand for. hanFace chooses the face for a font, forCachedFace
 * looks its table up by PostScript name, and forFace builds the table by asking the face for the
 * glyph of every scanned code point and grouping equal answers. A finished table is handed out as
 * const and shared between callers. The lookups then go from a character to its group index, and
 * from there to the preferred character or the whole group.
 */
#include "SharedGlyphs.h"

#include <QFontDatabase>
#include <QMutex>
#include <QRawFont>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <map>

namespace zksheet::render {

namespace {

// Lower ranks are preferred as the character a shared glyph stands for.
int hanRank(char32_t c)
{
    // The order of ranks decides ties: for U+2F00 (rank 4) and U+4E00 (rank 0) on one glyph,
    // U+4E00 wins.
    if (c >= 0x4E00 && c <= 0x9FFF)
        return 0; // unified ideographs
    if (c >= 0x3400 && c <= 0x4DBF)
        return 1; // extension A
    // The compatibility supplement lies inside this range and is cut out here, so that it reaches
    // rank 3 below.
    if (c >= 0x20000 && c <= 0x3FFFF && !(c >= 0x2F800 && c <= 0x2FA1F))
        return 2; // extensions B and later
    if ((c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F))
        return 3; // compatibility ideographs
    if (c >= 0x2E80 && c <= 0x2FDF)
        return 4; // radicals
    // Rank 5 means "not Han"; isHanCodePoint relies on it being the first rank past the Han
    // blocks.
    return 5;
}

struct Span
{
    // Both ends are inclusive. The spans are in ascending order and skip the surrogates, which are
    // not characters by themselves.
    char32_t first, last;
};
// Where Han glyphs are shared: from the radicals to the end of the BMP (the
// lowest code point of a glyph decides what Qt writes), and the compatibility
// supplement; the later extensions have glyphs of their own.
constexpr Span kScanned[] = {{0x2E80, 0xD7FF}, {0xE000, 0xFFFF}, {0x2F800, 0x2FA1F}};

} // namespace

bool isHanCodePoint(char32_t c)
{
    return hanRank(c) < 5;
}

// Walks the 12-byte records that follow the 6-byte header. Record 2, for example, starts at 6 + 2
// * 12 = 30 and must end by byte 42. A Unicode or Windows record is returned at once; a Macintosh
// one is only kept in case no other turns up.
QByteArray postScriptName(const QRawFont& face)
{
    const QByteArray name = face.fontTable("name");
    if (name.size() < 6)
        return {};
    const auto* d = reinterpret_cast<const uchar*>(name.constData());
    const qsizetype size = name.size();
    const int count = qFromBigEndian<quint16>(d + 2);
    const int strings = qFromBigEndian<quint16>(d + 4);
    QByteArray mac;
    for (int i = 0; i < count; ++i) {
        const qsizetype at = 6 + qsizetype(i) * 12;
        if (at + 12 > size)
            break;
        const int platform = qFromBigEndian<quint16>(d + at);
        const int nameId = qFromBigEndian<quint16>(d + at + 6);
        const int length = qFromBigEndian<quint16>(d + at + 8);
        const qsizetype offset = strings + qsizetype(qFromBigEndian<quint16>(d + at + 10));
        // Offset and length come from the font file, so they are checked against the table's size
        // before any string byte is read.
        if (nameId != 6 || offset + length > size)
            continue;
        if (platform == 3 || platform == 0) {
            QString s;
            for (int k = 0; k + 1 < length; k += 2)
                s += QChar(qFromBigEndian<quint16>(d + offset + k));
            if (!s.isEmpty())
                return s.toLatin1();
        } else if (platform == 1 && mac.isEmpty()) {
            mac = QByteArray(name.constData() + offset, length);
        }
    }
    return mac;
}

std::shared_ptr<const SharedGlyphs> SharedGlyphs::forFace(const QRawFont& face)
{
    // The result is never null: an invalid face or a failed glyph query gives a table without
    // groups, in which each character stands for itself.
    auto table = std::make_shared<SharedGlyphs>();
    if (!face.isValid())
        return table;
    table->psName_ = render::postScriptName(face);

    std::vector<char32_t> codes;
    codes.reserve(0x10000);
    for (const Span& s : kScanned)
        for (char32_t c = s.first; c <= s.last; ++c)
            codes.push_back(c);
    const QString text = QString::fromUcs4(codes.data(), qsizetype(codes.size()));
    // One slot per UTF-16 unit; surrogate pairs fill one.
    std::vector<quint32> glyphs(size_t(text.size()));
    int n = int(glyphs.size());
    // Glyphs are matched to codes by position, so the count must be exactly one per code point, or
    // every later pairing would be shifted.
    if (!face.glyphIndexesForChars(text.constData(), int(text.size()), glyphs.data(), &n) ||
        n != int(codes.size()))
        return table;

    // Codes are visited in ascending order, so each member list comes out ascending too. Glyph 0
    // is the missing-glyph box, and grouping by it would join unrelated characters.
    std::map<quint32, std::vector<char32_t>> byGlyph;
    for (size_t i = 0; i < codes.size(); ++i)
        if (glyphs[i] != 0)
            byGlyph[glyphs[i]].push_back(codes[i]);
    for (auto& [glyph, members] : byGlyph) {
        if (members.size() < 2 || std::none_of(members.begin(), members.end(),
                                               [](char32_t c) { return isHanCodePoint(c); }))
            continue;
        // preferred_ and groups_ grow together, so one index serves both.
        const int index = int(table->groups_.size());
        const char32_t best =
            *std::min_element(members.begin(), members.end(), [](char32_t a, char32_t b) {
                const int ra = hanRank(a), rb = hanRank(b);
                return ra != rb ? ra < rb : a < b;
            });
        for (char32_t c : members)
            table->groupOf_.emplace(c, index);
        table->preferred_.push_back(best);
        table->groups_.push_back(std::move(members));
    }
    return table;
}

QRawFont hanFace(const QFont& font)
{
    // The first family of the list that has Han characters draws them.
    for (const QString& family : font.families()) {
        // Each family is tried alone, and the name is compared afterwards, because Qt may answer
        // with another family when the one asked for is not there.
        QFont one = font;
        one.setFamilies({family});
        const QRawFont face = QRawFont::fromFont(one, QFontDatabase::SimplifiedChinese);
        if (face.isValid() && face.familyName() == family && face.supportsCharacter(0x4E00u))
            return face;
    }
    return QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
}

std::shared_ptr<const SharedGlyphs> SharedGlyphs::forFont(const QFont& font)
{
    return forCachedFace(hanFace(font));
}

std::shared_ptr<const SharedGlyphs> SharedGlyphs::forCachedFace(const QRawFont& face)
{
    static QMutex mutex;
    static std::map<QByteArray, std::shared_ptr<const SharedGlyphs>> cache;
    const QByteArray key = render::postScriptName(face);
    // The lock is held while the table is built, so threads asking for the same face wait and
    // share one table.
    QMutexLocker lock(&mutex);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto table = forFace(face);
    cache.emplace(key, table);
    return table;
}

bool SharedGlyphs::isLookAlike(char32_t c) const
{
    // For a group of U+2F00 and U+4E00 this is true for U+2F00 only; a character outside the
    // groups is never a look-alike.
    const auto it = groupOf_.find(c);
    return it != groupOf_.end() && preferred_[size_t(it->second)] != c;
}

char32_t SharedGlyphs::preferred(char32_t c) const
{
    const auto it = groupOf_.find(c);
    return it == groupOf_.end() ? c : preferred_[size_t(it->second)];
}

const std::vector<char32_t>& SharedGlyphs::group(char32_t c) const
{
    // Static, so that the returned reference stays valid; a reference to a real group lives as
    // long as the table.
    static const std::vector<char32_t> none;
    const auto it = groupOf_.find(c);
    return it == groupOf_.end() ? none : groups_[size_t(it->second)];
}

} // namespace zksheet::render
