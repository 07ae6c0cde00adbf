// Writes the JSON form by hand, for a stable key order and one line per cell.
#include "JsonForm.h"
#include "Utf.h"

#include <QList>

#include <algorithm>
#include <cstdio>

namespace zksheet {

namespace {

using json::kBorderNames;
using json::kHNames;
using json::kVNames;

// Appends s to out as a quoted JSON string, working on its UTF-8 bytes. An empty s gives a bare
// pair of quotes. Text outside ASCII is copied through unescaped, apart from U+FEFF.
void appendString(QByteArray& out, const QString& s)
{
    const QByteArray u = s.toUtf8();
    out.append('"');
    for (qsizetype i = 0; i < u.size(); ++i) {
        const char ch = u[i];
        // Plain char may be signed. Without the cast, bytes of 0x80 and up could turn negative and
        // pass the c < 0x20 test as control characters.
        auto c = static_cast<unsigned char>(ch);
        // U+FEFF escaped: Qt's JSON parser drops it raw at the start of a string.
        if (c == 0xEF && i + 2 < u.size() && u[i + 1] == '\xBB' && u[i + 2] == '\xBF') {
            out.append("\\ufeff");
            // Skips the second and third byte of the sequence; the loop's own ++i accounts for the
            // first.
            i += 2;
            continue;
        }
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out.append(buf);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

// Returns the colour with its JSON quotes already on, ready for Obj::raw. The top byte is left out
// when it is 0xFF: 0xFF112233 gives "#112233", while 0x80112233 gives "#80112233".
QByteArray colorText(uint32_t c)
{
    char buf[16];
    if ((c >> 24) == 0xFF)
        std::snprintf(buf, sizeof buf, "\"#%06X\"", c & 0xFFFFFFu);
    else
        std::snprintf(buf, sizeof buf, "\"#%08X\"", c);
    return QByteArray(buf);
}

// Builds one compact object: {"a": 1, "b": "x"}.
class Obj
{
public:
    // Holds the text so far, always without the closing brace, which done() supplies.
    QByteArray s = "{";
    Obj& key(const char* k)
    {
        // A length of 1 means only the opening brace is there, so the first key gets no comma. The
        // key name is copied unescaped and must hold no quotes, backslashes or control characters.
        if (s.size() > 1)
            s.append(", ");
        s.append('"').append(k).append("\": ");
        return *this;
    }
    Obj& num(const char* k, double v)
    {
        key(k);
        s.append(formatDouble(v));
        return *this;
    }
    Obj& integer(const char* k, long long v)
    {
        key(k);
        s.append(QByteArray::number(v));
        return *this;
    }
    Obj& boolean(const char* k, bool v)
    {
        key(k);
        s.append(v ? "true" : "false");
        return *this;
    }
    Obj& str(const char* k, const QString& v)
    {
        key(k);
        appendString(s, v);
        return *this;
    }
    // Inserts v as it stands, so it must already be valid JSON: a quoted string, or a nested
    // object finished with done().
    Obj& raw(const char* k, const QByteArray& v)
    {
        key(k);
        s.append(v);
        return *this;
    }
    // Returns a closed copy and leaves s open.
    QByteArray done() { return s + "}"; }
};

QByteArray borderJson(const Border& b)
{
    Obj o;
    // The style name is written even for a default border. The index is capped, so a style above
    // kMaxBorderStyle takes the name at that last index instead of reading past it.
    o.raw("style", QByteArray("\"") + kBorderNames[std::min<int>(b.style, kMaxBorderStyle)] + "\"");
    if (b.color != Border{}.color)
        o.raw("color", colorText(b.color));
    return o.done();
}

QByteArray styleJson(const Style& st)
{
    // A default-constructed Style is the baseline: values equal to it are left out, so a wholly
    // default style comes out as {}. A reader has to fill the gaps with the same defaults, so
    // changing those changes what existing output means.
    const Style d;
    Obj o;
    if (st.fontFamily != d.fontFamily)
        o.str("font", st.fontFamily);
    if (st.fontSize != d.fontSize)
        o.num("size", st.fontSize);
    if (st.bold)
        o.boolean("bold", true);
    if (st.italic)
        o.boolean("italic", true);
    if (st.underline)
        o.boolean("underline", true);
    if (st.textColor != d.textColor)
        o.raw("color", colorText(st.textColor));
    if (st.fillColor != d.fillColor)
        o.raw("fill", colorText(st.fillColor));
    // Values above 3 take the name at index 3, which keeps the table lookup in range; valign does
    // the same with 2.
    if (st.h != d.h)
        o.raw("align", QByteArray("\"") + kHNames[std::min<int>(int(st.h), 3)] + "\"");
    if (st.v != d.v)
        o.raw("valign", QByteArray("\"") + kVNames[std::min<int>(int(st.v), 2)] + "\"");
    if (st.wrap)
        o.boolean("wrap", true);
    const Border db;
    // The outer test keeps an empty "borders" object from being written when all four sides are
    // default.
    if (st.left != db || st.top != db || st.right != db || st.bottom != db) {
        Obj b;
        if (st.left != db)
            b.raw("left", borderJson(st.left));
        if (st.top != db)
            b.raw("top", borderJson(st.top));
        if (st.right != db)
            b.raw("right", borderJson(st.right));
        if (st.bottom != db)
            b.raw("bottom", borderJson(st.bottom));
        o.raw("borders", b.done());
    }
    return o.done();
}

QByteArray pageJson(const PageSetup& p)
{
    const PageSetup d;
    Obj o;
    if (p.paper != d.paper) {
        // A null from paperName is written as A4, since building the text from a null pointer
        // would lose the name.
        const char* n = paperName(p.paper);
        o.raw("paper", QByteArray("\"") + (n ? n : "A4") + "\"");
    }
    if (p.landscape)
        o.boolean("landscape", true);
    // One margin that differs from the default brings out all four, so the object is complete
    // whenever it appears.
    if (p.marginLeft != d.marginLeft || p.marginTop != d.marginTop ||
        p.marginRight != d.marginRight || p.marginBottom != d.marginBottom) {
        Obj m;
        m.num("left", p.marginLeft)
            .num("top", p.marginTop)
            .num("right", p.marginRight)
            .num("bottom", p.marginBottom);
        o.raw("margins", m.done());
    }
    if (p.scale != d.scale)
        o.integer("scale", p.scale);
    if (p.fitToWidth)
        o.boolean("fitToWidth", true);
    if (p.centerH)
        o.boolean("centerH", true);
    if (p.centerV)
        o.boolean("centerV", true);
    if (p.titleRows != 0)
        o.integer("titleRows", p.titleRows);
    return o.done();
}

// Writes the map as an array of [index, size] pairs, because JSON object keys would have to be
// strings. std::map iterates by ascending key, so equal maps give identical text whatever the
// insertion order.
QByteArray sizesJson(const std::map<int, double>& m)
{
    QByteArray s = "[";
    bool first = true;
    for (const auto& [k, v] : m) {
        if (!first)
            s.append(", ");
        first = false;
        s.append('[')
            .append(QByteArray::number(k))
            .append(", ")
            .append(formatDouble(v))
            .append(']');
    }
    return s + "]";
}

} // namespace

// Key order is fixed by the order of the statements below, so moving one changes the output for
// the same document.
QByteArray documentToJson(const Document& doc)
{
    QByteArray out;
    out.reserve(qsizetype(256));
    out.append("{\n  \"version\": 1,\n");
    // The table is left out when it is empty or holds just one default style. Otherwise every
    // entry is written in order, default ones as {}, so positions in the array match those in
    // doc.styles.
    if (!(doc.styles.size() == 1 && doc.styles[0] == Style{}) && !doc.styles.empty()) {
        out.append("  \"styles\": [\n");
        for (size_t i = 0; i < doc.styles.size(); ++i) {
            out.append("    ").append(styleJson(doc.styles[i]));
            out.append(i + 1 < doc.styles.size() ? ",\n" : "\n");
        }
        out.append("  ],\n");
    }
    out.append("  \"sheets\": [");
    const Sheet dflt;
    for (size_t si = 0; si < doc.sheets.size(); ++si) {
        const Sheet& sh = doc.sheets[si];
        // The comma that ends the previous sheet is written here, which is why the closing brace
        // below carries neither comma nor newline.
        out.append(si ? ",\n    {\n" : "\n    {\n");
        // Optional fields are collected first and joined at the end, so leaving some out cannot
        // produce a stray comma.
        QList<QByteArray> fields;
        {
            QByteArray f = "      \"name\": ";
            appendString(f, sh.name);
            fields << f;
        }
        fields << "      \"cols\": " + QByteArray::number(sh.cols);
        fields << "      \"rows\": " + QByteArray::number(sh.rows);
        if (sh.defaultColWidth != dflt.defaultColWidth)
            fields << "      \"defaultColWidth\": " + formatDouble(sh.defaultColWidth);
        if (sh.defaultRowHeight != dflt.defaultRowHeight)
            fields << "      \"defaultRowHeight\": " + formatDouble(sh.defaultRowHeight);
        if (sh.showTopLabel != dflt.showTopLabel)
            fields << QByteArray("      \"showTopLabel\": ") + (sh.showTopLabel ? "true" : "false");
        if (sh.showSideLabel != dflt.showSideLabel)
            fields << QByteArray("      \"showSideLabel\": ") +
                          (sh.showSideLabel ? "true" : "false");
        if (sh.showGrid != dflt.showGrid)
            fields << QByteArray("      \"showGrid\": ") + (sh.showGrid ? "true" : "false");
        if (!sh.colWidths.empty())
            fields << "      \"colWidths\": " + sizesJson(sh.colWidths);
        if (!sh.rowHeights.empty())
            fields << "      \"rowHeights\": " + sizesJson(sh.rowHeights);
        if (!(sh.page == PageSetup{}))
            fields << "      \"page\": " + pageJson(sh.page);
        // The four values are told apart only by position, so all are written once one differs
        // from the default.
        if (!(sh.print == PrintParams{}))
            fields << QByteArray("      \"print\": [") + QByteArray::number(sh.print.p1) + ", " +
                          QByteArray::number(sh.print.p2) + ", " + QByteArray::number(sh.print.p3) +
                          ", " + QByteArray::number(sh.print.p4) + "]";
        if (!sh.cells.empty()) {
            QByteArray f = "      \"cells\": [\n";
            // A guess of 48 bytes per cell limits regrowth: 1000 cells reserve 48032 bytes. Longer
            // content still fits, as append grows the buffer.
            f.reserve(qsizetype(sh.cells.size() * 48 + 32));
            for (size_t i = 0; i < sh.cells.size(); ++i) {
                const Cell& c = sh.cells[i];
                Obj o;
                o.integer("col", c.col).integer("row", c.row);
                if (!c.text.isEmpty())
                    o.str("text", c.text);
                // Tests whether a number is present, not its value, so a stored 0 is still
                // written.
                if (c.number)
                    o.num("number", *c.number);
                // Zero stands for the default here and is omitted, as it is for input below.
                if (c.style)
                    o.integer("style", c.style);
                if (c.input)
                    o.integer("input", c.input);
                if (c.printHide)
                    o.boolean("printHide", true);
                // Each cell takes one line, and the last gets no comma because JSON does not allow
                // a trailing one.
                f.append("        ")
                    .append(o.done())
                    .append(i + 1 < sh.cells.size() ? ",\n" : "\n");
            }
            f.append("      ]");
            fields << f;
        }
        if (!sh.merges.empty()) {
            QByteArray f = "      \"merges\": [\n";
            for (size_t i = 0; i < sh.merges.size(); ++i) {
                const Merge& m = sh.merges[i];
                Obj o;
                o.integer("col", m.col)
                    .integer("row", m.row)
                    .integer("cols", m.cols)
                    .integer("rows", m.rows);
                f.append("        ")
                    .append(o.done())
                    .append(i + 1 < sh.merges.size() ? ",\n" : "\n");
            }
            f.append("      ]");
            fields << f;
        }
        out.append(fields.join(",\n"));
        out.append("\n    }");
    }
    // With no sheets the bracket closes on the same line, giving "sheets": []. Otherwise it goes
    // on its own line after the last sheet.
    out.append(doc.sheets.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out;
}

} // namespace zksheet
