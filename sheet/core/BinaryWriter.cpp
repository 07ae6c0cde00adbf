/*
 * Turns a Document into one byte array: a 16-byte header, a style chunk, then one chunk per sheet
 * that holds nested chunks of its own. writeDocument drives the work, and the write helpers append
 * to an Out buffer whose chunk() writes the payload first and fills in its length afterwards.
 * Sheet parts that are empty or equal to their defaults produce no chunk. Values are narrowed by
 * plain casts without range checks, so callers need to pass a document that already keeps the
 * format's limits.
 */
#include "BinaryWriter.h"

#include <bit>
#include <cstring>

namespace zksheet {

namespace {

using namespace binfmt;

// Multi-byte values are put together by shifts, low byte first, so the output does not depend on
// the byte order of the host.
class Out
{
public:
    QByteArray buf;

    void u8(uint8_t v) { buf.append(char(v)); }
    void u16(uint16_t v)
    {
        char b[2] = {char(v & 0xFF), char(v >> 8)};
        buf.append(b, 2);
    }
    void u32(uint32_t v)
    {
        char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        buf.append(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f64(double d)
    {
        uint64_t v = std::bit_cast<uint64_t>(d);
        char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        buf.append(b, 8);
    }
    // Seven bits per byte, low group first, the high bit set while more follow: 300 becomes 0xAC
    // 0x02. Zero still takes one byte, and 32 bits never need more than five.
    void var(uint32_t v)
    {
        char b[5];
        int n = 0;
        do {
            uint8_t byte = v & 0x7F;
            v >>= 7;
            if (v)
                byte |= 0x80;
            b[n++] = char(byte);
        } while (v);
        buf.append(b, n);
    }
    // The length counts UTF-8 bytes, not QString units: "列" is one unit but is written with length
    // 3.
    void str(const QString& s)
    {
        QByteArray u = s.toUtf8();
        var(uint32_t(u.size()));
        buf.append(u);
    }
    // Chunk: tag, length placeholder, payload written by f, length patched.
    template <class F> void chunk(uint32_t t, F&& f)
    {
        u32(t);
        // An offset rather than a pointer, because f may make the buffer reallocate. It also lets
        // chunks nest, each patching its own place.
        qsizetype lenAt = buf.size();
        u32(0);
        f();
        patch32(lenAt, uint32_t(buf.size() - lenAt - 4));
    }
    void patch32(qsizetype at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            buf[at + i] = char((v >> (8 * i)) & 0xFF);
    }
};

// A negative value would wrap to a huge number here, so the differences passed in must not fall
// below zero.
uint32_t u(int v)
{
    return uint32_t(v);
}

void writeBorder(Out& o, const Border& b)
{
    o.u8(b.style);
    o.u32(b.color);
}

void writeStyle(Out& o, const Style& st)
{
    // Built in a buffer of its own because the length in front is a varint, whose size is unknown
    // until the record is complete.
    Out rec;
    rec.str(st.fontFamily);
    rec.f64(st.fontSize);
    rec.u8(uint8_t((st.bold ? kStyleBold : 0) | (st.italic ? kStyleItalic : 0) |
                   (st.underline ? kStyleUnderline : 0) | (st.wrap ? kStyleWrap : 0)));
    rec.u32(st.textColor);
    rec.u32(st.fillColor);
    rec.u8(uint8_t(st.h));
    rec.u8(uint8_t(st.v));
    writeBorder(rec, st.left);
    writeBorder(rec, st.top);
    writeBorder(rec, st.right);
    writeBorder(rec, st.bottom);
    o.var(uint32_t(rec.buf.size()));
    o.buf.append(rec.buf);
}

void writeSizes(Out& o, const std::map<int, double>& m)
{
    o.var(uint32_t(m.size()));
    int prev = -1;
    // The map iterates in ascending order, so only the gaps between keys are stored: keys 0, 1, 5
    // are written as 0, 0, 3.
    for (const auto& [k, v] : m) {
        o.var(u(k - prev - 1));
        o.f64(v);
        prev = k;
    }
}

void writeSheet(Out& o, const Sheet& sh)
{
    o.chunk(kShdr, [&] {
        o.str(sh.name);
        o.var(u(sh.cols));
        o.var(u(sh.rows));
        o.f64(sh.defaultColWidth);
        o.f64(sh.defaultRowHeight);
        o.u8(uint8_t((sh.showTopLabel ? kSheetTopLabel : 0) |
                     (sh.showSideLabel ? kSheetSideLabel : 0) | (sh.showGrid ? kSheetGrid : 0)));
    });
    if (!sh.colWidths.empty())
        o.chunk(kColw, [&] { writeSizes(o, sh.colWidths); });
    if (!sh.rowHeights.empty())
        o.chunk(kRowh, [&] { writeSizes(o, sh.rowHeights); });
    if (!sh.cells.empty()) {
        o.chunk(kCell, [&] {
            o.var(uint32_t(sh.cells.size()));
            // Needs cells sorted by row, then column, without duplicates. Within a row the column
            // is stored as a gap, in a new row as itself: (row 0, col 0), (0, 1), (2, 3) give the
            // pairs 0 0, 0 0, 2 3.
            int prevRow = 0, prevCol = -1;
            for (const Cell& c : sh.cells) {
                uint32_t rowDelta = u(c.row - prevRow);
                o.var(rowDelta);
                o.var(rowDelta == 0 ? u(c.col - prevCol - 1) : u(c.col));
                prevRow = c.row;
                prevCol = c.col;
                // The number flag tests presence, not value, so a cell holding 0 keeps its number.
                uint8_t flags =
                    uint8_t((c.text.isEmpty() ? 0 : kCellText) | (c.number ? kCellNumber : 0) |
                            (c.style ? kCellStyle : 0) | (c.input ? kCellInput : 0) |
                            (c.printHide ? kCellPrintHide : 0));
                o.u8(flags);
                if (flags & kCellText)
                    o.str(c.text);
                if (flags & kCellNumber)
                    o.f64(*c.number);
                if (flags & kCellStyle)
                    o.var(c.style);
                if (flags & kCellInput)
                    o.u8(c.input);
            }
        });
    }
    if (!sh.merges.empty()) {
        o.chunk(kMerg, [&] {
            o.var(uint32_t(sh.merges.size()));
            for (const Merge& m : sh.merges) {
                o.var(u(m.col));
                o.var(u(m.row));
                o.var(u(m.cols));
                o.var(u(m.rows));
            }
        });
    }
    if (!(sh.page == PageSetup{})) {
        o.chunk(kPage, [&] {
            const PageSetup& p = sh.page;
            o.u8(uint8_t(p.paper));
            o.u8(uint8_t((p.landscape ? kPageLandscape : 0) | (p.fitToWidth ? kPageFitToWidth : 0) |
                         (p.centerH ? kPageCenterH : 0) | (p.centerV ? kPageCenterV : 0)));
            o.f64(p.marginLeft);
            o.f64(p.marginTop);
            o.f64(p.marginRight);
            o.f64(p.marginBottom);
            o.u16(uint16_t(p.scale));
            // An optional last field: without title rows the payload simply ends after the scale.
            if (p.titleRows != 0)
                o.var(u(p.titleRows));
        });
    }
    if (!(sh.print == PrintParams{})) {
        o.chunk(kPrnt, [&] {
            o.i32(sh.print.p1);
            o.i32(sh.print.p2);
            o.i32(sh.print.p3);
            o.i32(sh.print.p4);
        });
    }
}

} // namespace

QByteArray writeDocument(const Document& doc)
{
    Out o;
    o.buf.reserve(qsizetype(64 + doc.sheets.size() * 64));
    o.buf.append(reinterpret_cast<const char*>(kMagic), 8);
    o.u16(kVersion);
    o.u16(1); // minimum reader version
    o.u32(0); // body length, patched below
    o.chunk(kStyl, [&] {
        // An empty table is written as one default style, so that style index 0 still refers to an
        // entry.
        static const std::vector<Style> kDefaultTable{Style{}};
        const auto& styles = doc.styles.empty() ? kDefaultTable : doc.styles;
        o.var(uint32_t(styles.size()));
        for (const Style& st : styles)
            writeStyle(o, st);
    });
    for (const Sheet& sh : doc.sheets)
        o.chunk(kShet, [&] { writeSheet(o, sh); });
    // Offset 12 follows the magic (8) and the two versions (2 + 2); the length leaves out the
    // header itself.
    o.patch32(12, uint32_t(o.buf.size() - kHeaderSize));
    return o.buf;
}

// Looks at the magic only; a truncated document or one of an unknown version also passes.
bool looksLikeBinaryDocument(const QByteArray& bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.constData(), kMagic, 8) == 0;
}

} // namespace zksheet
