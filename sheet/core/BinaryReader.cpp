// Defensive reader of the binary form. Every count and length is checked
// against the bytes that remain and against the fixed limits before it is
// used; nothing is reserved for a claimed count that the bytes cannot hold.
// Any failure refuses the whole document with a reason naming the place.
#include "BinaryReader.h"
#include "Utf.h"
#include "Validate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zksheet {

namespace {

using namespace binfmt;

// The low byte of t is the first letter, the order binfmt::tag packs them in, so the result reads
// as in the file. The names end up in QString::arg chains: a '%' let through could form a marker
// such as "%2" and swallow the next argument, so it becomes '?' like the unprintable bytes.
QString tagName(uint32_t t)
{
    QString s;
    for (int i = 0; i < 4; ++i) {
        auto c = char((t >> (8 * i)) & 0xFF);
        s += (c >= 0x20 && c < 0x7F && c != '%') ? QChar(QLatin1Char(c)) : QChar(QLatin1Char('?'));
    }
    return s;
}

// A bounded view of the buffer. All reads check the remaining length; on
// failure they record the first error and return false.
class In
{
public:
    // begin and end are offsets into the whole buffer, not into a parent view, and the caller must
    // ensure begin <= end <= buffer size. Views share base and err, so a position reported from a
    // nested view is still a document offset, and an error raised there is seen by the outermost
    // caller.
    In(const char* base, size_t begin, size_t end, QString* err)
        : base_(base), pos_(begin), end_(end), err_(err)
    {
    }

    size_t pos() const { return pos_; }
    size_t end() const { return end_; }
    // Unsigned: this relies on pos_ never passing end_, which holds because each read checks
    // before it advances.
    size_t remaining() const { return end_ - pos_; }
    bool atEnd() const { return pos_ == end_; }

    // Always returns false, so callers can write "return in.fail(...)". The reported position is
    // pos_ at the time of the call, which is why some readers move pos_ first.
    bool fail(const QString& what)
    {
        // The first error is the one nearest the cause; later ones raised while unwinding must not
        // replace it.
        if (err_->isEmpty())
            *err_ = QStringLiteral("at byte %1: %2").arg(pos_).arg(what);
        return false;
    }
    bool need(size_t n, const char* what)
    {
        // Compares against what is left instead of computing pos_ + n, which could wrap for a huge
        // n.
        if (remaining() < n)
            return fail(QStringLiteral("truncated %1 (needs %2 bytes, %3 left)")
                            .arg(QLatin1String(what))
                            .arg(n)
                            .arg(remaining()));
        return true;
    }
    bool u8(uint8_t& v, const char* what)
    {
        if (!need(1, what))
            return false;
        v = uint8_t(base_[pos_++]);
        return true;
    }
    bool u16(uint16_t& v, const char* what)
    {
        if (!need(2, what))
            return false;
        // Little endian: bytes 34 12 give 0x1234. The uint8_t casts matter because char may be
        // signed, and a byte such as 0x80 would otherwise sign-extend into the upper bits.
        v = uint16_t(uint8_t(base_[pos_]) | uint8_t(base_[pos_ + 1]) << 8);
        pos_ += 2;
        return true;
    }
    bool u32(uint32_t& v, const char* what)
    {
        if (!need(4, what))
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(base_ + pos_);
        // Each byte is widened to uint32_t before the shift; p[3] << 24 on a plain int could
        // overflow into the sign bit.
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        pos_ += 4;
        return true;
    }
    bool f64(double& d, const char* what)
    {
        if (!need(8, what))
            return false;
        const auto* p = reinterpret_cast<const uint8_t*>(base_ + pos_);
        uint64_t v = 0;
        // Goes from the last byte to the first, so the byte at the highest address ends up most
        // significant, whatever the byte order of the machine. Any bit pattern is accepted, NaN
        // and infinities included; range checks are up to the callers.
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[i];
        d = std::bit_cast<double>(v);
        pos_ += 8;
        return true;
    }
    // Unsigned LEB128, at most 5 bytes, value < 2^32, minimal encoding.
    bool var(uint32_t& v, const char* what)
    {
        // 64 bits wide because five groups of 7 bits carry 35 bits; the excess must stay visible
        // for the check against 2^32 - 1 below.
        uint64_t acc = 0;
        for (int i = 0; i < 5; ++i) {
            if (pos_ >= end_)
                return fail(QStringLiteral("truncated %1").arg(QLatin1String(what)));
            uint8_t b = uint8_t(base_[pos_++]);
            // The lowest 7 bits come first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            acc |= uint64_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                // A last byte of zero after the first adds nothing, as in 80 00 for 0. Refusing it
                // leaves exactly one encoding for each value. A single 00 is the normal form of
                // zero, hence i > 0.
                if (i > 0 && b == 0)
                    return fail(
                        QStringLiteral("non-minimal varint in %1").arg(QLatin1String(what)));
                if (acc > 0xFFFFFFFFull)
                    return fail(QStringLiteral("varint too large in %1").arg(QLatin1String(what)));
                v = uint32_t(acc);
                return true;
            }
        }
        return fail(QStringLiteral("varint longer than 5 bytes in %1").arg(QLatin1String(what)));
    }
    // A varint that must be <= max.
    bool varMax(uint32_t& v, uint32_t max, const char* what)
    {
        // Remembered so that the error for a value over the limit names the start of the varint
        // and not the byte after it. v has already been overwritten by then, so callers must not
        // use it after a failure.
        size_t at = pos_;
        if (!var(v, what))
            return false;
        if (v > max) {
            pos_ = at;
            return fail(
                QStringLiteral("%1 %2 exceeds %3").arg(QLatin1String(what)).arg(v).arg(max));
        }
        return true;
    }
    // Length-prefixed UTF-8 string of at most maxBytes bytes.
    bool str(QString& s, int maxBytes, const char* what)
    {
        // The prefix counts bytes, not characters. The limit is checked before the remaining
        // length, so an oversized claim is reported as such even when the bytes are missing as
        // well.
        uint32_t n = 0;
        if (!varMax(n, uint32_t(maxBytes), what))
            return false;
        if (!need(n, what))
            return false;
        const char* p = base_ + pos_;
        if (std::ptrdiff_t bad = firstInvalidUtf8(p, n); bad >= 0) {
            // Moves to the offending byte so that the message points at it and not at the start of
            // the string.
            pos_ += size_t(bad);
            return fail(QStringLiteral("invalid UTF-8 in %1").arg(QLatin1String(what)));
        }
        s = utf8ToString(p, n);
        pos_ += n;
        return true;
    }
    // A count of records of at least minBytes each: refused when the bytes
    // that remain cannot hold that many.
    bool count(uint32_t& n, size_t minBytes, uint32_t max, const char* what)
    {
        if (!varMax(n, max, what))
            return false;
        // The product is taken in 64 bits, since a 32-bit one could wrap and let a huge count
        // through. Example: 1000 cells of at least 3 bytes need 3000 bytes; with 2999 left the
        // count is refused before anything is reserved.
        if (uint64_t(n) * minBytes > remaining())
            return fail(QStringLiteral("%1 %2 cannot fit in the %3 bytes that remain")
                            .arg(QLatin1String(what))
                            .arg(n)
                            .arg(remaining()));
        return true;
    }
    // The next len bytes as a view of their own; this view moves past them.
    bool sub(size_t len, In& out, const QString& what)
    {
        if (len > remaining())
            return fail(QStringLiteral("%1 claims %2 bytes, only %3 left")
                            .arg(what)
                            .arg(len)
                            .arg(remaining()));
        // The new view ends after len bytes, so reading it cannot run into what follows, and
        // whatever it leaves unread is skipped because this view has already moved on.
        out = In(base_, pos_, pos_ + len, err_);
        pos_ += len;
        return true;
    }
    // Next chunk header; the chunk's payload is [pos, pos+len).
    bool chunk(uint32_t& tag, In& payload, const char* what)
    {
        uint32_t len = 0;
        if (!need(kChunkHeaderSize, what))
            return false;
        // The results can be ignored: need() above has vouched for all 8 header bytes.
        u32(tag, what);
        u32(len, what);
        if (len > remaining()) {
            // Steps back so that the error names the start of the chunk. remaining() then includes
            // the header again, which is why its size is subtracted in the message.
            pos_ -= kChunkHeaderSize;
            return fail(QStringLiteral("chunk %1 claims %2 bytes, only %3 left")
                            .arg(tagName(tag))
                            .arg(len)
                            .arg(remaining() - kChunkHeaderSize));
        }
        payload = In(base_, pos_, pos_ + len, err_);
        // Moved past the payload before anyone reads it, so a caller skips an unknown chunk simply
        // by not touching payload.
        pos_ += len;
        return true;
    }

private:
    // Shared by all views of one document and not owned; the byte array and the error string must
    // outlive them.
    const char* base_;
    size_t pos_, end_;
    QString* err_;
};

// Five bytes: style, then colour. The style is range checked even when the colour makes no visible
// difference.
bool readBorder(In& in, Border& b)
{
    if (!in.u8(b.style, "border style") || !in.u32(b.color, "border colour"))
        return false;
    if (b.style > kMaxBorderStyle)
        return in.fail(
            QStringLiteral("border style %1 out of range 0..%2").arg(b.style).arg(kMaxBorderStyle));
    return true;
}

// Reads one record from a view that holds just that record. The || chains fix the order of the
// reads, so they must follow the order of the fields in the file. With an empty font family the
// fields take 40 bytes (kStyleRecordV1).
bool readStyle(In& in, Style& st)
{
    uint8_t flags = 0, h = 0, v = 0;
    if (!in.str(st.fontFamily, kMaxFontFamilyBytes, "font family") ||
        !in.f64(st.fontSize, "font size") || !in.u8(flags, "style flags") ||
        !in.u32(st.textColor, "text colour") || !in.u32(st.fillColor, "fill colour") ||
        !in.u8(h, "horizontal alignment") || !in.u8(v, "vertical alignment"))
        return false;
    // Unlike extra bytes at the end of a record, an unknown flag is refused: a later version
    // cannot add one without older readers rejecting the document.
    if (flags & ~(kStyleBold | kStyleItalic | kStyleUnderline | kStyleWrap))
        return in.fail(
            QStringLiteral("unknown style flags 0x%1").arg(flags, 2, 16, QLatin1Char('0')));
    st.bold = flags & kStyleBold;
    st.italic = flags & kStyleItalic;
    st.underline = flags & kStyleUnderline;
    st.wrap = flags & kStyleWrap;
    // Checked before the cast below, so that the enum never holds a value without a name.
    if (h > uint8_t(HAlign::Right))
        return in.fail(QStringLiteral("horizontal alignment %1 out of range").arg(h));
    if (v > uint8_t(VAlign::Bottom))
        return in.fail(QStringLiteral("vertical alignment %1 out of range").arg(v));
    st.h = HAlign(h);
    st.v = VAlign(v);
    if (!readBorder(in, st.left) || !readBorder(in, st.top) || !readBorder(in, st.right) ||
        !readBorder(in, st.bottom))
        return false;
    // Bytes after the fields of this version belong to a later one: skipped.
    return true;
}

// The position in this table is the index that cells use, so records are kept in file order and
// duplicates are not merged.
bool readStyles(In& in, Document& doc)
{
    uint32_t n = 0;
    if (!in.count(n, kMinStyleBytes, kMaxStyles, "style count"))
        return false;
    if (n == 0)
        return in.fail(QStringLiteral("empty style table"));
    // Drops whatever styles a new Document starts with; otherwise the indices in the file would be
    // shifted.
    doc.styles.clear();
    doc.styles.reserve(n); // n <= bytes remaining (count())
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t len = 0;
        // Only a placeholder, as In has no default constructor; sub() replaces it with the
        // record's own view. A record of length 0 gives an empty view, and readStyle then fails at
        // the font family.
        In rec = in;
        if (!in.var(len, "style record length") ||
            !in.sub(len, rec, QStringLiteral("style %1").arg(i)))
            return false;
        Style st;
        if (!readStyle(rec, st))
            return false;
        if (QString e = validateStyle(st, QStringLiteral("style %1").arg(i)); !e.isEmpty())
            return in.fail(e);
        doc.styles.push_back(std::move(st));
    }
    return true;
}

// Must run before the other chunks of the sheet: readSizes and readCells take their bounds from
// the cols and rows set here.
bool readHeader(In& in, Sheet& sh)
{
    uint32_t cols = 0, rows = 0;
    uint8_t flags = 0;
    if (!in.str(sh.name, kMaxNameBytes, "sheet name") ||
        !in.varMax(cols, kMaxCols, "column count") || !in.varMax(rows, kMaxRows, "row count") ||
        !in.f64(sh.defaultColWidth, "default column width") ||
        !in.f64(sh.defaultRowHeight, "default row height") || !in.u8(flags, "sheet flags"))
        return false;
    if (flags & ~(kSheetTopLabel | kSheetSideLabel | kSheetGrid))
        return in.fail(
            QStringLiteral("unknown sheet flags 0x%1").arg(flags, 2, 16, QLatin1Char('0')));
    sh.cols = int(cols);
    sh.rows = int(rows);
    sh.showTopLabel = flags & kSheetTopLabel;
    sh.showSideLabel = flags & kSheetSideLabel;
    sh.showGrid = flags & kSheetGrid;
    if (QString e = validateSheetShape(sh, QStringLiteral("sheet header")); !e.isEmpty())
        return in.fail(e);
    return true;
}

// Reads sparse column widths or row heights; indices without an entry are absent from the map.
// count is the number of columns or rows, and since each index can occur once, it also caps the
// number of entries.
bool readSizes(In& in, std::map<int, double>& m, int count, double max, const char* what)
{
    uint32_t n = 0;
    if (!in.count(n, kMinSizeEntryBytes, uint32_t(count), what))
        return false;
    int64_t prev = -1;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t d = 0;
        double v = 0;
        if (!in.var(d, what) || !in.f64(v, what))
            return false;
        // Stored as the gap to the previous index: gaps 2, 0, 4 give indices 2, 3, 8. The indices
        // therefore rise strictly and cannot repeat. 64 bits keep a gap near 2^32 from wrapping to
        // a small index.
        int64_t idx = prev + 1 + int64_t(d);
        if (idx >= count)
            return in.fail(QStringLiteral("%1: index %2 outside 0..%3")
                               .arg(QLatin1String(what))
                               .arg(idx)
                               .arg(count - 1));
        // NaN compares false with both limits, so only the isfinite test catches it.
        if (!std::isfinite(v) || v < 0 || v > max)
            return in.fail(QStringLiteral("%1: size %2 of index %3 out of range 0..%4")
                               .arg(QLatin1String(what))
                               .arg(v)
                               .arg(idx)
                               .arg(max));
        // The end is always the right hint, because idx is greater than every key already in the
        // map.
        m.emplace_hint(m.end(), int(idx), v);
        prev = idx;
    }
    return true;
}

// Reads the cells in row order, left to right within a row. maxStyle is raised to the highest
// style index met; it is not checked here because the style table may come later in the file.
bool readCells(In& in, Sheet& sh, uint32_t& maxStyle)
{
    uint32_t n = 0;
    // No cell count can exceed the bytes (>= 3 per cell); cols*rows bounds it too.
    if (!in.count(n, kMinCellBytes, 0xFFFFFFFFu, "cell count"))
        return false;
    // Each position can be used once, so more cells than positions is impossible. A sheet with no
    // rows or no columns thus accepts only a count of 0.
    if (uint64_t(n) > uint64_t(sh.cols) * uint64_t(sh.rows))
        return in.fail(QStringLiteral("cell count %1 exceeds the %2 × %3 cells of the sheet")
                           .arg(n)
                           .arg(sh.cols)
                           .arg(sh.rows));
    sh.cells.reserve(n);
    // As if a cell stood just left of the first one: a first entry of row delta 0, column 0 lands
    // on column 0, row 0.
    int64_t prevRow = 0, prevCol = -1;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t rowDelta = 0, colv = 0;
        uint8_t flags = 0;
        if (!in.var(rowDelta, "cell row") || !in.var(colv, "cell column") ||
            !in.u8(flags, "cell flags"))
            return false;
        int64_t row = prevRow + rowDelta;
        // In the same row the column is a gap after the previous cell; in a new row it is the
        // column itself. Cells (col 0, row 0), (3, 0), (1, 2) are written as row delta and column
        // 0 0, 0 2, 2 1. No encoding can step back or repeat a cell.
        int64_t col = rowDelta == 0 ? prevCol + 1 + int64_t(colv) : int64_t(colv);
        if (row >= sh.rows || col >= sh.cols)
            return in.fail(QStringLiteral("cell %1 at (col %2, row %3) outside the sheet (%4 × %5)")
                               .arg(i)
                               .arg(col)
                               .arg(row)
                               .arg(sh.cols)
                               .arg(sh.rows));
        if (flags & ~(kCellText | kCellNumber | kCellStyle | kCellInput | kCellPrintHide))
            return in.fail(
                QStringLiteral("unknown cell flags 0x%1").arg(flags, 2, 16, QLatin1Char('0')));
        Cell c;
        c.col = int(col);
        c.row = int(row);
        c.printHide = flags & kCellPrintHide;
        // The optional fields follow in the fixed order text, number, style, input type, each
        // present only if its flag is set. kCellPrintHide has no data of its own.
        if (flags & kCellText) {
            if (!in.str(c.text, kMaxTextBytes, "cell text"))
                return false;
        }
        if (flags & kCellNumber) {
            double d = 0;
            if (!in.f64(d, "cell number"))
                return false;
            if (!std::isfinite(d))
                return in.fail(QStringLiteral("cell number is not finite"));
            c.number = d;
        }
        if (flags & kCellStyle) {
            if (!in.varMax(c.style, kMaxStyles - 1, "cell style"))
                return false;
            maxStyle = std::max(maxStyle, c.style);
        }
        if (flags & kCellInput) {
            if (!in.u8(c.input, "cell input type"))
                return false;
        }
        sh.cells.push_back(std::move(c));
        prevRow = row;
        prevCol = col;
    }
    return true;
}

// Bounds each value on its own, enough for the casts to int. Whether a merge lies inside the sheet
// or overlaps another is left to validateDocument, when the whole document is read.
bool readMerges(In& in, Sheet& sh)
{
    uint32_t n = 0;
    if (!in.count(n, kMinMergeBytes, 0xFFFFFFFFu, "merge count"))
        return false;
    sh.merges.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t c = 0, r = 0, nc = 0, nr = 0;
        if (!in.varMax(c, kMaxCols, "merge column") || !in.varMax(r, kMaxRows, "merge row") ||
            !in.varMax(nc, kMaxCols, "merge column span") ||
            !in.varMax(nr, kMaxRows, "merge row span"))
            return false;
        sh.merges.push_back(Merge{int(c), int(r), int(nc), int(nr)});
    }
    return true;
}

// The paper is checked before its cast to the enum, and the flags for unknown bits; the page as a
// whole, margins and scale included, goes to validatePage at the end.
bool readPage(In& in, PageSetup& p)
{
    uint8_t paper = 0, flags = 0;
    uint16_t scale = 0;
    if (!in.u8(paper, "paper") || !in.u8(flags, "page flags") ||
        !in.f64(p.marginLeft, "left margin") || !in.f64(p.marginTop, "top margin") ||
        !in.f64(p.marginRight, "right margin") || !in.f64(p.marginBottom, "bottom margin") ||
        !in.u16(scale, "scale"))
        return false;
    if (paper > kMaxPaper)
        return in.fail(QStringLiteral("paper %1 out of range 0..%2").arg(paper).arg(kMaxPaper));
    if (flags & ~(kPageLandscape | kPageFitToWidth | kPageCenterH | kPageCenterV))
        return in.fail(
            QStringLiteral("unknown page flags 0x%1").arg(flags, 2, 16, QLatin1Char('0')));
    p.paper = Paper(paper);
    p.landscape = flags & kPageLandscape;
    p.fitToWidth = flags & kPageFitToWidth;
    p.centerH = flags & kPageCenterH;
    p.centerV = flags & kPageCenterV;
    p.scale = scale;
    // A payload that ends after the scale is valid, and titleRows then keeps its default. New
    // fields can be appended in the same way, but not inserted.
    if (!in.atEnd()) { // since title rows: appended
        uint32_t titles = 0;
        if (!in.varMax(titles, kMaxRows, "title rows"))
            return false;
        p.titleRows = int(titles);
    }
    if (QString e = validatePage(p, QStringLiteral("page set-up")); !e.isEmpty())
        return in.fail(e);
    return true;
}

// The parameters are signed but travel as their 32-bit patterns: FF FF FF FF reads back as -1. Any
// value is accepted.
bool readPrint(In& in, PrintParams& pp)
{
    uint32_t a = 0, b = 0, c = 0, d = 0;
    if (!in.u32(a, "print parameter 1") || !in.u32(b, "print parameter 2") ||
        !in.u32(c, "print parameter 3") || !in.u32(d, "print parameter 4"))
        return false;
    pp = PrintParams{int32_t(a), int32_t(b), int32_t(c), int32_t(d)};
    return true;
}

// Reads the payload of one SHET chunk: the header chunk first, then the others in any order, each
// at most once. On failure sh may be half filled; readDocument then drops the whole document.
bool readSheet(In& in, Sheet& sh, uint32_t& maxStyle)
{
    uint32_t t = 0;
    In body = in;
    if (!in.chunk(t, body, "sheet header chunk"))
        return false;
    if (t != kShdr)
        return in.fail(QStringLiteral("sheet starts with chunk %1, not SHDR").arg(tagName(t)));
    if (!readHeader(body, sh))
        return false;
    // One bit for each kind of chunk already read: after COLW and CELL it is 1 + 4 = 5.
    unsigned seen = 0;
    while (!in.atEnd()) {
        if (!in.chunk(t, body, "sheet chunk"))
            return false;
        unsigned bit;
        if (t == kColw)
            bit = 1;
        else if (t == kRowh)
            bit = 2;
        else if (t == kCell)
            bit = 4;
        else if (t == kMerg)
            bit = 8;
        else if (t == kPage)
            bit = 16;
        else if (t == kPrnt)
            bit = 32;
        else if (t == kShdr)
            return in.fail(QStringLiteral("second SHDR chunk in one sheet"));
        else
            continue; // a chunk of a later version: skipped
        // A second chunk would add to the first: repeated cells could break the row order that
        // readCells guarantees within one chunk.
        if (seen & bit)
            return in.fail(QStringLiteral("second %1 chunk in one sheet").arg(tagName(t)));
        seen |= bit;
        // All these readers work on body alone, so bytes they leave unread do not disturb the next
        // chunk: in already stands there.
        bool ok = t == kColw ? readSizes(body, sh.colWidths, sh.cols, kMaxColWidth, "column widths")
                  : t == kRowh
                      ? readSizes(body, sh.rowHeights, sh.rows, kMaxRowHeight, "row heights")
                  : t == kCell ? readCells(body, sh, maxStyle)
                  : t == kMerg ? readMerges(body, sh)
                  : t == kPage ? readPage(body, sh.page)
                               : readPrint(body, sh.print);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// Puts every reason under the same opening without doubling it: "document has no sheet" becomes
// "not a sheet document: document has no sheet", while "not a sheet document (bad magic)" stays as
// it is.
QString notDocumentReason(const QString& readError)
{
    static const QString kNot = QStringLiteral("not a sheet document");
    return readError.startsWith(kNot) ? readError : kNot + QStringLiteral(": ") + readError;
}

// Checks the fixed header, walks the top-level chunks, then applies the rules that need the whole
// document. The document is built in a local and handed out only on success, so a caller never
// sees a partial one.
DocumentResult readDocument(const QByteArray& bytes)
{
    QString err;
    const size_t size = size_t(bytes.size());
    In in(bytes.constData(), 0, size, &err);
    auto refuse = [&](const QString& why) { return DocumentResult::failure(why); };

    if (size < size_t(kHeaderSize)) {
        // Separates a cut-off document from something else entirely by comparing as much of the
        // magic as there is. Empty input matches trivially and is reported as truncated (0 of 16
        // bytes).
        const bool magicPrefix =
            std::memcmp(bytes.constData(), kMagic, std::min<size_t>(size, 8)) == 0;
        if (!magicPrefix)
            return refuse(QStringLiteral("not a sheet document (bad magic)"));
        return refuse(
            QStringLiteral("truncated header (%1 of %2 bytes)").arg(size).arg(kHeaderSize));
    }
    if (!looksLikeBinaryDocument(bytes))
        return refuse(QStringLiteral("not a sheet document (bad magic)"));
    in = In(bytes.constData(), 8, size, &err);
    uint16_t version = 0, minReader = 0;
    uint32_t bodyLen = 0;
    // These three reads cannot fail: at least 16 bytes are present and they take the 8 after the
    // magic.
    in.u16(version, "version"); // informative: a later writer's version
    (void)version;
    in.u16(minReader, "minimum reader version");
    in.u32(bodyLen, "body length");
    // Only the minimum reader version decides. A document of version 3 with minimum reader 1 is
    // read, its unknown chunks skipped.
    if (minReader > kReaderVersion)
        return refuse(
            QStringLiteral(
                "document needs a reader of format version %1 (this one reads version %2)")
                .arg(minReader)
                .arg(kReaderVersion));
    // The length must match exactly: a buffer of 100 bytes has to claim 84. The subtraction cannot
    // wrap, since shorter buffers were refused above.
    if (bodyLen != size - kHeaderSize)
        return refuse(bodyLen > size - kHeaderSize
                          ? QStringLiteral("truncated document (%1 body bytes of %2)")
                                .arg(size - kHeaderSize)
                                .arg(bodyLen)
                          : QStringLiteral("%1 stray bytes after the document")
                                .arg(size - kHeaderSize - bodyLen));

    Document doc;
    bool haveStyles = false;
    // The highest style index over all sheets, compared with the table after the loop because STYL
    // may follow the sheets.
    uint32_t maxStyle = 0;
    doc.sheets.clear();
    while (!in.atEnd()) {
        uint32_t t = 0;
        In body = in;
        if (!in.chunk(t, body, "chunk"))
            return refuse(err);
        if (t == kStyl) {
            if (haveStyles)
                return refuse(QStringLiteral("at byte %1: second STYL chunk").arg(body.pos()));
            haveStyles = true;
            if (!readStyles(body, doc))
                return refuse(err);
        } else if (t == kShet) {
            // Checked before the sheet is added, so the list never grows past kMaxSheets.
            if (doc.sheets.size() >= size_t(kMaxSheets))
                return refuse(QStringLiteral("more than %1 sheets").arg(kMaxSheets));
            doc.sheets.emplace_back();
            // The sheet number in the message counts from 0; err already carries the byte
            // position.
            if (!readSheet(body, doc.sheets.back(), maxStyle))
                return refuse(QStringLiteral("sheet %1: %2").arg(doc.sheets.size() - 1).arg(err));
        }
        // Any other top-level chunk belongs to a later version: skipped.
    }
    if (doc.sheets.empty())
        return refuse(QStringLiteral("document has no sheet"));
    // Valid indices run from 0 to size - 1: index 5 with five styles is refused. As maxStyle
    // starts at 0, an empty table fails here too, even if no cell names a style.
    if (maxStyle >= doc.styles.size())
        return refuse(QStringLiteral("a cell refers to style %1, the style table has %2")
                          .arg(maxStyle)
                          .arg(doc.styles.size()));
    // Remaining semantic rules (merge ranges and overlaps, order) in one place.
    if (QString e = validateDocument(doc); !e.isEmpty())
        return refuse(e);
    // Done last, once the contents are validated and no longer change.
    for (const Sheet& sh : doc.sheets)
        sh.buildCaches();
    // Style 0 is every cell's default: a read document always has it.
    Q_ASSERT(!doc.styles.empty());
    return DocumentResult::success(std::move(doc));
}

} // namespace zksheet
