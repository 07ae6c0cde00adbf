// Reads the JSON form with QJsonDocument and checks it field by field against
// the document rules (Validate.h), with errors that name the path
// ("sheets[0].cells[3].col"); validateDocument() has the last word.
#include "JsonForm.h"
#include "Validate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace zksheet {

namespace {

using json::kBorderNames;
using json::kHNames;
using json::kVNames;

// Looks a name up by exact, case-sensitive match and gives its place in the table, or -1 when it
// isn't there. N is deduced from the array, so a name added to a table is searched without
// touching a count. In kVNames "center" gives 1.
template <size_t N> int indexOfName(const char* const (&names)[N], const QString& s)
{
    for (size_t i = 0; i < N; ++i)
        if (s == QLatin1String(names[i]))
            return int(i);
    return -1;
}

// Lists the same table in quotes for an error message, so the names offered are the ones
// indexOfName() accepts. kVNames becomes "top", "center", "bottom".
template <size_t N> QString nameList(const char* const (&names)[N])
{
    QStringList l;
    for (auto n : names)
        l << QStringLiteral("\"%1\"").arg(QLatin1String(n));
    return l.join(QStringLiteral(", "));
}

// Walks the JSON tree from document() downwards and fills the structs in place. Each reader
// returns true to go on and false once an error is recorded, so calls can be chained with || or &&
// and stop at the first failure. A field reader treats a missing key as success and leaves its
// target alone, which is how the defaults of the structs survive. Keys that must be present are
// checked separately with contains() or find().
class Parser
{
public:
    // Empty until the first failure; documentFromJson() hands it to the caller when document()
    // returns false.
    QString error;

    // Always returns false, so a reader can record the reason and leave in one statement. Only the
    // first message is kept; a later one is dropped unless error is cleared in between, as sheet()
    // does for a bad cell.
    bool fail(const QString& path, const QString& what)
    {
        if (error.isEmpty())
            error = path.isEmpty() ? what : path + QStringLiteral(": ") + what;
        return false;
    }

    // Gives the type with its article, to fit after "found" in the messages.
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

    // Refuses an object that holds a key outside the list, so a misspelt optional key is reported
    // instead of silently leaving a default in place. A new field therefore needs its key added to
    // the list at the caller as well as a read. Missing keys are not noticed here.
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
                // Both values go into one arg() call, which fills the places in a single pass.
                // With chained calls, a key that itself contains "%2" would have the list put
                // inside it.
                return fail(path, QStringLiteral("unknown key \"%1\" (known: %2)")
                                      .arg(it.key(), l.join(QStringLiteral(", "))));
            }
        }
        return true;
    }

    // Without a key the path comes back unchanged, which lets integer() serve both array elements
    // and object fields: "sheets[0]" with "cols" gives "sheets[0].cols".
    static QString join(const QString& path, const char* key)
    {
        return key ? path + QLatin1Char('.') + QLatin1String(key) : path;
    }

    // An integer within `range` (the limits of its field, or of its type);
    // key: appended to path in a message (paths are only built on failure).
    bool integer(const QJsonValue& v, const QString& path0, const Range& range, long long& out,
                 const char* key = nullptr)
    {
        // JSON has a single number type, so whole numbers arrive as double: 3, 3.0 and 3e0 all
        // pass as 3, while 3.5 falls through to the messages below.
        if (v.isDouble()) {
            double d = v.toDouble();
            // The range has to be tested before the cast, because converting a double that doesn't
            // fit long long is undefined.
            if (d == std::trunc(d) && range.holds(d)) {
                out = (long long)d;
                return true;
            }
        }
        // From here on the value is already refused; the checks are repeated only to choose the
        // message: wrong type, not a whole number, or outside the range.
        const QString path = join(path0, key);
        if (!v.isDouble())
            return fail(path, QStringLiteral("expected an integer, found %1").arg(typeName(v)));
        double d = v.toDouble();
        // The isfinite() test is needed since trunc() of an infinity equals the infinity, which
        // would otherwise count as a whole number.
        if (d != std::trunc(d) || !std::isfinite(d))
            return fail(path, QStringLiteral("expected an integer, found %1").arg(d));
        return fail(path, range.refusal(d));
    }
    bool integer(const QJsonValue& v, const QString& path, long long lo, long long hi,
                 long long& out)
    {
        return integer(v, path, Range{double(lo), double(hi)}, out);
    }
    // Reads an optional integer into a field of any integer type. The caller's range must fit T,
    // since the value is narrowed by a plain cast after the check.
    template <class T>
    bool intField(const QJsonObject& o, const char* k, const QString& path, const Range& range,
                  T& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        // The value goes through a local, so out keeps its old value when the check fails.
        long long v = 0;
        if (!integer(*it, path, range, v, k))
            return false;
        out = T(v);
        return true;
    }
    template <class T>
    bool intField(const QJsonObject& o, const char* k, const QString& path, long long lo,
                  long long hi, T& out)
    {
        return intField(o, k, path, Range{double(lo), double(hi)}, out);
    }
    // Refuses a value outside the range rather than clamping it, and writes out only on success.
    bool number(const QJsonValue& v, const QString& path, const Range& range, double& out,
                const char* key = nullptr)
    {
        if (!v.isDouble())
            return fail(join(path, key),
                        QStringLiteral("expected a number, found %1").arg(typeName(v)));
        double d = v.toDouble();
        if (!range.holds(d))
            return fail(join(path, key), range.refusal(d));
        out = d;
        return true;
    }
    bool numField(const QJsonObject& o, const char* k, const QString& path, const Range& range,
                  double& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        return number(*it, path, range, out, k);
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
    // The limit is handed to textRefusal() in bytes, so it is not the same as the number of
    // characters in the string. An empty answer from it means the text is accepted.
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
        if (QString e = textRefusal(out, maxBytes); !e.isEmpty())
            return fail(join(path, k), e);
        return true;
    }
    // Gives the index into names, not the text. Callers cast that index to an enum or a small
    // integer, so the order of each name table is part of the format's meaning: reordering a table
    // changes what a file says.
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
        int i = indexOfName(names, it->toString());
        if (i < 0)
            return fail(
                p, QStringLiteral("\"%1\" is not one of %2").arg(it->toString(), nameList(names)));
        out = i;
        return true;
    }
    // Accepts a '#' followed by six or eight hex digits and stores the colour as 0xAARRGGBB. Short
    // forms such as "#FFF" and colour names are refused.
    bool colorField(const QJsonObject& o, const char* k, const QString& path, uint32_t& out)
    {
        auto it = o.find(QLatin1String(k));
        if (it == o.end())
            return true;
        const QString p = path + QLatin1Char('.') + QLatin1String(k);
        const QString s = it->toString();
        bool ok =
            it->isString() && (s.size() == 7 || s.size() == 9) && s.startsWith(QLatin1Char('#'));
        uint32_t v = 0;
        if (ok) {
            v = s.mid(1).toUInt(&ok, 16);
            // toUInt() in base 16 also accepts a "0x" prefix, so "#0x12AB" has the right length
            // and would convert. Checking every character after the '#' rules that out. Characters
            // beyond ASCII are passed as 0, which is no hex digit, because isxdigit() is only
            // defined for unsigned char values and EOF.
            for (qsizetype i = 1; ok && i < s.size(); ++i)
                ok = std::isxdigit(s[i].unicode() < 0x80 ? int(s[i].unicode()) : 0);
        }
        if (!ok)
            return fail(p,
                        QStringLiteral("expected a colour \"#RRGGBB\" or \"#AARRGGBB\", found %1")
                            .arg(it->isString() ? QStringLiteral("\"%1\"").arg(s) : typeName(*it)));
        // Six digits carry no alpha, so the colour is made opaque: "#FF8000" becomes 0xFFFF8000.
        // With eight digits the alpha is taken as written, so "#80FF8000" becomes 0x80FF8000.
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

    // A border object must name its style, even if that is "none"; the colour may be left out and
    // then keeps the value b came with.
    bool border(const QJsonValue& v, const QString& path, Border& b)
    {
        QJsonObject o;
        if (!object(v, path, o) || !keys(o, path, {"style", "color"}))
            return false;
        int st = 0;
        if (!o.contains(QLatin1String("style")))
            return fail(path, QStringLiteral("missing \"style\""));
        if (!enumField(o, "style", path, kBorderNames, st) ||
            !colorField(o, "color", path, b.color))
            return false;
        b.style = uint8_t(st);
        return true;
    }

    // Fills st over the values it already has, so a style in the file needs to state only what
    // differs from a default Style.
    bool style(const QJsonValue& v, const QString& path, Style& st)
    {
        QJsonObject o;
        if (!object(v, path, o) || !keys(o, path,
                                         {"font", "size", "bold", "italic", "underline", "color",
                                          "fill", "align", "valign", "wrap", "borders"}))
            return false;
        // enumField() writes an int, so the two alignments pass through locals. They start from
        // the current values, so that a missing key casts back to the same enumerator. The casts
        // rely on kHNames and kVNames being in the order of the enums.
        int h = int(st.h), va = int(st.v);
        if (!strField(o, "font", path, kMaxFontFamilyBytes, st.fontFamily) ||
            !numField(o, "size", path, rules::kFontSize, st.fontSize) ||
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
            // Pairs each key with the side of st it fills. Only the first entry spells out
            // std::pair; it fixes the element type for the other three. A side that isn't in the
            // object keeps its default.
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

    // Reads a list of [index, size] pairs into a map: [[2, 40]] sets index 2 to 40 and leaves the
    // others without an entry. count must be the final number of columns or rows, so sheet() calls
    // this only after it has settled them.
    bool sizes(const QJsonObject& o, const char* k, const QString& path, int count,
               const Range& range, std::map<int, double>& out)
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
            // An index range of 0 to -1 would make a confusing message, so an empty sheet gets its
            // own. The test sits inside the loop, so an empty list is still accepted there.
            if (count <= 0)
                return fail(ep, QStringLiteral("index outside the sheet (count 0)"));
            if (!integer(pair[0], ep + QStringLiteral("[0]"), 0, count - 1, idx) ||
                !number(pair[1], ep + QStringLiteral("[1]"), range, size))
                return false;
            // emplace() doesn't overwrite, so a second entry for the same index is caught here
            // instead of one size quietly winning.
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
            // A value that isn't a string and a name that isn't known both end up as nullopt and
            // share one message.
            auto paper = it->isString() ? paperFromName(it->toString()) : std::nullopt;
            if (!paper) {
                QStringList l;
                // The list is built from the enum values 0 to kMaxPaper, so kMaxPaper has to stay
                // the last one and the values must have no gaps.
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
                !numField(m, "left", mp, rules::kMargin, p.marginLeft) ||
                !numField(m, "top", mp, rules::kMargin, p.marginTop) ||
                !numField(m, "right", mp, rules::kMargin, p.marginRight) ||
                !numField(m, "bottom", mp, rules::kMargin, p.marginBottom))
                return false;
        }
        return boolField(o, "landscape", path, p.landscape) &&
               intField(o, "scale", path, rules::kScale, p.scale) &&
               boolField(o, "fitToWidth", path, p.fitToWidth) &&
               boolField(o, "centerH", path, p.centerH) &&
               boolField(o, "centerV", path, p.centerV) &&
               intField(o, "titleRows", path, rules::kTitleRows, p.titleRows);
    }

    // Reads one sheet in an order set by what depends on what: given cols and rows bound the
    // cells, cells and merges supply the extents, and the extents settle sh.cols and sh.rows,
    // which bound the size lists. styleCount is the number of styles already read and bounds the
    // style index of the cells.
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
        if (!intField(o, "cols", path, rules::kCols, cols) ||
            !intField(o, "rows", path, rules::kRows, rows))
            return false;
        if (!numField(o, "defaultColWidth", path, rules::kDefaultColWidth, sh.defaultColWidth) ||
            !numField(o, "defaultRowHeight", path, rules::kDefaultRowHeight, sh.defaultRowHeight) ||
            !boolField(o, "showTopLabel", path, sh.showTopLabel) ||
            !boolField(o, "showSideLabel", path, sh.showSideLabel) ||
            !boolField(o, "showGrid", path, sh.showGrid))
            return false;

        // Cells and merges first (with the limits as bounds), then the extents.
        QJsonArray cells, merges;
        if (auto it = o.find(QLatin1String("cells"));
            it != o.end() && !array(*it, path + QStringLiteral(".cells"), cells))
            return false;
        if (auto it = o.find(QLatin1String("merges"));
            it != o.end() && !array(*it, path + QStringLiteral(".merges"), merges))
            return false;
        // The highest index a cell may use. A given cols of 5 allows 0 to 4, and a missing one
        // (still -1) allows anything up to the limit. A given 0 yields -1, meaning no cell fits,
        // which parseCell() tests for.
        const long long colMax = cols >= 0 ? cols - 1 : kMaxCols - 1,
                        rowMax = rows >= 0 ? rows - 1 : kMaxRows - 1;
        // The extents are counts, not indexes: a cell in column 3 needs 4 columns.
        long long extC = 0, extR = 0;
        sh.cells.reserve(size_t(cells.size()));
        // Reads one cell into c using the path it is given, and touches nothing in sh. That is
        // what allows the loop below to run it twice on the same value.
        auto parseCell = [&](const QJsonValue& v, const QString& cp, Cell& c) -> bool {
            QJsonObject co;
            if (!object(v, cp, co) ||
                !keys(co, cp, {"col", "row", "text", "number", "style", "input", "printHide"}))
                return false;
            if (!co.contains(QLatin1String("col")) || !co.contains(QLatin1String("row")))
                return fail(cp, QStringLiteral("a cell needs \"col\" and \"row\""));
            if (colMax < 0 || rowMax < 0)
                return fail(cp,
                            QStringLiteral("cell in a sheet of %1 × %2 cells").arg(cols).arg(rows));
            // The style index is checked against the styles of this document, so with 3 styles 0
            // to 2 pass; if there are no styles, any given index is refused.
            if (!intField(co, "col", cp, 0, colMax, c.col) ||
                !intField(co, "row", cp, 0, rowMax, c.row) ||
                !strField(co, "text", cp, kMaxTextBytes, c.text) ||
                !intField(co, "style", cp, 0, (long long)styleCount - 1, c.style) ||
                !intField(co, "input", cp, 0, 255, c.input) ||
                !boolField(co, "printHide", cp, c.printHide))
                return false;
            // Read through a local, so c.number is set only when the key is present and its value
            // has passed.
            if (auto it = co.find(QLatin1String("number")); it != co.end()) {
                double d = 0;
                if (!number(*it, cp, rules::kCellNumber, d, "number"))
                    return false;
                c.number = d;
            }
            return true;
        };
        // A sheet can hold a great many cells, so the first attempt runs without a path and spares
        // building a string for each good one.
        const QString noPath;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            Cell c;
            if (!parseCell(cells[i], noPath, c)) {
                // Again with the path, which is only worth building for the message.
                error.clear();
                // The first attempt may have left c partly filled, so the second starts from a
                // fresh Cell. It fails at the same place, this time with the path in the message,
                // and its result is thrown away. Clearing error first is essential, as fail()
                // would otherwise keep the message without a path.
                Cell again;
                parseCell(cells[i], path + QStringLiteral(".cells[%1]").arg(i), again);
                return false;
            }
            extC = std::max<long long>(extC, c.col + 1);
            extR = std::max<long long>(extR, c.row + 1);
            sh.cells.push_back(std::move(c));
        }
        for (qsizetype i = 0; i < merges.size(); ++i) {
            const QString mp = path + QStringLiteral(".merges[%1]").arg(i);
            QJsonObject mo;
            if (!object(merges[i], mp, mo) || !keys(mo, mp, {"col", "row", "cols", "rows"}))
                return false;
            // All four keys are required. Without this check intField() would accept a missing one
            // and leave the default of Merge in its place.
            for (const char* k : {"col", "row", "cols", "rows"})
                if (!mo.contains(QLatin1String(k)))
                    return fail(mp, QStringLiteral("missing \"%1\"").arg(QLatin1String(k)));
            Merge m;
            // Each value is held to the limits of any sheet here, not to the cols and rows given
            // for this one. A merge spans at least one column and one row.
            if (!intField(mo, "col", mp, 0, kMaxCols - 1, m.col) ||
                !intField(mo, "row", mp, 0, kMaxRows - 1, m.row) ||
                !intField(mo, "cols", mp, 1, kMaxCols, m.cols) ||
                !intField(mo, "rows", mp, 1, kMaxRows, m.rows))
                return false;
            // The sum is made in long long and counts the columns up to the far edge: col 2 with
            // cols 3 reaches 5.
            extC = std::max<long long>(extC, (long long)m.col + m.cols);
            extR = std::max<long long>(extR, (long long)m.row + m.rows);
            sh.merges.push_back(m);
        }
        // Position and span can each be within the limits while their sum is not: col kMaxCols - 1
        // with cols 2 reaches kMaxCols + 1. The test must come before the extents are cast to int
        // and used as the sheet's size.
        if (extC > kMaxCols || extR > kMaxRows)
            return fail(path, QStringLiteral("merges reach beyond the sheet limits"));
        // A given count wins over the extent, even when it is larger, so a sheet can have empty
        // columns at its end. With neither a count nor cells or merges the sheet gets 0.
        sh.cols = int(cols >= 0 ? cols : extC);
        sh.rows = int(rows >= 0 ? rows : extR);
        // Order the cells; two at one place are refused.
        std::stable_sort(sh.cells.begin(), sh.cells.end(), [](const Cell& a, const Cell& b) {
            // Row first, then column: (row 0, col 5) comes before (row 1, col 0). The file may
            // list its cells in any order.
            return a.row < b.row || (a.row == b.row && a.col < b.col);
        });
        // After sorting, two cells at one place are neighbours, so comparing each cell with the
        // one before it finds every duplicate in one pass. Starting at 1 also covers lists of none
        // or one.
        for (size_t i = 1; i < sh.cells.size(); ++i)
            if (sh.cells[i].row == sh.cells[i - 1].row && sh.cells[i].col == sh.cells[i - 1].col)
                return fail(path + QStringLiteral(".cells"),
                            QStringLiteral("two cells at (col %1, row %2)")
                                .arg(sh.cells[i].col)
                                .arg(sh.cells[i].row));

        if (!sizes(o, "colWidths", path, sh.cols, rules::kColWidth, sh.colWidths) ||
            !sizes(o, "rowHeights", path, sh.rows, rules::kRowHeight, sh.rowHeights))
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
            // Needs no initial values: each entry is written by a successful integer() call, and
            // the first failure returns before v is used. The bounds are those of int32_t, so the
            // casts below lose nothing.
            long long v[4];
            for (int i = 0; i < 4; ++i)
                if (!integer(a[i], pp + QStringLiteral("[%1]").arg(i), INT32_MIN, INT32_MAX, v[i]))
                    return false;
            sh.print = PrintParams{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
        }
        return true;
    }

    // Reads the whole document. Styles come before sheets whatever their order in the file,
    // because the cells' style indexes are checked against doc.styles.size().
    bool document(const QJsonValue& root, Document& doc)
    {
        QJsonObject o;
        if (!object(root, QStringLiteral("document"), o) ||
            !keys(o, QStringLiteral("document"), {"version", "styles", "sheets"}))
            return false;
        // Version 1 is the only one accepted, and a file without the key is read as version 1.
        int version = 1;
        if (!intField(o, "version", QStringLiteral("document"), 1, 1, version))
            return false;
        if (auto it = o.find(QLatin1String("styles")); it != o.end()) {
            QJsonArray a;
            if (!array(*it, QStringLiteral("styles"), a))
                return false;
            if (QString e = styleCountRefusal(size_t(a.size())); !e.isEmpty())
                return fail(QStringLiteral("styles"), e);
            // A given list replaces the styles a new Document starts with, so index 0 is the first
            // style in the file. Without the key those initial styles stay and bound the cells'
            // indexes.
            doc.styles.clear();
            for (qsizetype i = 0; i < a.size(); ++i) {
                Style st;
                if (!style(a[i], QStringLiteral("styles[%1]").arg(i), st))
                    return false;
                doc.styles.push_back(std::move(st));
            }
        }
        // Unlike "version" and "styles", this key is required. The number of sheets is checked
        // before any of them is read.
        auto it = o.find(QLatin1String("sheets"));
        if (it == o.end())
            return fail(QStringLiteral("document"), QStringLiteral("missing \"sheets\""));
        QJsonArray a;
        if (!array(*it, QStringLiteral("sheets"), a))
            return false;
        if (QString e = sheetCountRefusal(size_t(a.size())); !e.isEmpty())
            return fail(QStringLiteral("sheets"), e);
        for (qsizetype i = 0; i < a.size(); ++i) {
            // The sheet is added first and then filled in place, so after a failure doc holds a
            // partly read sheet. The caller must drop doc whenever this returns false.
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
    // Keeps the loops below inside the text whatever offset comes in; an offset equal to the size
    // is allowed and means the end of the text.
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
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80. A
    // two-byte "é" before the error thus moves the column on by one, not two.
    for (qsizetype i = lineStart; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++col;
    return QStringLiteral("line %1, column %2").arg(line).arg(col);
}

} // namespace

// Goes through three gates, each of which ends in a failure result: JSON syntax, the fields with
// their paths, and the rules for the document as a whole. A caller gets either a complete document
// or a message, not a partly read one.
DocumentResult documentFromJson(const QByteArray& json)
{
    QJsonParseError pe;
    QJsonDocument jd = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return DocumentResult::failure(QStringLiteral("bad JSON at %1: %2")
                                           .arg(lineColumn(json, pe.offset), pe.errorString()));
    Parser p;
    Document doc;
    // A top-level array is passed on as it is, so that document() refuses it with the usual
    // "expected an object, found an array".
    QJsonValue root = jd.isObject() ? QJsonValue(jd.object()) : QJsonValue(jd.array());
    if (!p.document(root, doc))
        return DocumentResult::failure(p.error);
    if (QString e = validateDocument(doc); !e.isEmpty())
        return DocumentResult::failure(e);
    // Built last, when the cells are sorted and checked and nothing more is added to the sheets.
    for (const Sheet& sh : doc.sheets)
        sh.buildCaches();
    return DocumentResult::success(std::move(doc));
}

} // namespace zksheet
