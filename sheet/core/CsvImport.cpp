// CSV import (RFC 4180 with the usual spreadsheet habits): comma-separated,
// fields optionally in double quotes with "" for a quote, newlines inside
// quoted fields, records ended by CRLF, LF or CR. Encoding: UTF-8 (BOM
// optional) when the bytes are valid UTF-8, otherwise GB18030 (glibc iconv).
#include "CsvImport.h"
#include "Utf.h"

#include <cerrno>
#include <iconv.h>

namespace zksheet {

namespace {

std::optional<QString> fromGb18030(const QByteArray& bytes, QString* error)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1)) {
        *error = QStringLiteral(
            "the bytes are not UTF-8, and GB18030 decoding is not available (iconv)");
        return std::nullopt;
    }
    // A GB18030 character becomes at most 4 UTF-8 bytes and is at least 1
    // byte long; 2-byte characters become 3 bytes: 2× input is always enough.
    QByteArray out(bytes.size() * 2 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    int e = errno;
    iconv_close(cd);
    if (r == size_t(-1)) {
        const qsizetype at = bytes.size() - qsizetype(inLeft);
        *error = e == EINVAL
                     ? QStringLiteral(
                           "neither UTF-8 nor GB18030: incomplete character at the end (byte %1)")
                           .arg(at)
                     : QStringLiteral("neither UTF-8 nor GB18030: invalid byte sequence at byte %1")
                           .arg(at);
        return std::nullopt;
    }
    out.truncate(out.size() - qsizetype(outLeft));
    QString s = utf8ToString(out.constData(), size_t(out.size()));
    if (s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1); // GB18030 BOM 84 31 95 33
    return s;
}

} // namespace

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
    if (bom) {
        *error =
            QStringLiteral("invalid UTF-8 at byte %1 after a UTF-8 byte-order mark").arg(bad + 3);
        return std::nullopt;
    }
    if (encoding)
        *encoding = "GB18030";
    return fromGb18030(bytes, error);
}

DocumentResult documentFromCsv(const QByteArray& bytes, const QString& sheetName)
{
    QString err;
    std::optional<QString> decoded = decodeCsvText(bytes, &err);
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
    while (i < len) {
        // One record.
        if (row >= kMaxRows)
            return DocumentResult::failure(QStringLiteral("CSV: more than %1 rows").arg(kMaxRows));
        int col = 0;
        bool endOfRecord = false;
        while (!endOfRecord) {
            field.clear();
            const int fieldLine = line;
            if (i < len && p[i] == QLatin1Char('"')) {
                ++i;
                bool closed = false;
                while (i < len) {
                    QChar c = p[i];
                    if (c == QLatin1Char('"')) {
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
                if (parseNumber(field, &d))
                    c.number = d;
                sh.cells.push_back(std::move(c));
            }
            ++col;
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
        maxCols = std::max(maxCols, col);
        ++row;
    }
    sh.cols = maxCols;
    sh.rows = row;
    if (QString e = validateDocument(doc); !e.isEmpty())
        return DocumentResult::failure(QStringLiteral("CSV: ") + e);
    sh.buildCaches();
    return DocumentResult::success(std::move(doc));
}

} // namespace zksheet
