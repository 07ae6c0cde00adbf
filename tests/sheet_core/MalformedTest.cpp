// Malformed binary documents: refused whole, with a reason, never a crash.
#include "BinaryFormat.h"
#include "SheetDocument.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

using namespace zksheet;
namespace bf = zksheet::binfmt;

namespace {

// Hand-made binary documents.
struct B
{
    QByteArray b;
    B& u8(uint8_t v)
    {
        b.append(char(v));
        return *this;
    }
    // Low byte first, so a 16-bit value comes out little-endian. u32() and f64() keep the same
    // order, and the tests that poke single header bytes depend on it.
    B& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    B& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    B& f64(double d)
    {
        // The bits are copied unchanged, so NaN, infinity and negative values can be put into a
        // document. Shifting the integer fixes the byte order whatever the host uses.
        uint64_t v = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i)
            u8((v >> (8 * i)) & 0xFF);
        return *this;
    }
    B& var(uint64_t v)
    {
        // Seven bits per byte, lowest group first. The loop runs at least once, so 0 still
        // produces one byte. For example, 300 becomes AC 02: the low bits 2C with the high bit
        // set, then 2.
        do {
            uint8_t x = v & 0x7F;
            v >>= 7;
            // v has already been shifted here, so the high bit is set exactly when more bytes
            // follow. That gives the shortest form; tests that need a longer one write it with
            // u8().
            u8(x | (v ? 0x80 : 0));
        } while (v);
        return *this;
    }
    B& raw(const QByteArray& x)
    {
        b.append(x);
        return *this;
    }
    B& str(const char* s)
    {
        // The length written is the number of UTF-8 bytes, not of characters. The text stops at
        // the first NUL, so other payloads go through raw().
        QByteArray u(s);
        var(uint64_t(u.size()));
        return raw(u);
    }
    B& chunk(uint32_t tag, const QByteArray& payload)
    {
        // The length is a fixed 32-bit field taken from the real payload, so it is truthful. Tests
        // with a lying length write the tag and length by hand.
        u32(tag).u32(uint32_t(payload.size()));
        return raw(payload);
    }
};

QByteArray header(uint32_t bodyLen, uint16_t minReader = 1)
{
    B h;
    // This gives 16 bytes: the magic at 0, the writer's version at 8, the least reader version at
    // 10 and the body length at 12. Tests below overwrite bytes at these offsets, so the order
    // must not change.
    h.raw(QByteArray(reinterpret_cast<const char*>(bf::kMagic), 8))
        .u16(1)
        .u16(minReader)
        .u32(bodyLen);
    return h.b;
}
QByteArray doc(const QByteArray& body, uint16_t minReader = 1)
{
    return header(uint32_t(body.size()), minReader) + body;
}

QByteArray shdr(uint32_t cols = 4, uint32_t rows = 4, uint8_t flags = 7)
{
    // The order is name, columns, rows, default column width, default row height, flags. With the
    // default 7 the three low flag bits are set.
    return B().chunk(bf::kShdr, B().str("S").var(cols).var(rows).f64(64).f64(20).u8(flags).b).b;
}
QByteArray sheet(const QByteArray& inner)
{
    return B().chunk(bf::kShet, inner).b;
}
QByteArray oneSheet(const QByteArray& afterHeader, uint32_t cols = 4, uint32_t rows = 4)
{
    // The sheet header goes in front because a sheet that starts with another chunk is refused
    // with "not SHDR", which would hide the fault a test is after.
    return doc(sheet(shdr(cols, rows) + afterHeader));
}
QByteArray cells(const QByteArray& payload)
{
    // The payload is a count, then for each cell a row step, a column, a flags byte and the fields
    // the flags announce: 1 a text, 2 a number, 4 a style index.
    return B().chunk(bf::kCell, payload).b;
}

// A small valid document with every kind of chunk.
Document smallDoc()
{
    // Tests below rely on these contents: the first sheet is 5 × 6 with a merge at column 0, row
    // 1, and the table has exactly two styles.
    DocumentResult d =
        documentFromJson(R"({"styles": [{}, {"bold": true, "borders": {"left": {"style": "thin"}}}],
    "sheets": [
      {"name": "甲", "cols": 5, "rows": 6, "colWidths": [[1, 90]], "rowHeights": [[2, 30]],
       "showTopLabel": false, "page": {"paper": "A3", "scale": 80}, "print": [0, 1, 0, 0],
       "cells": [{"col": 0, "row": 0, "text": "表头", "input": 5, "style": 1},
                 {"col": 3, "row": 0, "number": 2.5, "text": "2.5"},
                 {"col": 1, "row": 4, "printHide": true}],
       "merges": [{"col": 0, "row": 1, "cols": 2, "rows": 2}]},
      {"name": "乙", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "x"}]}]})");
    EXPECT_TRUE(d.ok()) << d.error.toStdString();
    return *d;
}

void expectRefused(const QByteArray& bytes, const char* reason)
{
    DocumentResult r = readDocument(bytes);
    EXPECT_FALSE(r.ok()) << "accepted: " << reason;
    EXPECT_FALSE(r.error.isEmpty());
    if (!r.ok()) {
        // A substring is enough, so messages may carry more detail around it. The reason is
        // decoded as UTF-8 because one of them contains "×".
        EXPECT_NE(r.error.indexOf(QString::fromUtf8(reason)), -1) << r.error.toStdString();
    }
}

} // namespace

TEST(Malformed, HandMadeValidDocumentReads)
{
    // The first cell has row step 0, column 1 and a text. The second has row step 1, so it lands
    // in row 1, and its column 3 counts from the start of that new row.
    DocumentResult r = readDocument(
        oneSheet(cells(B().var(2).var(0).var(1).u8(1).str("a").var(1).var(3).u8(0).b)));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r->sheets[0].cells.size(), 2u);
    EXPECT_EQ(r->sheets[0].cells[0].col, 1);
    EXPECT_EQ(r->sheets[0].cells[1].row, 1);
    EXPECT_EQ(r->sheets[0].cells[1].col, 3);
    EXPECT_EQ(r->styles.size(), 1u); // no STYL chunk: the default table
}

TEST(Malformed, EveryTruncationIsRefused)
{
    const QByteArray full = writeDocument(smallDoc());
    // The full document has to be accepted first, otherwise the refusals in the loop would prove
    // nothing.
    ASSERT_TRUE(readDocument(full).ok());
    for (qsizetype n = 0; n < full.size(); ++n) {
        DocumentResult r = readDocument(full.left(n));
        EXPECT_FALSE(r.ok()) << "truncation to " << n << " bytes accepted";
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(Malformed, EveryTruncationWithFixedUpLengthIsRefusedOrValid)
{
    // Truncations whose header claims the shorter body: the chunk structure
    // must catch them; whatever is accepted must be valid and re-readable.
    const QByteArray full = writeDocument(smallDoc());
    // Starting at the header size keeps the header whole; the first round has an empty body.
    for (qsizetype n = bf::kHeaderSize; n < full.size(); ++n) {
        QByteArray t = full.left(n);
        const uint32_t len = uint32_t(n - bf::kHeaderSize);
        for (int i = 0; i < 4; ++i)
            t[12 + i] = char((len >> (8 * i)) & 0xFF);
        DocumentResult r = readDocument(t);
        // A cut that falls between two chunks can leave a complete smaller document, so acceptance
        // is allowed here.
        if (r.ok()) {
            EXPECT_EQ(validateDocument(*r), QString());
            EXPECT_TRUE(readDocument(writeDocument(*r)).ok());
        } else {
            EXPECT_FALSE(r.error.isEmpty());
        }
    }
}

TEST(Malformed, EverySingleByteCorruptionIsHandled)
{
    const QByteArray full = writeDocument(smallDoc());
    for (qsizetype i = 0; i < full.size(); ++i)
        for (int v : {0x00, 0xFF, 0x7F, 0x80, full[i] ^ 0x01}) {
            QByteArray t = full;
            t[i] = char(v);
            DocumentResult r = readDocument(t);
            // Either outcome passes, since a changed letter in a text is still a good document.
            // What is accepted must survive being written and read again.
            if (r.ok()) {
                EXPECT_TRUE(readDocument(writeDocument(*r)).ok());
            }
        }
}

TEST(Malformed, BadMagic)
{
    QByteArray d = writeDocument(smallDoc());
    d[1] = 'X';
    expectRefused(d, "bad magic");
    expectRefused(QByteArray("PK\x03\x04 this is a zip"), "bad magic");
    expectRefused(QByteArray(), "truncated header");
    expectRefused(QByteArray("\x89ZKS", 4), "truncated header");
    // This text has 14 bytes, fewer than a header, yet the expected reason is the magic: a wrong
    // start is reported ahead of the missing length.
    expectRefused(QByteArray("{\"sheets\": []}"), "bad magic");
}

TEST(Malformed, HeaderLengthAndVersion)
{
    QByteArray d = writeDocument(smallDoc());
    // The header still claims the old body length, so the three added bytes belong to nothing.
    expectRefused(d + QByteArray(3, '\0'), "3 stray bytes");
    QByteArray later = d;
    later[10] = 2; // needs a reader of version 2
    expectRefused(later, "needs a reader of format version 2");
    QByteArray newer = d;
    newer[8] = 7; // written by version 7, readable by version 1: fine
    EXPECT_TRUE(readDocument(newer).ok());
}

TEST(Malformed, UnknownChunksOfALaterVersionAreSkipped)
{
    const QByteArray future = B().chunk(bf::tag("FUTR"), QByteArray(37, '\xAB')).b;
    // SHDR stays first and the foreign chunk comes after it, once before and once after the cells.
    // The document level gets one before the sheet and an empty one at the end.
    const QByteArray body =
        shdr() + future + cells(B().var(1).var(2).var(1).u8(1).str("z").b) + future;
    QByteArray d = doc(future + sheet(body) + B().chunk(bf::tag("XTRA"), QByteArray()).b);
    DocumentResult r = readDocument(d);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r->sheets.size(), 1u);
    ASSERT_EQ(r->sheets[0].cells.size(), 1u);
    EXPECT_EQ(r->sheets[0].cells[0].text, QStringLiteral("z"));
}

TEST(Malformed, LongerRecordsOfALaterVersionAreSkipped)
{
    // A SHDR with two extra bytes at its end and a style record with extra bytes.
    QByteArray hdr =
        B().chunk(bf::kShdr, B().str("S").var(2).var(2).f64(64).f64(20).u8(0).u8(9).u8(9).b).b;
    B style;
    // The font name is followed by the size; the byte after the two 32-bit values is the
    // horizontal alignment. The loop adds four borders of a style byte and a colour, 40 bytes in
    // all before the later field.
    style.str("").f64(11).u8(0).u32(0xFF000000).u32(0).u8(0).u8(1);
    for (int i = 0; i < 4; ++i)
        style.u8(0).u32(0xFF000000);
    style.u32(0xDEADBEEF); // a later field
    // Each record is preceded by its own byte length, here 44, which lets a reader step over the
    // four bytes it does not know.
    QByteArray styl =
        B().chunk(bf::kStyl, B().var(1).var(uint64_t(style.b.size())).raw(style.b).b).b;
    DocumentResult r = readDocument(doc(styl + sheet(hdr)));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The flags byte 0 turned the grid off, so the header's fields were read from the right place
    // despite the two extra bytes.
    EXPECT_FALSE(r->sheets[0].showGrid);
}

TEST(Malformed, CountsThatLie)
{
    // Huge counts with a few bytes behind them: refused before any allocation.
    expectRefused(oneSheet(cells(B().var(0xFFFFFFFFu).u8(0).u8(0).u8(0).b)), "cannot fit");
    // A million cells is within what a sheet of this size may hold, so only the lack of bytes can
    // refuse it.
    expectRefused(oneSheet(cells(B().var(1000000).b), 16384, 1048576), "cannot fit");
    // A cell takes at least 3 bytes and 17 × 3 = 51, so the count fits the payload and the limit
    // of 4 × 4 = 16 cells is what refuses it.
    expectRefused(oneSheet(cells(B().var(17).raw(QByteArray(51, '\0')).b)),
                  "exceeds the 4 × 4 cells");
    expectRefused(oneSheet(B().chunk(bf::kMerg, B().var(0x7FFFFFFF).b).b), "cannot fit");
    // An entry is an index of at least one byte and an 8-byte size. Three entries need 27 bytes
    // and only 9 are there.
    expectRefused(oneSheet(B().chunk(bf::kColw, B().var(3).var(0).f64(1).b).b), "cannot fit");
    // Here 5 × 9 = 45 bytes are present, so the count is refused for exceeding the four columns
    // and not for lack of bytes.
    expectRefused(oneSheet(B().chunk(bf::kColw, B().var(5).raw(QByteArray(45, '\0')).b).b),
                  "column widths 5 exceeds 4");
    expectRefused(doc(B().chunk(bf::kStyl, B().var(60000).b).b + sheet(shdr())), "cannot fit");
    // Neither count fits its payload, but 70000 is also over the table's limit and must be
    // reported as such; 60000 is under it.
    expectRefused(doc(B().chunk(bf::kStyl, B().var(70000).b).b + sheet(shdr())), "exceeds 65536");
    // Lengths that lie.
    expectRefused(oneSheet(cells(B().var(1).var(0).var(0).u8(1).var(30000).u8('a').b)),
                  "truncated cell text");
    // No text follows at all, yet the limit is the expected reason: the length is judged before
    // the bytes are looked for. The 30000 above is under the limit and so counts as truncated.
    expectRefused(oneSheet(cells(B().var(1).var(0).var(0).u8(1).var(40000).b)),
                  "cell text 40000 exceeds 32768");
    // A length this close to 2^32 would wrap around if it were added to an offset in 32 bits.
    expectRefused(doc(B().u32(bf::kShet).u32(0xFFFFFFF0u).b), "claims");
    expectRefused(doc(sheet(shdr()) + B().u32(bf::kShet).u32(100).raw(QByteArray(10, 0)).b),
                  "claims 100 bytes");
    // Five bytes are too few for the 8 bytes of tag and length that start a chunk.
    expectRefused(doc(sheet(shdr()) + QByteArray(5, 'x')), "truncated chunk");
    // Varints.
    expectRefused(oneSheet(cells(B().u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x01).b)),
                  "longer than 5 bytes");
    // Five groups of seven bits carry 35 bits. This value is 2^35 - 1, which does not fit in 32
    // bits although the number of bytes is allowed.
    expectRefused(oneSheet(cells(B().u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x7F).b)), "too large");
    // 81 00 decodes to 1, which the single byte 01 also says. Refusing the longer form leaves one
    // spelling for each value.
    expectRefused(oneSheet(cells(B().u8(0x81).u8(0x00).b)), "non-minimal");
}

TEST(Malformed, LimitsOfTheSheet)
{
    expectRefused(doc(sheet(shdr(16385, 1))), "column count 16385 exceeds 16384");
    expectRefused(doc(sheet(shdr(1, 1048577))), "row count 1048577 exceeds 1048576");
    QByteArray many;
    // One sheet more than the limit, each as small as the helpers make it.
    for (int i = 0; i < 257; ++i)
        many += sheet(shdr(1, 1));
    expectRefused(doc(many), "more than 256 sheets");
    expectRefused(doc(QByteArray()), "no sheet");
    expectRefused(doc(sheet(QByteArray())), "truncated sheet header chunk");
    expectRefused(doc(sheet(cells(B().var(0).b))), "not SHDR");
    expectRefused(doc(sheet(shdr() + shdr())), "second SHDR");
    expectRefused(oneSheet(cells(B().var(0).b) + cells(B().var(0).b)), "second CELL");
    expectRefused(doc(B().chunk(bf::kStyl, B().var(0).b).b + sheet(shdr())), "empty style table");
    expectRefused(doc(sheet(shdr(1, 1, 0x80))), "unknown sheet flags");
    // NaN compares false with everything, so a check written as "below the minimum or above the
    // maximum" would let it through.
    QByteArray nan = B().chunk(bf::kShdr, B().str("S").var(1).var(1).f64(NAN).f64(20).u8(0).b).b;
    expectRefused(doc(sheet(nan)), "default column width");
    // A default height of 0 is refused, although a single column or row may be given size 0 to
    // hide it.
    QByteArray zero = B().chunk(bf::kShdr, B().str("S").var(1).var(1).f64(64).f64(0).u8(0).b).b;
    expectRefused(doc(sheet(zero)), "default row height");
    // The name's length is written by hand because its bytes are not text: C3 opens a two-byte
    // sequence and 28 cannot continue it.
    expectRefused(
        doc(sheet(
            B().chunk(bf::kShdr, B().var(2).u8(0xC3).u8(0x28).var(1).var(1).f64(64).f64(20).u8(0).b)
                .b)),
        "invalid UTF-8 in sheet name");
}

TEST(Malformed, OutOfRangeCellsMergesAndStyles)
{
    // Cell column 4 in a 4-column sheet; row beyond the sheet; delta overflow.
    expectRefused(oneSheet(cells(B().var(1).var(0).var(4).u8(0).b)), "outside the sheet");
    expectRefused(oneSheet(cells(B().var(1).var(4).var(0).u8(0).b)), "outside the sheet");
    // With row step 0 the column counts from the one after the previous cell: 3 + 1 + 0 = 4, the
    // first column outside.
    expectRefused(oneSheet(cells(B().var(2).var(0).var(3).u8(0).var(0).var(0).u8(0).b)),
                  "outside the sheet");
    // Row 3 plus FFFFFFFF wraps to 2 in 32-bit arithmetic, a row inside the sheet, so the sum must
    // not be taken that way.
    expectRefused(oneSheet(cells(B().var(2).var(3).var(0).u8(0).var(0xFFFFFFFFu).var(0).u8(0).b)),
                  "outside the sheet");
    // Unknown cell flags, non-finite number, style index beyond the table.
    expectRefused(oneSheet(cells(B().var(1).var(0).var(0).u8(0x20).b)), "unknown cell flags");
    expectRefused(oneSheet(cells(B().var(1).var(0).var(0).u8(2).f64(INFINITY).b)), "not finite");
    // Without a STYL chunk the table holds just the default style, so index 1 is already too high.
    expectRefused(oneSheet(cells(B().var(1).var(0).var(0).u8(4).var(1).b)), "refers to style 1");
    // Merges: outside, overlapping, single cell, empty span.
    auto merge = [](std::initializer_list<std::array<uint32_t, 4>> ms) {
        B p;
        // The count comes first, then column, row, columns and rows of each merge as plain values,
        // not as steps from the one before.
        p.var(ms.size());
        for (auto& m : ms)
            p.var(m[0]).var(m[1]).var(m[2]).var(m[3]);
        return B().chunk(bf::kMerg, p.b).b;
    };
    expectRefused(oneSheet(merge({{3, 0, 2, 1}})), "reaches outside");
    expectRefused(oneSheet(merge({{0, 3, 1, 2}})), "reaches outside");
    expectRefused(oneSheet(merge({{0, 0, 2, 2}, {1, 1, 2, 2}})), "overlaps");
    // The last two merges share column 0, rows 2 and 3. The list is not sorted by position, so the
    // overlap has to be found whatever the order.
    expectRefused(oneSheet(merge({{1, 1, 2, 2}, {0, 0, 4, 1}, {0, 2, 1, 2}, {0, 1, 1, 3}})),
                  "overlaps");
    expectRefused(oneSheet(merge({{1, 1, 1, 1}})), "single cell");
    expectRefused(oneSheet(merge({{1, 1, 0, 2}})), "bad merge");
    // These three touch but share no cell and cover the whole 4 × 4 sheet, so neighbours must not
    // be taken for overlaps.
    EXPECT_TRUE(readDocument(oneSheet(merge({{0, 0, 2, 2}, {2, 0, 2, 2}, {0, 2, 4, 2}}))).ok());
    // Sizes out of range, page set-up out of range.
    expectRefused(oneSheet(B().chunk(bf::kColw, B().var(1).var(4).f64(10).b).b), "index 4 outside");
    expectRefused(oneSheet(B().chunk(bf::kRowh, B().var(1).var(0).f64(-1).b).b), "out of range");
    // Indexes after the first count from the one after the previous: 0 + 1 + 3 = 4, while the last
    // row is 3.
    expectRefused(oneSheet(B().chunk(bf::kRowh, B().var(2).var(0).f64(1).var(3).f64(1).b).b),
                  "index 4 outside");
    auto page = [](uint8_t paper, uint8_t flags, double margin, uint16_t scale) {
        return B()
            .chunk(bf::kPage, B().u8(paper)
                                  .u8(flags)
                                  .f64(margin)
                                  .f64(margin)
                                  .f64(margin)
                                  .f64(margin)
                                  .u16(scale)
                                  .b)
            .b;
    };
    // Values at the edge of their ranges are accepted; the refusals that follow go one step beyond
    // in a single field.
    EXPECT_TRUE(readDocument(oneSheet(page(12, 15, 0, 400))).ok());
    expectRefused(oneSheet(page(13, 0, 10, 100)), "paper 13");
    expectRefused(oneSheet(page(0, 16, 10, 100)), "unknown page flags");
    expectRefused(oneSheet(page(0, 0, 501, 100)), "margin");
    expectRefused(oneSheet(page(0, 0, 10, 9)), "scale 9");
    // Styles: bad enums in a record.
    B st;
    // The record is complete and the 4 is its horizontal alignment. The size 11 is valid, so the
    // enum is what gets refused.
    st.str("").f64(11).u8(0).u32(0).u32(0).u8(4).u8(0);
    for (int i = 0; i < 4; ++i)
        st.u8(0).u32(0);
    expectRefused(doc(B().chunk(bf::kStyl, B().var(1).var(uint64_t(st.b.size())).raw(st.b).b).b +
                      sheet(shdr())),
                  "horizontal alignment 4");
    B st2;
    st2.str("").f64(0.5).u8(0).u32(0).u32(0).u8(0).u8(0);
    for (int i = 0; i < 4; ++i)
        st2.u8(0).u32(0);
    expectRefused(doc(B().chunk(bf::kStyl, B().var(1).var(uint64_t(st2.b.size())).raw(st2.b).b).b +
                      sheet(shdr())),
                  "font size");
}

TEST(Malformed, WriterOfAnInvalidModelIsRefusedByTheReader)
{
    Document d = smallDoc();
    // Column 4, row 5 is the last cell of the 5 × 6 sheet. It also sorts after the existing cells,
    // so push_back keeps the order.
    d.sheets[0].cells.push_back(Cell{4, 5, QStringLiteral("ok"), {}, 0, 0, false});
    EXPECT_TRUE(readDocument(writeDocument(d)).ok());
    Document bad = d;
    bad.sheets[0].cells.back().col = 5; // outside the 5 columns
    EXPECT_NE(validateDocument(bad), QString());
    // The writer is handed the broken model as it is; the refusal has to come from the reader.
    EXPECT_FALSE(readDocument(writeDocument(bad)).ok());
    Document bad2 = d;
    // The new merge covers columns 1 and 2, rows 2 and 3, so the two share the cell at column 1,
    // row 2.
    bad2.sheets[0].merges.push_back(Merge{1, 2, 2, 2}); // overlaps the merge at (0,1) 2×2
    EXPECT_NE(validateDocument(bad2), QString());
    EXPECT_FALSE(readDocument(writeDocument(bad2)).ok());
    Document bad3 = d;
    // The table has styles 0 and 1, so 2 is the first index that refers to nothing.
    bad3.sheets[0].cells[0].style = 2;
    EXPECT_FALSE(readDocument(writeDocument(bad3)).ok());
}
