// JSON form of a document, one-to-one with the binary form
// (docs/sheet-format.md, "JSON form"). Written by hand for a stable key order
// and one line per cell; read with QJsonDocument and checked field by field,
// with errors that name the path ("sheets[0].cells[3].col").
#include "JsonForm.h"
#include "Utf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zksheet {

namespace {

// ---------------------------------------------------------------- names
const char* const kBorderNames[] = {"none",   "thin",   "medium", "thick",
                                    "dashed", "dotted", "double"};
// The position in each list is the stored value: styleJson() indexes with int(st.h), and
// Parser::style() casts the found index back to HAlign. A reordered or inserted name changes the
// meaning of existing files, so the order has to follow the enum.
const char* const kHNames[] = {"general", "left", "center", "right"};
// Bound to VAlign by position in the same way as kHNames to HAlign.
const char* const kVNames[] = {"top", "center", "bottom"};

// Compares exactly, case included, so "Center" is not found in kVNames while "center" gives 1. N
// comes from the array itself, so a longer table needs no change here.
template <size_t N> int indexOfName(const char* const (&names)[N], const QString& s)
{
    for (size_t i = 0; i < N; ++i)
        if (s == QLatin1String(names[i]))
            return int(i);
    return -1;
}

// The names for an error message, each in quotes: kVNames gives "top", "center", "bottom".
template <size_t N> QString nameList(const char* const (&names)[N])
{
    QStringList l;
    for (auto n : names)
        l << QStringLiteral("\"%1\"").arg(QLatin1String(n));
    return l.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- writer
void appendString(QByteArray& out, const QString& s)
{
    // The loop works on UTF-8 bytes. Bytes of multi-byte characters are 0x80 or above, so they
    // match none of the escapes below and are copied unchanged.
    const QByteArray u = s.toUtf8();
    out.append('"');
    for (qsizetype i = 0; i < u.size(); ++i) {
        const char ch = u[i];
        // Unsigned, because a signed char holding 0x80 or above would be negative and would pass
        // the c < 0x20 test as a control character.
        auto c = static_cast<unsigned char>(ch);
        // U+FEFF escaped: Qt's JSON parser drops it raw at the start of a string.
        if (c == 0xEF && i + 2 < u.size() && u[i + 1] == '\xBB' && u[i + 2] == '\xBF') {
            out.append("\\ufeff");
            // Skips two of the three bytes; the loop's own ++i skips the third.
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

// Returns the colour with its quotes, ready for Obj::raw(). Full alpha is left out and put back by
// Parser::colorField(): 0xFFFF0000 becomes "#FF0000", while 0x80FF0000 keeps its alpha as
// "#80FF0000".
QByteArray colorText(uint32_t c)
{
    // The longest result is eleven characters, two quotes, '#' and eight digits, plus the
    // terminator.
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
    // The text so far, with the brace still open. key() reads its length to tell whether a member
    // has already been written.
    QByteArray s = "{";
    // Starts a member, and every caller has to append exactly one value after it. Only the brace
    // means a length of 1 and no comma. k is copied without escaping, so it must be a plain name.
    Obj& key(const char* k)
    {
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
    // v must already be complete JSON, quotes included, since nothing is quoted or escaped here.
    // This is how nested objects, colours and enum names get in.
    Obj& raw(const char* k, const QByteArray& v)
    {
        key(k);
        s.append(v);
        return *this;
    }
    // Returns a closed copy and leaves s open.
    QByteArray done() { return s + "}"; }
};

// The style is written even when it is the default, because Parser::border() refuses a border
// without one. The colour is written only when it differs from that of a default Border.
QByteArray borderJson(const Border& b)
{
    Obj o;
    // The index is capped, so a style above kMaxBorderStyle is written under that last name and
    // does not index further into the table.
    o.raw("style", QByteArray("\"") + kBorderNames[std::min<int>(b.style, kMaxBorderStyle)] + "\"");
    if (b.color != Border{}.color)
        o.raw("color", colorText(b.color));
    return o.done();
}

// Writes only what differs from a default Style, so a default style becomes {}. Parser::style()
// fills a default-built Style and leaves absent fields alone, which restores them. A changed
// default in Style therefore changes what existing files mean.
QByteArray styleJson(const Style& st)
{
    const Style d;
    Obj o;
    if (st.fontFamily != d.fontFamily)
        o.str("font", st.fontFamily);
    if (st.fontSize != d.fontSize)
        o.num("size", st.fontSize);
    // This flag, like italic, underline and wrap, is written only when true. That reads back
    // correctly as long as Style has false as its default.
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
    // Capped at 3, the last index of kHNames; valign is capped at 2 for kVNames in the same way.
    if (st.h != d.h)
        o.raw("align", QByteArray("\"") + kHNames[std::min<int>(int(st.h), 3)] + "\"");
    if (st.v != d.v)
        o.raw("valign", QByteArray("\"") + kVNames[std::min<int>(int(st.v), 2)] + "\"");
    if (st.wrap)
        o.boolean("wrap", true);
    const Border db;
    // The sides get an object of their own, holding only those that differ from a default Border.
    // With no such side the key is left out altogether.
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

// Follows the rule of styleJson(): only differences from a default PageSetup are written, and
// Parser::page() keeps the defaults for the rest.
QByteArray pageJson(const PageSetup& p)
{
    const PageSetup d;
    Obj o;
    if (p.paper != d.paper) {
        // A null name is written as A4, so the file always carries a string here.
        const char* n = paperName(p.paper);
        o.raw("paper", QByteArray("\"") + (n ? n : "A4") + "\"");
    }
    if (p.landscape)
        o.boolean("landscape", true);
    // One changed margin writes all four. The reader is looser and takes any subset of them.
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

// Writes [index, size] pairs, as in [[0, 80], [2, 120]]. std::map iterates in ascending key order,
// so equal maps give equal text.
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

// ---------------------------------------------------------------- reader
class Parser
{
public:
    // The message of the first failure, empty until then. documentFromJson() returns it when
    // parsing fails.
    QString error;

    // Returns false so that a check can end with "return fail(...)". Only the first message is
    // kept, so callers further up can pass false on without replacing the precise one. With an
    // empty path the message stands alone.
    bool fail(const QString& path, const QString& what)
    {
        if (error.isEmpty())
            error = path.isEmpty() ? what : path + QStringLiteral(": ") + what;
        return false;
    }

    // Wording with its article, to fit after "found" in a message. The default branch covers a
    // value that is undefined.
    static QString typeName(const QJsonValue& v)
    {
        switch (v.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("a boolean");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("a string");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        default:
            return QStringLiteral("undefined");
        }
    }

    // Refuses any key outside the list, so a misspelt optional field is reported and not silently
    // taken as absent. The readers call it before they look at values.
    bool keys(const QJsonObject& o, const QString& path, std::initializer_list<const char*> allowed)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed)
                if (it.key() == QLatin1String(a)) {
                    ok = true;
                    break;
                }
            if (!ok) {
                QStringList l;
                for (const char* a : allowed)
                    l << QLatin1String(a);
                return fail(path, QStringLiteral("unknown key \"%1\" (known: %2)")
                                      .arg(it.key(), l.join(QStringLiteral(", "))));
            }
        }
        return true;
    }

    // A null key means that path already names the value itself, as for array elements.
    static QString join(const QString& path, const char* key)
    {
        return key ? path + QLatin1Char('.') + QLatin1String(key) : path;
    }

    // key: appended to path in a message (paths are only built on failure).
    bool integer(const QJsonValue& v, const QString& path0, long long lo, long long hi,
                 long long& out, const char* key = nullptr)
    {
        // The good case returns before any path is built, which matters with many cells. The tests
        // are repeated below only to choose the message: 2.5 gives "expected an integer", and 300
        // against 0..255 gives "out of range".
        if (v.isDouble()) {
            double d = v.toDouble();
            if (d == std::trunc(d) && d >= double(lo) && d <= double(hi)) {
                out = (long long)d;
                return true;
            }
        }
        const QString path = join(path0, key);
        if (!v.isDouble())
            return fail(path, QStringLiteral("expected an integer, found %1").arg(typeName(v)));
        double d = v.toDouble();
        if (d != std::trunc(d) || !std::isfinite(d))
            return fail(path, QStringLiteral("expected an integer, found %1").arg(d));
        if (d < double(lo) || d > double(hi))
            return fail(path, QStringLiteral("%1 out of range %2..%3").arg(d).arg(lo).arg(hi));
        out = (long long)d;
        return true;
    }
    template <class T>
    bool intField(const QJsonObject& o, const char* k, const QString& path, long long lo,
                  long long hi, T& out)
    {
        // An absent key counts as success and leaves out untouched, so whatever the caller put
        // there is the default. The other ...Field() methods do the same; a required key has to be
        // checked with contains() beforehand.
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        // Read as long long and narrowed only after the range check, so lo..hi must fit in T for
        // the cast to keep the value.
        long long v = 0;
        if (!integer(*it, path, lo, hi, v, k))
            return false;
        out = T(v);
        return true;
    }
    // Both bounds are inclusive. A caller that must exclude 0, such as the default sizes in
    // sheet(), has to test for it afterwards.
    bool number(const QJsonValue& v, const QString& path, double lo, double hi, double& out,
                const char* key = nullptr)
    {
        if (!v.isDouble())
            return fail(join(path, key),
                        QStringLiteral("expected a number, found %1").arg(typeName(v)));
        double d = v.toDouble();
        if (!std::isfinite(d) || d < lo || d > hi)
            return fail(join(path, key),
                        QStringLiteral("%1 out of range %2..%3").arg(d).arg(lo).arg(hi));
        out = d;
        return true;
    }
    bool numField(const QJsonObject& o, const char* k, const QString& path, double lo, double hi,
                  double& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        return number(*it, path, lo, hi, out, k);
    }
    bool boolField(const QJsonObject& o, const char* k, const QString& path, bool& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        if (!it->isBool())
            return fail(path + QLatin1Char('.') + QLatin1String(k),
                        QStringLiteral("expected true or false, found %1").arg(typeName(*it)));
        out = it->toBool();
        return true;
    }
    bool strField(const QJsonObject& o, const char* k, const QString& path, int maxBytes,
                  QString& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        if (!it->isString())
            return fail(join(path, k),
                        QStringLiteral("expected a string, found %1").arg(typeName(*it)));
        out = it->toString();
        // The limit counts UTF-8 bytes, not characters: "宋体" is two characters but six bytes. A
        // negative length marks text with no valid UTF-8 form. out is already assigned by now, so
        // after a failure it holds the refused text.
        qsizetype n = utf8Length(out);
        if (n < 0)
            return fail(join(path, k), QStringLiteral("not valid Unicode (lone surrogate)"));
        if (n > maxBytes)
            return fail(
                join(path, k),
                QStringLiteral("%1 UTF-8 bytes, more than the limit %2").arg(n).arg(maxBytes));
        return true;
    }
    template <size_t N>
    bool enumField(const QJsonObject& o, const char* k, const QString& path,
                   const char* const (&names)[N], int& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        const QString p = path + QLatin1Char('.') + QLatin1String(k);
        if (!it->isString())
            return fail(
                p,
                QStringLiteral("expected one of %1, found %2").arg(nameList(names), typeName(*it)));
        // The result is the index in names, which the caller casts to its enum. out changes only
        // when the name is found.
        int i = indexOfName(names, it->toString());
        if (i < 0)
            return fail(
                p, QStringLiteral("\"%1\" is not one of %2").arg(it->toString(), nameList(names)));
        out = i;
        return true;
    }
    bool colorField(const QJsonObject& o, const char* k, const QString& path, uint32_t& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        const QString p = path + QLatin1Char('.') + QLatin1String(k);
        // For a value that is not a string this is empty; isString() below then turns it into the
        // error.
        const QString s = it->toString();
        // Seven characters are '#' with six digits, nine are '#' with eight. Other lengths, such
        // as the short "#F00", are refused.
        bool ok =
            it->isString() && (s.size() == 7 || s.size() == 9) && s.startsWith(QLatin1Char('#'));
        uint32_t v = 0;
        if (ok) {
            v = s.mid(1).toUInt(&ok, 16);
            // toUInt() also takes text that is not purely digits, such as a leading sign in
            // "#+12345", so each character is checked again. Those outside ASCII are mapped to 0,
            // which is no hex digit, because isxdigit() is defined only for unsigned char values
            // and EOF.
            for (qsizetype i = 1; ok && i < s.size(); ++i)
                ok = std::isxdigit(s[i].unicode() < 0x80 ? int(s[i].unicode()) : 0);
        }
        if (!ok)
            return fail(p,
                        QStringLiteral("expected a colour \"#RRGGBB\" or \"#AARRGGBB\", found %1")
                            .arg(it->isString() ? QStringLiteral("\"%1\"").arg(s) : typeName(*it)));
        // Six digits mean opaque: "#FF0000" gives 0xFFFF0000. With eight digits the alpha is in
        // the text and is kept as it is, even 00.
        out = s.size() == 7 ? (0xFF000000u | v) : v;
        return true;
    }
    bool object(const QJsonValue& v, const QString& path, QJsonObject& out)
    {
        if (!v.isObject())
            return fail(path, QStringLiteral("expected an object, found %1").arg(typeName(v)));
        out = v.toObject();
        return true;
    }
    bool array(const QJsonValue& v, const QString& path, QJsonArray& out)
    {
        if (!v.isArray())
            return fail(path, QStringLiteral("expected an array, found %1").arg(typeName(v)));
        out = v.toArray();
        return true;
    }

    bool border(const QJsonValue& v, const QString& path, Border& b)
    {
        QJsonObject o;
        if (!object(v, path, o) || !keys(o, path, {"style", "color"}))
            return false;
        int st = 0;
        // enumField() would accept a missing style and leave st at 0, which is "none", so the key
        // is required here first.
        if (!o.contains(QLatin1String("style")))
            return fail(path, QStringLiteral("missing \"style\""));
        if (!enumField(o, "style", path, kBorderNames, st) ||
            !colorField(o, "color", path, b.color))
            return false;
        b.style = uint8_t(st);
        return true;
    }

    // st must come in with its defaults, since only the fields present are written. On failure it
    // may be partly filled, so the caller has to drop it.
    bool style(const QJsonValue& v, const QString& path, Style& st)
    {
        QJsonObject o;
        if (!object(v, path, o) || !keys(o, path,
                                         {"font", "size", "bold", "italic", "underline", "color",
                                          "fill", "align", "valign", "wrap", "borders"}))
            return false;
        // Seeded from st because enumField() leaves its int alone when the key is absent. The
        // casts below then put the old alignment back.
        int h = int(st.h), va = int(st.v);
        if (!strField(o, "font", path, kMaxFontFamilyBytes, st.fontFamily) ||
            !numField(o, "size", path, kMinFontSize, kMaxFontSize, st.fontSize) ||
            !boolField(o, "bold", path, st.bold) || !boolField(o, "italic", path, st.italic) ||
            !boolField(o, "underline", path, st.underline) ||
            !colorField(o, "color", path, st.textColor) ||
            !colorField(o, "fill", path, st.fillColor) ||
            !enumField(o, "align", path, kHNames, h) ||
            !enumField(o, "valign", path, kVNames, va) || !boolField(o, "wrap", path, st.wrap))
            return false;
        st.h = HAlign(h);
        st.v = VAlign(va);
        if (auto it = o.find(QLatin1String("borders")); it != o.end()) {
            const QString bp = path + QStringLiteral(".borders");
            QJsonObject b;
            if (!object(*it, bp, b) || !keys(b, bp, {"left", "top", "right", "bottom"}))
                return false;
            // Each name is paired with the Border it fills, so border() writes straight into st. A
            // side that is not listed keeps the Border it had.
            for (auto [k, dst] : {std::pair{"left", &st.left},
                                  {"top", &st.top},
                                  {"right", &st.right},
                                  {"bottom", &st.bottom}})
                if (auto bi = b.find(QLatin1String(k)); bi != b.end())
                    if (!border(*bi, bp + QLatin1Char('.') + QLatin1String(k), *dst))
                        return false;
        }
        return true;
    }

    // Reads [index, size] pairs in any order. Indexes run from 0 to count - 1, so the sheet's cols
    // or rows must be settled before the call. A size of 0 is accepted, and max is inclusive.
    bool sizes(const QJsonObject& o, const char* k, const QString& path, int count, double max,
               std::map<int, double>& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        const QString p = path + QLatin1Char('.') + QLatin1String(k);
        QJsonArray a;
        if (!array(*it, p, a))
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString ep = p + QStringLiteral("[%1]").arg(i);
            QJsonArray pair;
            if (!array(a[i], ep, pair))
                return false;
            if (pair.size() != 2)
                return fail(ep, QStringLiteral("expected [index, size]"));
            long long idx = 0;
            double size = 0;
            // With count 0 the range below would read 0..-1, so this case gets its own message. An
            // empty array never gets here and is accepted even then.
            if (count <= 0)
                return fail(ep, QStringLiteral("index outside the sheet (count 0)"));
            if (!integer(pair[0], ep + QStringLiteral("[0]"), 0, count - 1, idx) ||
                !number(pair[1], ep + QStringLiteral("[1]"), 0, max, size))
                return false;
            // emplace() does not overwrite; it reports false for an index already in the map, so a
            // duplicate is an error and not a silent choice between two sizes.
            if (!out.emplace(int(idx), size).second)
                return fail(ep, QStringLiteral("second size for index %1").arg(idx));
        }
        return true;
    }

    bool page(const QJsonValue& v, const QString& path, PageSetup& p)
    {
        QJsonObject o;
        if (!object(v, path, o) || !keys(o, path,
                                         {"paper", "landscape", "margins", "scale", "fitToWidth",
                                          "centerH", "centerV", "titleRows"}))
            return false;
        if (auto it = o.find(QLatin1String("paper")); it != o.end()) {
            // A value of the wrong type and an unknown name both end as nullopt and share the
            // message that lists the valid names.
            auto paper = it->isString() ? paperFromName(it->toString()) : std::nullopt;
            if (!paper) {
                QStringList l;
                // Inclusive: kMaxPaper is itself a paper. paperName() has to give a name for each
                // value in this range.
                for (int i = 0; i <= kMaxPaper; ++i)
                    l << QLatin1String(paperName(Paper(i)));
                return fail(path + QStringLiteral(".paper"),
                            QStringLiteral("expected one of %1").arg(l.join(QStringLiteral(", "))));
            }
            p.paper = *paper;
        }
        if (auto it = o.find(QLatin1String("margins")); it != o.end()) {
            const QString mp = path + QStringLiteral(".margins");
            QJsonObject m;
            if (!object(*it, mp, m) || !keys(m, mp, {"left", "top", "right", "bottom"}) ||
                !numField(m, "left", mp, 0, kMaxMargin, p.marginLeft) ||
                !numField(m, "top", mp, 0, kMaxMargin, p.marginTop) ||
                !numField(m, "right", mp, 0, kMaxMargin, p.marginRight) ||
                !numField(m, "bottom", mp, 0, kMaxMargin, p.marginBottom))
                return false;
        }
        // The chain stops at the first failure, whose message is the one reported.
        return boolField(o, "landscape", path, p.landscape) &&
               intField(o, "scale", path, kMinScale, kMaxScale, p.scale) &&
               boolField(o, "fitToWidth", path, p.fitToWidth) &&
               boolField(o, "centerH", path, p.centerH) &&
               boolField(o, "centerV", path, p.centerV) &&
               intField(o, "titleRows", path, 0, kMaxRows, p.titleRows);
    }

    // Fills a default-built sheet in an order that matters: cells and merges come first, as they
    // supply cols and rows when those are left out, then the column and row sizes, which are
    // checked against them. styleCount bounds the style index of each cell, so the styles must
    // have been read before.
    bool sheet(const QJsonValue& v, const QString& path, Sheet& sh, size_t styleCount)
    {
        QJsonObject o;
        if (!object(v, path, o) ||
            !keys(o, path,
                  {"name", "cols", "rows", "defaultColWidth", "defaultRowHeight", "showTopLabel",
                   "showSideLabel", "showGrid", "colWidths", "rowHeights", "page", "print", "cells",
                   "merges"}))
            return false;
        if (!strField(o, "name", path, kMaxNameBytes, sh.name))
            return false;
        // cols/rows: given, or the extents of the cells and merges.
        long long cols = -1, rows = -1;
        // -1 stays when the key is absent, which keeps "not given" apart from a given 0.
        if (!intField(o, "cols", path, 0, kMaxCols, cols) ||
            !intField(o, "rows", path, 0, kMaxRows, rows))
            return false;
        if (!numField(o, "defaultColWidth", path, 0, kMaxColWidth, sh.defaultColWidth) ||
            !numField(o, "defaultRowHeight", path, 0, kMaxRowHeight, sh.defaultRowHeight) ||
            !boolField(o, "showTopLabel", path, sh.showTopLabel) ||
            !boolField(o, "showSideLabel", path, sh.showSideLabel) ||
            !boolField(o, "showGrid", path, sh.showGrid))
            return false;
        // numField() lets its lower bound through, so a 0 arrives here and is refused. Single
        // columns and rows may still be 0 through colWidths and rowHeights.
        if (sh.defaultColWidth <= 0)
            return fail(path + QStringLiteral(".defaultColWidth"),
                        QStringLiteral("must be greater than 0"));
        if (sh.defaultRowHeight <= 0)
            return fail(path + QStringLiteral(".defaultRowHeight"),
                        QStringLiteral("must be greater than 0"));

        // Cells and merges first (with the limits as bounds), then the extents.
        QJsonArray cells, merges;
        if (auto it = o.find(QLatin1String("cells"));
            it != o.end() && !array(*it, path + QStringLiteral(".cells"), cells))
            return false;
        if (auto it = o.find(QLatin1String("merges"));
            it != o.end() && !array(*it, path + QStringLiteral(".merges"), merges))
            return false;
        // Highest index a cell may use. Given cols of 10 allow 0..9, given cols of 0 give -1 and
        // no cell at all, and absent cols leave only the general limit.
        const long long colMax = cols >= 0 ? cols - 1 : kMaxCols - 1,
                        rowMax = rows >= 0 ? rows - 1 : kMaxRows - 1;
        // Extents are counts, one more than the highest index in use, and stay 0 for a sheet
        // without cells and merges.
        long long extC = 0, extR = 0;
        sh.cells.reserve(size_t(cells.size()));
        // Takes the path as an argument so the same checks can run without one and, on failure,
        // again with the full path.
        auto parseCell = [&](const QJsonValue& v, const QString& cp, Cell& c) -> bool {
            QJsonObject co;
            if (!object(v, cp, co) ||
                !keys(co, cp, {"col", "row", "text", "number", "style", "input", "printHide"}))
                return false;
            if (!co.contains(QLatin1String("col")) || !co.contains(QLatin1String("row")))
                return fail(cp, QStringLiteral("a cell needs \"col\" and \"row\""));
            // Without this, a sheet given 0 columns or rows would report a range of 0..-1.
            if (colMax < 0 || rowMax < 0)
                return fail(cp,
                            QStringLiteral("cell in a sheet of %1 × %2 cells").arg(cols).arg(rows));
            if (!intField(co, "col", cp, 0, colMax, c.col) ||
                !intField(co, "row", cp, 0, rowMax, c.row) ||
                !strField(co, "text", cp, kMaxTextBytes, c.text) ||
                !intField(co, "style", cp, 0, (long long)styleCount - 1, c.style) ||
                !intField(co, "input", cp, 0, 255, c.input) ||
                !boolField(co, "printHide", cp, c.printHide))
                return false;
            // A cell without this key keeps its number unset, which differs from a cell holding 0.
            // The infinite bounds let every finite value through, and number() refuses the rest
            // itself.
            if (auto it = co.find(QLatin1String("number")); it != co.end()) {
                double d = 0;
                if (!number(*it, cp, -HUGE_VAL, HUGE_VAL, d, "number"))
                    return false;
                c.number = d;
            }
            return true;
        };
        const QString noPath;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            Cell c;
            // The first run has already left a message without a path, and fail() keeps the first
            // one, so error must be emptied before the second run. That run meets the same fault
            // and reports it as, say, sheets[0].cells[3].col.
            if (!parseCell(cells[i], noPath, c)) {
                // Again with the path, which is only worth building for the message.
                error.clear();
                Cell again;
                parseCell(cells[i], path + QStringLiteral(".cells[%1]").arg(i), again);
                return false;
            }
            // From index to count: a cell in column 3 needs four columns.
            extC = std::max<long long>(extC, c.col + 1);
            extR = std::max<long long>(extR, c.row + 1);
            sh.cells.push_back(std::move(c));
        }
        for (qsizetype i = 0; i < merges.size(); ++i) {
            const QString mp = path + QStringLiteral(".merges[%1]").arg(i);
            QJsonObject mo;
            if (!object(merges[i], mp, mo) || !keys(mo, mp, {"col", "row", "cols", "rows"}))
                return false;
            // All four are required, since intField() would pass over a missing one without a
            // word.
            for (const char* k : {"col", "row", "cols", "rows"})
                if (!mo.contains(QLatin1String(k)))
                    return fail(mp, QStringLiteral("missing \"%1\"").arg(QLatin1String(k)));
            Merge m;
            if (!intField(mo, "col", mp, 0, kMaxCols - 1, m.col) ||
                !intField(mo, "row", mp, 0, kMaxRows - 1, m.row) ||
                !intField(mo, "cols", mp, 1, kMaxCols, m.cols) ||
                !intField(mo, "rows", mp, 1, kMaxRows, m.rows))
                return false;
            // The first column after the merge: col 2 with cols 3 covers 2 to 4 and needs 5
            // columns. The sum is made in long long.
            extC = std::max<long long>(extC, (long long)m.col + m.cols);
            extR = std::max<long long>(extR, (long long)m.row + m.rows);
            sh.merges.push_back(m);
        }
        // Position and size were each within their limits, but their sum need not be: a merge at
        // kMaxCols - 1 with cols 2 ends at kMaxCols + 1. Cells cannot cause this, as their index
        // is bounded.
        if (extC > kMaxCols || extR > kMaxRows)
            return fail(path, QStringLiteral("merges reach beyond the sheet limits"));
        // A given count wins over the extent. With cells up to column 3, cols of 10 stays 10, and
        // without the key the sheet gets 4.
        sh.cols = int(cols >= 0 ? cols : extC);
        sh.rows = int(rows >= 0 ? rows : extR);
        // Order the cells; two at one place are refused.
        std::stable_sort(sh.cells.begin(), sh.cells.end(), [](const Cell& a, const Cell& b) {
            // Row first, then column, so the cells may come in any order in the file.
            return a.row < b.row || (a.row == b.row && a.col < b.col);
        });
        // Sorting has made cells at the same place neighbours, so comparing each with the one
        // before finds every duplicate.
        for (size_t i = 1; i < sh.cells.size(); ++i)
            if (sh.cells[i].row == sh.cells[i - 1].row && sh.cells[i].col == sh.cells[i - 1].col)
                return fail(path + QStringLiteral(".cells"),
                            QStringLiteral("two cells at (col %1, row %2)")
                                .arg(sh.cells[i].col)
                                .arg(sh.cells[i].row));

        // Uses sh.cols and sh.rows as set above, so it cannot move ahead of the extents.
        if (!sizes(o, "colWidths", path, sh.cols, kMaxColWidth, sh.colWidths) ||
            !sizes(o, "rowHeights", path, sh.rows, kMaxRowHeight, sh.rowHeights))
            return false;
        if (auto it = o.find(QLatin1String("page"));
            it != o.end() && !page(*it, path + QStringLiteral(".page"), sh.page))
            return false;
        if (auto it = o.find(QLatin1String("print")); it != o.end()) {
            const QString pp = path + QStringLiteral(".print");
            QJsonArray a;
            if (!array(*it, pp, a))
                return false;
            if (a.size() != 4)
                return fail(pp, QStringLiteral("expected four integers [p1, p2, p3, p4]"));
            long long v[4];
            // Each value is held to the int32_t range, so the casts below lose nothing.
            for (int i = 0; i < 4; ++i)
                if (!integer(a[i], pp + QStringLiteral("[%1]").arg(i), INT32_MIN, INT32_MAX, v[i]))
                    return false;
            sh.print = PrintParams{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
        }
        return true;
    }

    // Styles are read before sheets, whatever the order of the keys in the text, because sheet()
    // needs their number to check each cell's style index. On failure doc is left half filled.
    bool document(const QJsonValue& root, Document& doc)
    {
        QJsonObject o;
        if (!object(root, QStringLiteral("document"), o) ||
            !keys(o, QStringLiteral("document"), {"version", "styles", "sheets"}))
            return false;
        // Only 1 is accepted, and a document without the key counts as version 1.
        int version = 1;
        if (!intField(o, "version", QStringLiteral("document"), 1, 1, version))
            return false;
        if (auto it = o.find(QLatin1String("styles")); it != o.end()) {
            QJsonArray a;
            if (!array(*it, QStringLiteral("styles"), a))
                return false;
            if (a.isEmpty())
                return fail(QStringLiteral("styles"),
                            QStringLiteral("empty (styles[0] is the default style)"));
            if (a.size() > kMaxStyles)
                return fail(QStringLiteral("styles"),
                            QStringLiteral("%1 styles, more than the limit %2")
                                .arg(a.size())
                                .arg(kMaxStyles));
            // Given styles replace the list a new Document starts with; without the key that list
            // stays. They are added in file order, since cells refer to them by index.
            doc.styles.clear();
            for (qsizetype i = 0; i < a.size(); ++i) {
                Style st;
                if (!style(a[i], QStringLiteral("styles[%1]").arg(i), st))
                    return false;
                doc.styles.push_back(std::move(st));
            }
        }
        auto it = o.find(QLatin1String("sheets"));
        if (it == o.end())
            return fail(QStringLiteral("document"), QStringLiteral("missing \"sheets\""));
        QJsonArray a;
        if (!array(*it, QStringLiteral("sheets"), a))
            return false;
        if (a.isEmpty())
            return fail(QStringLiteral("sheets"),
                        QStringLiteral("a document has at least one sheet"));
        if (a.size() > kMaxSheets)
            return fail(
                QStringLiteral("sheets"),
                QStringLiteral("%1 sheets, more than the limit %2").arg(a.size()).arg(kMaxSheets));
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The sheet is built in place. The reference from back() stays valid because
            // doc.sheets does not grow again until sheet() has returned.
            doc.sheets.emplace_back();
            if (!sheet(a[i], QStringLiteral("sheets[%1]").arg(i), doc.sheets.back(),
                       doc.styles.size()))
                return false;
        }
        return true;
    }
};

QString lineColumn(const QByteArray& text, qsizetype offset)
{
    // Keeps both loops inside the text, whatever offset the JSON parser reports.
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    // Column in characters (UTF-8 continuation bytes not counted).
    int col = 1;
    // Continuation bytes have the form 10xxxxxx, so "é" (C3 A9) moves the column by one and not
    // two. Counting starts after the last newline before the offset.
    for (qsizetype i = lineStart; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++col;
    return QStringLiteral("line %1, column %2").arg(line).arg(col);
}

} // namespace

// Writes keys in a fixed order and leaves out values equal to the defaults, so equal documents
// give the same bytes. What is left out here must have the same default in Parser, or it comes
// back changed.
QByteArray documentToJson(const Document& doc)
{
    QByteArray out;
    out.reserve(qsizetype(256));
    out.append("{\n  \"version\": 1,\n");
    // A single default style goes without saying. An empty list is left out as well, because the
    // reader refuses an empty "styles" array.
    if (!(doc.styles.size() == 1 && doc.styles[0] == Style{}) && !doc.styles.empty()) {
        out.append("  \"styles\": [\n");
        for (size_t i = 0; i < doc.styles.size(); ++i) {
            out.append("    ").append(styleJson(doc.styles[i]));
            // JSON allows no comma after the last element; the cells and merges below follow the
            // same pattern.
            out.append(i + 1 < doc.styles.size() ? ",\n" : "\n");
        }
        out.append("  ],\n");
    }
    out.append("  \"sheets\": [");
    // Default-built, to compare each sheet's settings with.
    const Sheet dflt;
    for (size_t si = 0; si < doc.sheets.size(); ++si) {
        const Sheet& sh = doc.sheets[si];
        out.append(si ? ",\n    {\n" : "\n    {\n");
        // Fields are collected first and joined with commas at the end, so an optional one can be
        // left out without tracking which comes last.
        QList<QByteArray> fields;
        {
            QByteArray f = "      \"name\": ";
            appendString(f, sh.name);
            fields << f;
        }
        // Written even when they match the cells. Without them the reader would take the extents
        // of cells and merges, and empty columns or rows at the end would be lost.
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
        if (!(sh.print == PrintParams{}))
            fields << QByteArray("      \"print\": [") + QByteArray::number(sh.print.p1) + ", " +
                          QByteArray::number(sh.print.p2) + ", " + QByteArray::number(sh.print.p3) +
                          ", " + QByteArray::number(sh.print.p4) + "]";
        if (!sh.cells.empty()) {
            QByteArray f = "      \"cells\": [\n";
            // An estimate of 48 bytes a cell, to avoid repeated growth; a longer text still grows
            // the buffer as needed.
            f.reserve(qsizetype(sh.cells.size() * 48 + 32));
            for (size_t i = 0; i < sh.cells.size(); ++i) {
                const Cell& c = sh.cells[i];
                Obj o;
                o.integer("col", c.col).integer("row", c.row);
                if (!c.text.isEmpty())
                    o.str("text", c.text);
                // Tests whether a number is present, not its value, so a stored 0 is written.
                if (c.number)
                    o.num("number", *c.number);
                // Index 0 is the default style and is left out, as are input 0 and a false
                // printHide.
                if (c.style)
                    o.integer("style", c.style);
                if (c.input)
                    o.integer("input", c.input);
                if (c.printHide)
                    o.boolean("printHide", true);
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
                // All four are written without regard to defaults, because the reader requires
                // each of them.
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
    // Without sheets the bracket closes at once, giving "sheets": []. Otherwise it goes on a line
    // of its own.
    out.append(doc.sheets.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out;
}

// Works in three stages, each returning its own failure: the JSON syntax, with line and column;
// the fields, with their path; then validateDocument() on the finished document.
DocumentResult documentFromJson(const QByteArray& json)
{
    QJsonParseError pe;
    QJsonDocument jd = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return DocumentResult::failure(QStringLiteral("bad JSON at %1: %2")
                                           .arg(lineColumn(json, pe.offset), pe.errorString()));
    Parser p;
    Document doc;
    // A top-level array is passed on too, so that document() refuses it with "expected an object,
    // found an array".
    QJsonValue root = jd.isObject() ? QJsonValue(jd.object()) : QJsonValue(jd.array());
    if (!p.document(root, doc))
        return DocumentResult::failure(p.error);
    // An empty string means there is nothing to report.
    if (QString e = validateDocument(doc); !e.isEmpty())
        return DocumentResult::failure(e);
    // Comes last, when the cells are sorted and the document has passed its checks, so the caches
    // are built from the final contents.
    for (const Sheet& sh : doc.sheets)
        sh.buildCaches();
    return DocumentResult::success(std::move(doc));
}

} // namespace zksheet
