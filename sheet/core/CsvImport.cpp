// CSV import (RFC 4180 with the usual spreadsheet habits): comma-separated,
// fields optionally in double quotes with "" for a quote, newlines inside
// quoted fields, records ended by CRLF, LF or CR. Encoding: the one named,
// or UTF-8 (BOM optional) when the bytes are valid UTF-8, otherwise GB18030
// (glibc iconv).
#include "CsvImport.h"
#include "Utf.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iconv.h>
#include <limits>

namespace zksheet {

namespace {

// Fitted sizes, document pixels: the painter's padding each side, and a
// little slack against rounding; widths never narrower or wider than these.
constexpr double kFitSlack = 2.0;
constexpr double kMinFitWidth = 24.0, kMaxFitWidth = 320.0;

// Sizes text without any font: characters below U+2E80 count as 0.6 em, those from there on (CJK
// among them) as a full em, so "A列" is 1.6 em wide.
class EstimatedMeasure final : public TextMeasure
{
public:
    double width(const QString& line, const Style& style) const override
    {
        const double em = style.fontSize * kDocumentDpi / 72.0;
        double w = 0;
        for (const QChar c : line)
            w += c.unicode() < 0x2E80 ? 0.6 * em : em;
        return w;
    }
    double textHeight(const QString& text, const Style& style, double room) const override
    {
        const double line = style.fontSize * kDocumentDpi / 72.0 * 1.45;
        int lines = 0;
        for (const QString& l : text.split(QLatin1Char('\n')))
            lines +=
                style.wrap ? std::max(1, int(std::ceil(width(l, style) / std::max(room, 1.0)))) : 1;
        return lines * line;
    }
};

// True for empty text as well, which has no character to fail the test.
bool isPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

Style headerStyle()
{
    Style h;
    h.bold = true;
    h.h = HAlign::Center;
    h.fillColor = 0xFFF2F2F2u;
    h.bottom = Border{uint8_t(BorderStyle::Thin), 0xFF000000u};
    return h;
}

// Column widths to content, wrapping above the cap, first row as a header
// that repeats on every printed page.
void fitToContent(Document& doc, Sheet& sh, const TextMeasure& measure)
{
    if (sh.rows == 0 || sh.cols == 0)
        return;
    // The fixed indices below hold only if the table has exactly one style, the default, on entry.
    doc.styles.push_back(headerStyle()); // 1
    // Copied before the push: a reference into the vector would dangle once it grows.
    Style wrapped = doc.styles[0];
    wrapped.wrap = true;
    doc.styles.push_back(wrapped); // 2
    Style wrappedHeader = doc.styles[1];
    wrappedHeader.wrap = true;
    doc.styles.push_back(wrappedHeader); // 3
    const uint32_t kHeader = 1, kWrapped = 2, kWrappedHeader = 3;

    // First pass: the widest line of each column, with row 0 already measured in the bold header
    // style.
    std::vector<double> widths(size_t(sh.cols), 0.0);
    for (Cell& c : sh.cells) {
        if (c.row == 0)
            c.style = kHeader;
        const Style& st = doc.styles[c.style];
        double& w = widths[size_t(c.col)];
        // widthBound is an upper limit, so a line whose bound does not exceed the column's width
        // so far needs no exact measuring.
        for (const QString& line : c.text.split(QLatin1Char('\n')))
            if (measure.widthBound(line, st) > w)
                w = std::max(w, measure.width(line, st));
    }
    // The text width that remains in a column at the cap, once padding and slack are taken off.
    const double room = kMaxFitWidth - 2 * kCellPadX - kFitSlack;
    for (int col = 0; col < sh.cols; ++col)
        sh.colWidths[col] =
            std::clamp(widths[size_t(col)] + 2 * kCellPadX + kFitSlack, kMinFitWidth, kMaxFitWidth);

    // Texts wider than the cap wrap; rows grow to hold the lines of their
    // tallest cell. A row already as tall as a single line ever needed in a
    // style needs no more for another single line in it.
    std::vector<double> singleLine(doc.styles.size(), 0.0);
    // Tells for each style whether a plain line fits the default row height; "Ag" reaches both
    // above and below the letters' body. Only printable ASCII may rely on it, as other characters
    // can come from a taller fallback font.
    std::vector<bool> asciiFits(doc.styles.size());
    for (size_t s = 0; s < doc.styles.size(); ++s)
        asciiFits[s] = measure.textHeight(QStringLiteral("Ag"), doc.styles[s], 0) + 2 * kCellPadY <=
                       sh.defaultRowHeight;
    // Second pass: it needs the final column widths, because the height of a wrapped text depends
    // on them.
    for (Cell& c : sh.cells) {
        const bool overCap = widths[size_t(c.col)] > room;
        const bool lines = c.text.contains(QLatin1Char('\n'));
        // A column over the cap may still hold short texts, so each cell is measured again and
        // only those too wide themselves switch to a wrapping style.
        if (overCap) {
            double textWidth = 0;
            for (const QString& line : c.text.split(QLatin1Char('\n')))
                textWidth = std::max(textWidth, measure.width(line, doc.styles[c.style]));
            if (textWidth > room)
                c.style = c.row == 0 ? kWrappedHeader : kWrapped;
        }
        const Style& st = doc.styles[c.style];
        const bool single = !lines && !st.wrap;
        if (single && asciiFits[c.style] && isPrintableAscii(c.text))
            continue;
        // A row has an entry only once some cell has needed more than the default height.
        const auto height = sh.rowHeights.find(c.row);
        const double current = height == sh.rowHeights.end() ? sh.defaultRowHeight : height->second;
        if (single && singleLine[c.style] > 0 && current >= singleLine[c.style])
            continue;
        const double need = std::ceil(
            measure.textHeight(c.text, st, sh.colWidths[c.col] - 2 * kCellPadX) + 2 * kCellPadY);
        if (single)
            singleLine[c.style] = std::max(singleLine[c.style], need);
        // Rows only grow, so the order of cells within a row does not change the result.
        if (need > current)
            sh.rowHeights[c.row] = std::min(need, kMaxRowHeight);
    }
    // A sheet of one row has nothing below the header to repeat it for.
    if (sh.rows > 1)
        sh.page.titleRows = 1;
    sh.invalidateCaches();
}

// Bytes in `encoding` (a name iconv knows) to text; `what` starts the
// messages ("neither UTF-8 nor GB18030", "not valid WINDOWS-1252").
std::optional<QString> convertWithIconv(const QByteArray& bytes, const char* encoding,
                                        const QString& what, QString* error)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1)) {
        *error = QStringLiteral("the encoding %1 is not known to this system (iconv)")
                     .arg(QString::fromUtf8(encoding));
        return std::nullopt;
    }
    // Converted in steps: the output grows with what is actually written,
    // whatever the encoding's widest character.
    QByteArray out;
    // iconv's signature wants a non-const pointer, though it only reads the input.
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    constexpr qsizetype kStep = 64 * 1024;
    int e = 0;
    bool failed = false;
    // E2BIG just means that the output is full: the next round adds room and carries on where in
    // and inLeft stand. Any other error ends the loop.
    while (inLeft > 0) {
        const qsizetype used = out.size();
        out.resize(used + std::max<qsizetype>(kStep, qsizetype(inLeft) * 2));
        char* o = out.data() + used;
        size_t outLeft = size_t(out.size() - used);
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        // Saved at once, before a later call can overwrite errno.
        e = errno;
        out.truncate(out.size() - qsizetype(outLeft));
        if (r == size_t(-1) && e != E2BIG) {
            failed = true;
            break;
        }
    }
    iconv_close(cd);
    if (failed) {
        // iconv stops in front of the sequence it rejects, so what it consumed is the zero-based
        // offset: 10 bytes with 3 left report byte 7.
        const qsizetype at = bytes.size() - qsizetype(inLeft);
        *error =
            e == EINVAL
                ? QStringLiteral("%1: incomplete character at the end (byte %2)").arg(what).arg(at)
                : QStringLiteral("%1: invalid byte sequence at byte %2").arg(what).arg(at);
        return std::nullopt;
    }
    QString s = utf8ToString(out.constData(), size_t(out.size()));
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1); // a byte-order mark in the source encoding
    return s;
}

} // namespace

// UTF-8 goes first because its strict byte patterns rarely fit text in another encoding by chance.
// encoding may be null; error must not be, as it is written on failure.
std::optional<QString> decodeCsvText(const QByteArray& bytes, QString* error, const char** encoding)
{
    static const char kBom[] = "\xEF\xBB\xBF";
    const bool bom = bytes.startsWith(QByteArray::fromRawData(kBom, 3));
    const char* data = bytes.constData() + (bom ? 3 : 0);
    const size_t n = size_t(bytes.size()) - (bom ? 3 : 0);
    std::ptrdiff_t bad = firstInvalidUtf8(data, n);
    if (bad < 0) {
        if (encoding)
            *encoding = "UTF-8";
        return utf8ToString(data, n);
    }
    // The mark declares UTF-8, so there is no fallback to GB18030. Adding 3 counts the offset from
    // the start of the input again: 5 after the mark is byte 8.
    if (bom) {
        *error =
            QStringLiteral("invalid UTF-8 at byte %1 after a UTF-8 byte-order mark").arg(bad + 3);
        return std::nullopt;
    }
    // Set before converting, so it names GB18030 even when the conversion then fails.
    if (encoding)
        *encoding = "GB18030";
    return convertWithIconv(bytes, "GB18030", QStringLiteral("neither UTF-8 nor GB18030"), error);
}

std::optional<QString> decodeCsvTextAs(const QByteArray& bytes, const QByteArray& encoding,
                                       QString* error)
{
    // A slash could append iconv options such as //IGNORE, which would hide invalid bytes, and a
    // NUL would cut the name short when it is passed as a C string.
    if (encoding.isEmpty() || encoding.contains('/') || encoding.contains('\0') ||
        encoding.size() > 64) {
        *error = QStringLiteral("\"%1\" is not an encoding name")
                     .arg(QString::fromUtf8(encoding.left(64)));
        return std::nullopt;
    }
    return convertWithIconv(bytes, encoding.constData(),
                            QStringLiteral("not valid %1").arg(QString::fromUtf8(encoding)), error);
}

const TextMeasure& estimatedTextMeasure()
{
    // Built on first use and kept until the program ends, so the reference stays valid for
    // callers.
    static const EstimatedMeasure measure;
    return measure;
}

// Infinity means that no bound is known and makes fitToContent measure every line. An override
// must not return less than width(), or columns come out too narrow.
double TextMeasure::widthBound(const QString&, const Style&) const
{
    return std::numeric_limits<double>::infinity();
}

DocumentResult documentFromCsv(const QByteArray& bytes, const QString& sheetName,
                               const TextMeasure* measure)
{
    // An empty encoding asks for detection.
    return documentFromCsv(bytes, sheetName, measure, QByteArray());
}

DocumentResult documentFromCsv(const QByteArray& bytes, const QString& sheetName,
                               const TextMeasure* measure, const QByteArray& encoding)
{
    QString err;
    std::optional<QString> decoded =
        encoding.isEmpty() ? decodeCsvText(bytes, &err) : decodeCsvTextAs(bytes, encoding, &err);
    if (!decoded)
        return DocumentResult::failure(QStringLiteral("CSV: ") + err);
    const QString& text = *decoded;

    Document doc;
    Sheet& sh = doc.sheets.emplace_back();
    sh.name = sheetName;
    if (qsizetype n = utf8Length(sheetName); n < 0 || n > kMaxNameBytes)
        return DocumentResult::failure(
            QStringLiteral("CSV: sheet name longer than %1 UTF-8 bytes or not valid Unicode")
                .arg(kMaxNameBytes));

    const QChar* p = text.constData();
    const qsizetype len = text.size();
    qsizetype i = 0;
    int row = 0, maxCols = 0;
    int line = 1; // physical line, for messages
    QString field;
    // Each round reads one record. A line break at the very end starts no further one, so "a,b\n"
    // is one row, while an empty line in between counts as a row without cells. Empty input gives
    // a sheet of no rows.
    while (i < len) {
        // One record.
        if (row >= kMaxRows)
            return DocumentResult::failure(QStringLiteral("CSV: more than %1 rows").arg(kMaxRows));
        int col = 0;
        bool endOfRecord = false;
        while (!endOfRecord) {
            field.clear();
            // A quoted field can span lines, so messages name the line where it began.
            const int fieldLine = line;
            // Only a quote in first place opens a quoted field; later in an unquoted field it is
            // an ordinary character.
            if (i < len && p[i] == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < len) {
                    QChar c = p[i];
                    if (c == QLatin1Char('"')) {
                        // A doubled quote stands for one and does not close the field: "a""b"
                        // reads as a"b.
                        if (i + 1 < len && p[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (c == QLatin1Char('\r')) { // CRLF or CR inside quotes: one newline
                        field += QLatin1Char('\n');
                        ++line;
                        i += (i + 1 < len && p[i + 1] == QLatin1Char('\n')) ? 2 : 1;
                        continue;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                if (!closed)
                    return DocumentResult::failure(
                        QStringLiteral("CSV: quoted field that starts on line %1 is not closed")
                            .arg(fieldLine));
                // Text between the closing quote and the separator is kept as written.
                while (i < len && p[i] != QLatin1Char(',') && p[i] != QLatin1Char('\n') &&
                       p[i] != QLatin1Char('\r'))
                    field += p[i++];
            } else {
                while (i < len && p[i] != QLatin1Char(',') && p[i] != QLatin1Char('\n') &&
                       p[i] != QLatin1Char('\r'))
                    field += p[i++];
            }
            if (col >= kMaxCols)
                return DocumentResult::failure(
                    QStringLiteral("CSV: line %1 has more than %2 fields")
                        .arg(fieldLine)
                        .arg(kMaxCols));
            // Empty fields get no cell but still count as columns: a,,b stores cells in columns 0
            // and 2 and makes the record three wide.
            if (!field.isEmpty()) {
                qsizetype n = utf8Length(field);
                if (n < 0 || n > kMaxTextBytes)
                    return DocumentResult::failure(
                        QStringLiteral("CSV: field %1 on line %2 is longer than %3 UTF-8 bytes")
                            .arg(col + 1)
                            .arg(fieldLine)
                            .arg(kMaxTextBytes));
                Cell c;
                c.col = col;
                c.row = row;
                c.text = field;
                double d;
                // The number is set beside the text, which stays as written in the file.
                if (parseNumber(field, &d))
                    c.number = d;
                // Cells are added row by row and left to right, the order that the binary writer's
                // deltas rely on.
                sh.cells.push_back(std::move(c));
            }
            ++col;
            // The field ended at the end of input, a comma or a line break. After a comma the loop
            // goes round again even at the end of input, so a final "a," has two fields.
            if (i >= len) {
                endOfRecord = true;
            } else if (p[i] == QLatin1Char(',')) {
                ++i;
            } else { // newline
                i += (p[i] == QLatin1Char('\r') && i + 1 < len && p[i + 1] == QLatin1Char('\n'))
                         ? 2
                         : 1;
                ++line;
                endOfRecord = true;
            }
        }
        // Records may differ in length; the longest sets the width of the sheet.
        maxCols = std::max(maxCols, col);
        ++row;
    }
    sh.cols = maxCols;
    sh.rows = row;
    // Runs before validation because it adds styles, sizes and title rows, which are then checked
    // too.
    fitToContent(doc, sh, measure ? *measure : estimatedTextMeasure());
    if (QString e = validateDocument(doc); !e.isEmpty())
        return DocumentResult::failure(QStringLiteral("CSV: ") + e);
    // Built last, once nothing in the sheet changes any more, since fitToContent drops the caches.
    sh.buildCaches();
    return DocumentResult::success(std::move(doc));
}

} // namespace zksheet
