/*
 * Turns a sheet document into an .xlsx workbook through libxlsxwriter, picking for each number a
 * format code whose output equals the text the document shows and falling back to plain text when
 * none does. writeXlsxFile validates the document, derives the worksheet names and hands each
 * sheet to a single Writer, which sets sizes and page first, then merges, then cells. The Writer
 * carries state from sheet to sheet: the formats made so far, the first writer error and the set
 * of losses. Closing the workbook is what puts the file on disk, so its error counts as well.
 */
#include "XlsxExport.h"

#include "NumberFormat.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace zksheet {

namespace xlsx {

namespace {

// Counted in UTF-16 units, as QString counts: a character outside the basic plane takes two of the
// 31.
constexpr int kMaxSheetNameChars = 31;
constexpr int kMaxStringBytes = 32767; // the longest text a workbook cell holds
// One less than the library's field, which leaves room for the terminating zero.
constexpr int kMaxFontNameBytes = LXW_FORMAT_FIELD_LEN - 1;
constexpr double kMaxRowPoints = 409;
// 255 * 7 + 5 = 1790 pixels, the figure xlsxLossText quotes for narrowed columns.
constexpr double kMaxColPixels = 255 * 7 + 5; // 255 characters of the default font
// A point is 1/72 inch; at 96 pixels to the inch, for example, the factor would be 0.75.
constexpr double kPointsPerPixel = 72.0 / kDocumentDpi;
// Written for cells in the document's default font: the body font of
// Chinese Excel, so such a cell looks like any other cell there.
constexpr const char* kWorkbookDefaultFont = "等线";

// ASCII digits only. QChar::isDigit would also take full-width digits and those of other scripts,
// which the codes built here cannot reproduce.
bool isFormatDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Keeps parsed formats per thread, as the same codes are tried for cell after cell. Use the
// returned reference at once: the next call may clear or regrow the table.
const NumberFormat& cachedFormat(const QString& code)
{
    thread_local QHash<QString, NumberFormat> cache;
    // Codes built from cell texts carry their literal prefixes and suffixes, so their number has
    // no natural bound; the whole cache is dropped once it passes 4096.
    if (cache.size() > 4096)
        cache.clear();
    auto it = cache.find(code);
    if (it == cache.end())
        it = cache.insert(code, NumberFormat(code));
    return *it;
}

// No escaping is done, so the literal must hold no quote mark; numericCodes turns such texts away
// first.
QString quoted(const QString& literal)
{
    return literal.isEmpty() ? QString() : QLatin1Char('"') + literal + QLatin1Char('"');
}

// Codes of the shape of `text`: its decimals, grouping, leading zeros,
// percent or exponent, with what stands before and after the digits as
// literal text, and negatives in brackets.
QStringList numericCodes(const QString& text)
{
    // Holds one code at most, and that is only a guess which formatShowing must confirm.
    // "(1,234.50)" loses its brackets, gives #,##0.00 and ends as #,##0.00;(#,##0.00).
    QStringList codes;
    QString t = text;
    bool brackets = false;
    if (t.size() > 2 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        brackets = true;
        t = t.mid(1, t.size() - 2);
    }
    qsizetype i = 0;
    // The minus is left out of the code, because a format with a single section puts it before
    // negative numbers by itself.
    if (i < t.size() && t[i] == QLatin1Char('-'))
        ++i;
    const qsizetype prefixStart = i;
    // A text without a digit or point becomes prefix to its end: "abc" gives the code "abc"#.
    while (i < t.size() && !isFormatDigit(t[i]) && t[i] != QLatin1Char('.'))
        ++i;
    const QString prefix = t.mid(prefixStart, i - prefixStart);
    const qsizetype intStart = i;
    bool grouped = false;
    // A comma counts as grouping only between digits. In "12, 5" the scan stops at the comma, and
    // ", 5" ends up in the literal suffix.
    while (i < t.size() && (isFormatDigit(t[i]) || (t[i] == QLatin1Char(',') && i > intStart &&
                                                    i + 1 < t.size() && isFormatDigit(t[i + 1])))) {
        grouped = grouped || t[i] == QLatin1Char(',');
        ++i;
    }
    // The integer digits choose the placeholder: "12" gives 0, "0012" gives 0000 to keep its
    // width, and ".5" gives # so that no zero appears before the point.
    const QString intPart = t.mid(intStart, i - intStart);
    QString code;
    if (grouped)
        code = QStringLiteral("#,##0");
    else if (intPart.isEmpty())
        code = QStringLiteral("#");
    else if (intPart.size() > 1 && intPart[0] == QLatin1Char('0'))
        code = QString(intPart.size(), QLatin1Char('0'));
    else
        code = QStringLiteral("0");
    // A point with nothing after it is kept too: "5." gives the code "0.".
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        qsizetype decimals = 0;
        while (i < t.size() && isFormatDigit(t[i]))
            ++i, ++decimals;
        code += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    }
    // Asks for a letter, a sign and at least one more character. The code takes E+ for either
    // sign, since that form also shows negative exponents: "1.5E-05" gives 0.0E+00.
    if (i + 2 < t.size() && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e')) &&
        (t[i + 1] == QLatin1Char('+') || t[i + 1] == QLatin1Char('-'))) {
        const QChar e = t[i];
        i += 2;
        qsizetype digits = 0;
        while (i < t.size() && isFormatDigit(t[i]))
            ++i, ++digits;
        code += e + QLatin1Char('+') + QString(digits, QLatin1Char('0'));
    } else if (i < t.size() && t[i] == QLatin1Char('%')) {
        // The percent sign must stay outside the quoted suffix, or the format would not multiply
        // by 100: 0.125 shown as "12.5%" needs 0.0%.
        ++i;
        code += QLatin1Char('%');
    }
    const QString suffix = t.mid(i);
    // A quote mark would end the quoted literal early, so such a text yields no numeric code.
    if (prefix.contains(QLatin1Char('"')) || suffix.contains(QLatin1Char('"')))
        return codes;
    code = quoted(prefix) + code + quoted(suffix);
    // The second section serves negatives and replaces the automatic minus by its own brackets: -5
    // shown as "(5)" gets 0;(0).
    codes << (brackets ? code + QStringLiteral(";(") + code + QLatin1Char(')') : code);
    return codes;
}

const QStringList& dateCodes()
{
    // Order decides when several codes show the same text: 2024-11-12 fits both yyyy-mm-dd and
    // yyyy-m-d, and the earlier one is used.
    static const QStringList codes = {
        QStringLiteral("yyyy-mm-dd"),
        QStringLiteral("yyyy/m/d"),
        QStringLiteral("yyyy/mm/dd"),
        QStringLiteral("yyyy-m-d"),
        QStringLiteral("m/d/yyyy"),
        QStringLiteral("yyyy\"年\"m\"月\"d\"日\""),
        QStringLiteral("yyyy\"年\"m\"月\""),
        QStringLiteral("m\"月\"d\"日\""),
        QStringLiteral("yyyy-mm-dd hh:mm"),
        QStringLiteral("yyyy-mm-dd hh:mm:ss"),
        QStringLiteral("yyyy/m/d h:mm"),
        QStringLiteral("yyyy/m/d h:mm:ss"),
        QStringLiteral("hh:mm"),
        QStringLiteral("hh:mm:ss"),
        QStringLiteral("h:mm"),
        QStringLiteral("h:mm:ss"),
    };
    return codes;
}

bool looksLikeDate(const QString& text)
{
    // A cheap filter that spares plain numbers the date codes. It may let too much through, such
    // as "-5", because formatShowing still compares the result. 日 needs no test: the codes that
    // hold it hold 月 as well.
    for (const QChar c : text)
        if (c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
            c == QChar(0x5E74) || c == QChar(0x6708)) // 年 月
            return true;
    return false;
}

} // namespace

std::optional<double> generalValueOf(const QString& text)
{
    // General never shows more than 11 characters and a minus sign, and
    // always starts with a digit after the sign.
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    const qsizetype first = text[0] == QLatin1Char('-') ? 1 : 0;
    if (first >= text.size() || !isFormatDigit(text[first]))
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // The round trip decides: "1.50" parses as 1.5, which General shows as "1.5", so the text is
    // refused and keeps its trailing zero as a string.
    if (!ok || !std::isfinite(v) || generalNumber(v) != text)
        return std::nullopt;
    return v;
}

std::optional<QString> formatShowing(double value, const QString& text)
{
    // An empty code means General and is a success; nullopt alone means that no format was found.
    if (generalNumber(value) == text)
        return QString();
    // writeCell never sends an empty text here, as it first fills in the digits of a number that
    // has none.
    if (text.isEmpty())
        return std::nullopt;
    QStringList codes = numericCodes(text);
    if (looksLikeDate(text))
        codes += dateCodes();
    // The number is kept in full and only its display has to match: 1234.5 with "1,234.50" takes
    // #,##0.00, and 0.333 with "0.33" takes 0.00.
    for (const QString& code : codes)
        if (cachedFormat(code).formatNumber(value, false) == text)
            return code;
    return std::nullopt;
}

QStringList workbookSheetNames(const Document& doc)
{
    static const QString kForbidden = QStringLiteral("[]:*?/\\");
    QStringList names;
    // Names are held case-folded, as Excel compares them without regard to case. The entry made
    // here turns a sheet called "History" into "History (2)".
    QSet<QString> taken{QStringLiteral("history")}; // Excel keeps this name for itself
    for (size_t i = 0; i < doc.sheets.size(); ++i) {
        QString name = doc.sheets[i].name;
        for (QChar& c : name)
            if (kForbidden.contains(c) || c.unicode() < 0x20)
                c = QLatin1Char('_');
        // Outer apostrophes are removed rather than replaced, so a name made of nothing else
        // becomes empty and takes the numbered default below.
        while (name.startsWith(QLatin1Char('\'')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('\'')))
            name.chop(1);
        if (name.isEmpty())
            name = QStringLiteral("Sheet%1").arg(i + 1);
        // Cuts to `room` UTF-16 units and drops half of a surrogate pair left at the end, so the
        // result can be one unit shorter. `room` must be at least 1, since back() needs a
        // character.
        auto fit = [](QString s, int room) {
            if (s.size() > room) {
                s.truncate(room);
                if (s.back().isHighSurrogate())
                    s.chop(1);
            }
            return s;
        };
        QString candidate = fit(name, kMaxSheetNameChars);
        // Each try starts again from the cleaned name, so suffixes do not pile up, and the name is
        // cut to make room: " (2)" leaves 27 units. Of "Data" and "data", the first keeps its name
        // and the second becomes "data (2)".
        for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            candidate = fit(name, kMaxSheetNameChars - int(suffix.size())) + suffix;
        }
        taken.insert(candidate.toCaseFolded());
        names << candidate;
    }
    return names;
}

namespace {

lxw_color_t rgbOf(uint32_t argb)
{
    // The alpha byte is dropped here; makeFormat looks at it separately to report the loss.
    const uint32_t rgb = argb & 0xFFFFFFu;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb; // 0 means "unset" to the writer
}

uint8_t borderOf(uint8_t style)
{
    // A number outside 1 to 6 draws no line.
    switch (style) {
    case 1:
        return LXW_BORDER_THIN;
    case 2:
        return LXW_BORDER_MEDIUM;
    case 3:
        return LXW_BORDER_THICK;
    case 4:
        return LXW_BORDER_DASHED;
    case 5:
        return LXW_BORDER_DOTTED;
    case 6:
        return LXW_BORDER_DOUBLE;
    default:
        return LXW_BORDER_NONE;
    }
}

// The paper code a workbook names a paper by; 16开 and 8开 have none and
// go out as the nearest sizes printers know.
uint8_t paperCode(Paper p)
{
    // K16 shares its code with JisB5 and K8 with JisB4; writePage reports those two as losses.
    // With no default label, a compiler can warn when a Paper is added, and a value outside the
    // enumeration goes out as A4.
    switch (p) {
    case Paper::A4:
        return 9;
    case Paper::A3:
        return 8;
    case Paper::A5:
        return 11;
    case Paper::B5:
        return 34;
    case Paper::B4:
        return 42;
    case Paper::JisB5:
    case Paper::K16:
        return 13;
    case Paper::JisB4:
    case Paper::K8:
        return 12;
    case Paper::Letter:
        return 1;
    case Paper::Legal:
        return 5;
    case Paper::Executive:
        return 7;
    case Paper::Tabloid:
        return 3;
    }
    return 9;
}

// A workbook reads _xHHHH_ in a text as the character HHHH: a text that
// holds such a sequence itself gets its underscore written as _x005F_.
QString escapeHexEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    // The lookahead consumes only the underscore, so sequences that share one are both caught:
    // _x0041_x0042_ becomes _x005F_x0041_x005F_x0042_.
    static const QRegularExpression kEscape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    QString out = text;
    out.replace(kEscape, QStringLiteral("_x005F_"));
    return out;
}

// Writes the sheets of one document into one open workbook. It owns neither, so both must outlive
// it, and it must not write after the workbook is closed.
class Writer
{
public:
    Writer(const Document& doc, lxw_workbook* wb) : doc_(doc), wb_(wb)
    {
        // Sized once and indexed by style number, so the document's styles must not change while
        // the Writer is in use.
        general_.resize(doc.styles.size(), nullptr);
    }

    // The first failure of a library call. Writing carries on after it, and writeXlsxFile reads it
    // once the workbook is closed.
    lxw_error error = LXW_NO_ERROR;
    // A set, so a loss met in a thousand cells is listed once, and in the order of the
    // enumeration.
    std::set<XlsxLoss> losses;

    void writeSheet(const Sheet& sh, const QString& name);

private:
    void note(XlsxLoss loss) { losses.insert(loss); }
    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && error == LXW_NO_ERROR)
            error = e;
    }
    lxw_format* format(uint32_t style, const QString& code);
    lxw_format* makeFormat(const Style& st, const QString& code);
    void writeCell(lxw_worksheet* ws, const Cell& c, bool covered);
    void writeSizes(lxw_worksheet* ws, const Sheet& sh);
    void writePage(lxw_worksheet* ws, const Sheet& sh);

    const Document& doc_;
    lxw_workbook* wb_;
    // Null until a style is first used with the General format.
    std::vector<lxw_format*> general_;                          // per style
    std::map<std::pair<uint32_t, QString>, lxw_format*> coded_; // per style and code
};

lxw_format* Writer::format(uint32_t style, const QString& code)
{
    // Style 0 stands in for an unknown number, which requires the document to have at least one
    // style.
    if (style >= doc_.styles.size())
        style = 0;
    if (code.isEmpty()) {
        // A reference into the table, so the format made below is stored for the next cell. Cells
        // of one style and code share a format instead of adding one each.
        lxw_format*& f = general_[style];
        if (!f)
            f = makeFormat(doc_.styles[style], code);
        return f;
    }
    lxw_format*& f = coded_[{style, code}];
    if (!f)
        f = makeFormat(doc_.styles[style], code);
    return f;
}

lxw_format* Writer::makeFormat(const Style& st, const QString& code)
{
    // The workbook owns the format and frees it on closing.
    lxw_format* f = workbook_add_format(wb_);
    QByteArray family = st.fontFamily.toUtf8();
    // The limit is in bytes: 43 Chinese characters take 129 and are over it. The whole name is
    // dropped, since a shortened one would name another font.
    if (family.size() > kMaxFontNameBytes) {
        note(XlsxLoss::LongFontNames);
        family.clear();
    }
    format_set_font_name(f, family.isEmpty() ? kWorkbookDefaultFont : family.constData());
    format_set_font_size(f, st.fontSize);
    if (st.bold)
        format_set_bold(f);
    if (st.italic)
        format_set_italic(f);
    if (st.underline)
        format_set_underline(f, LXW_UNDERLINE_SINGLE);
    format_set_font_color(f, rgbOf(st.textColor));
    // The top byte is the alpha: 0x80FF0000 goes out as plain red and is reported, while
    // 0xFF000000 is opaque black.
    bool translucent = (st.textColor >> 24) != 0xFF;
    // Zero means no fill. Opaque black has its alpha byte set and so still counts as one.
    if (st.fillColor != 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, rgbOf(st.fillColor));
        translucent = translucent || (st.fillColor >> 24) != 0xFF;
    }
    switch (st.h) {
    case HAlign::Left:
        format_set_align(f, LXW_ALIGN_LEFT);
        break;
    case HAlign::Center:
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
    case HAlign::Right:
        format_set_align(f, LXW_ALIGN_RIGHT);
        break;
    // Nothing is set, which leaves the spreadsheet to align by content: numbers to the right,
    // texts to the left.
    case HAlign::General:
        break;
    }
    // The library keeps vertical and horizontal alignment apart, so this call does not undo the
    // one above.
    format_set_align(f, st.v == VAlign::Top      ? LXW_ALIGN_VERTICAL_TOP
                        : st.v == VAlign::Center ? LXW_ALIGN_VERTICAL_CENTER
                                                 : LXW_ALIGN_VERTICAL_BOTTOM);
    if (st.wrap)
        format_set_text_wrap(f);
    // The three arrays run in step, left, top, right, bottom; a change of order in one must be
    // made in the others.
    const Border* sides[4] = {&st.left, &st.top, &st.right, &st.bottom};
    void (*setStyle[4])(lxw_format*, uint8_t) = {format_set_left, format_set_top, format_set_right,
                                                 format_set_bottom};
    void (*setColour[4])(lxw_format*, lxw_color_t) = {format_set_left_color, format_set_top_color,
                                                      format_set_right_color,
                                                      format_set_bottom_color};
    for (int k = 0; k < 4; ++k) {
        // A side without a line is passed over before its colour is looked at, so a translucent
        // colour left there is not reported.
        if (sides[k]->style == 0)
            continue;
        setStyle[k](f, borderOf(sides[k]->style));
        setColour[k](f, rgbOf(sides[k]->color));
        translucent = translucent || (sides[k]->color >> 24) != 0xFF;
    }
    if (translucent)
        note(XlsxLoss::Transparency);
    if (!code.isEmpty())
        format_set_num_format(f, code.toUtf8().constData());
    return f;
}

void Writer::writeCell(lxw_worksheet* ws, const Cell& c, bool covered)
{
    const auto row = lxw_row_t(c.row);
    const auto col = lxw_col_t(c.col);
    if (c.input != 0)
        note(XlsxLoss::InputTypes);
    if (c.printHide)
        note(XlsxLoss::PrintHide);
    if (covered) {
        // Not shown in the document: only its look is kept.
        if (!c.text.isEmpty() || c.number)
            note(XlsxLoss::CoveredTexts);
        // Replaces the blank that the merge wrote here in the anchor's style, so borders and fills
        // of covered cells survive.
        check(worksheet_write_blank(ws, row, col, format(c.style, {})));
        return;
    }
    // A number without a text is taken to show 15 significant digits: 1/3 becomes
    // 0.333333333333333, which General would cut short, so it gets a code with 15 decimals.
    const QString text =
        c.text.isEmpty() && c.number ? QString::number(*c.number, 'g', 15) : c.text;
    if (c.number) {
        if (const auto code = formatShowing(*c.number, text)) {
            check(worksheet_write_number(ws, row, col, *c.number, format(c.style, *code)));
            return;
        }
        // Falls through to the string path without trying the text as a number of its own: a cell
        // holding 5 but showing "7" is written as the text "7", not as the number 7.
        note(XlsxLoss::UnshownNumbers);
    } else if (const auto v = generalValueOf(text)) {
        check(worksheet_write_number(ws, row, col, *v, format(c.style, {})));
        return;
    }
    if (text.isEmpty()) {
        // An empty cell is written only for its look. Style 0 may be skipped only while it equals
        // a plain Style, since otherwise an unwritten cell would look different.
        if (c.style != 0 || !(doc_.styles[0] == Style{}))
            check(worksheet_write_blank(ws, row, col, format(c.style, {})));
        return;
    }
    // Escaped before it is measured, as each escape adds six bytes.
    QByteArray utf8 = escapeHexEscapes(text).toUtf8();
    if (utf8.size() > kMaxStringBytes) {
        note(XlsxLoss::LongTexts);
        qsizetype cut = kMaxStringBytes;
        // Steps back over UTF-8 continuation bytes to the start of a character. If a three-byte
        // character begins at 32765, the cut moves from 32767 to 32765 and drops it whole.
        while (cut > 0 && (uchar(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    check(worksheet_write_string(ws, row, col, utf8.constData(), format(c.style, {})));
}

void Writer::writeSizes(lxw_worksheet* ws, const Sheet& sh)
{
    // Columns in runs of one width; the workbook's own default is 64 pixels.
    for (int c = 0; c < sh.cols;) {
        // Neighbours of equal width share one call: widths 100, 100, 50 give one for columns 0 to
        // 1 and one for column 2.
        const double w = sh.colWidth(c);
        int last = c;
        while (last + 1 < sh.cols && sh.colWidth(last + 1) == w)
            ++last;
        // No width means a hidden column. It is given the default width, so it has a usable size
        // once someone unhides it.
        if (w <= 0) {
            lxw_row_col_options hidden{};
            hidden.hidden = LXW_TRUE;
            check(worksheet_set_column_opt(ws, lxw_col_t(c), lxw_col_t(last), LXW_DEF_COL_WIDTH,
                                           nullptr, &hidden));
        } else if (std::lround(w) != 64) {
            if (w > kMaxColPixels)
                note(XlsxLoss::WideColumns);
            // Capped before the conversion, so the value always fits 16 bits.
            const auto px = uint16_t(std::lround(std::min(w, kMaxColPixels)));
            check(worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(last), px, nullptr));
        }
        c = last + 1;
    }
    // Converts pixels to points and reports the loss whenever it has to cap the height.
    auto points = [this](double px) {
        if (px * kPointsPerPixel > kMaxRowPoints)
            note(XlsxLoss::TallRows);
        return std::min(px * kPointsPerPixel, kMaxRowPoints);
    };
    if (sh.defaultRowHeight != LXW_DEF_ROW_HEIGHT_PIXELS)
        worksheet_set_default_row(ws, points(sh.defaultRowHeight), LXW_FALSE);
    // Leaving at the first row past the sheet is right only while rowHeights runs in row order.
    for (const auto& [row, h] : sh.rowHeights) {
        if (row >= sh.rows)
            break;
        if (h <= 0) {
            lxw_row_col_options hidden{};
            hidden.hidden = LXW_TRUE;
            check(worksheet_set_row_opt(ws, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, nullptr, &hidden));
        } else {
            check(worksheet_set_row(ws, lxw_row_t(row), points(h), nullptr));
        }
    }
}

void Writer::writePage(lxw_worksheet* ws, const Sheet& sh)
{
    const PageSetup& p = sh.page;
    worksheet_set_paper(ws, paperCode(p.paper));
    if (p.paper == Paper::K16)
        note(XlsxLoss::Paper16K);
    if (p.paper == Paper::K8)
        note(XlsxLoss::Paper8K);
    if (p.landscape)
        worksheet_set_landscape(ws);
    // Millimetres to the inches the library takes: 25.4 becomes 1.
    worksheet_set_margins(ws, p.marginLeft / 25.4, p.marginRight / 25.4, p.marginTop / 25.4,
                          p.marginBottom / 25.4);
    // One page wide and, by the 0, as many pages high as needed. The scale must not be set as
    // well, because the library then turns fitting off.
    if (p.fitToWidth)
        worksheet_fit_to_pages(ws, 1, 0);
    else if (p.scale != 100)
        worksheet_set_print_scale(ws, uint16_t(p.scale));
    if (p.centerH)
        worksheet_center_horizontally(ws);
    if (p.centerV)
        worksheet_center_vertically(ws);
    // A count turned into a zero-based last row: 3 title rows repeat rows 0 to 2.
    if (p.titleRows > 0)
        check(worksheet_repeat_rows(ws, 0, lxw_row_t(p.titleRows - 1)));

    const PrintParams& pp = sh.print;
    // A hidden grid stays off paper too, whatever the print parameter says. With neither branch
    // taken, the library's default holds: lines on screen but not in print.
    if (!sh.showGrid)
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    else if (pp.gridAndBorders())
        worksheet_gridlines(ws, LXW_SHOW_ALL_GRIDLINES);
    if (!pp.gridAndBorders())
        note(XlsxLoss::PrintWithoutLines);
    if (!pp.fillsAndColours())
        note(XlsxLoss::PrintWithoutFills);
    // &C centres the footer, &P is the page number and &N the number of pages.
    if (pp.pageNumbers())
        check(worksheet_set_footer(ws, "&C第 &P 页 共 &N 页"));
    if (pp.labels())
        worksheet_print_row_col_headers(ws);
    if (!sh.showTopLabel || !sh.showSideLabel)
        note(XlsxLoss::HiddenLabels);
}

void Writer::writeSheet(const Sheet& sh, const QString& name)
{
    lxw_worksheet* ws = workbook_add_worksheet(wb_, name.toUtf8().constData());
    // The sheet is skipped after a refusal, and the recorded error makes the whole export fail at
    // the end.
    if (!ws) {
        check(LXW_ERROR_SHEETNAME_ALREADY_USED);
        return;
    }
    sh.buildCaches();
    writeSizes(ws, sh);
    writePage(ws, sh);
    // Merges go before cells: merging fills the range with blanks in the anchor's style, and done
    // later it would wipe out the anchor's text.
    for (const Merge& m : sh.merges) {
        const Cell* anchor = sh.cellAt(m.col, m.row);
        // Last row and column are inclusive: a merge at row 2 with 3 rows ends at row 4.
        check(worksheet_merge_range(ws, lxw_row_t(m.row), lxw_col_t(m.col),
                                    lxw_row_t(m.row + m.rows - 1), lxw_col_t(m.col + m.cols - 1),
                                    "", format(anchor ? anchor->style : 0, {})));
    }
    for (const Cell& c : sh.cells) {
        // Covered means inside a merge but not at its top-left cell, which carries the text.
        const Merge* m = sh.merges.empty() ? nullptr : sh.mergeAt(c.col, c.row);
        writeCell(ws, c, m && (m->col != c.col || m->row != c.row));
    }
}

} // namespace
} // namespace xlsx

QString xlsxLossText(XlsxLoss loss)
{
    // The figures in these texts repeat the limits set as constants above and must change with
    // them.
    switch (loss) {
    case XlsxLoss::SheetNames:
        return QStringLiteral("sheet names that a workbook does not allow (made valid and "
                              "unique, at most 31 characters)");
    case XlsxLoss::Paper16K:
        return QStringLiteral("16开 paper (written as JIS B5, 182 × 257 mm, the nearest size a "
                              "workbook names)");
    case XlsxLoss::Paper8K:
        return QStringLiteral("8开 paper (written as JIS B4, 257 × 364 mm, the nearest size a "
                              "workbook names)");
    case XlsxLoss::HiddenLabels:
        return QStringLiteral("hidden row and column labels (the workbook shows them)");
    case XlsxLoss::PrintWithoutLines:
        return QStringLiteral("printing without borders and grid lines");
    case XlsxLoss::PrintWithoutFills:
        return QStringLiteral("printing without fills and colours");
    case XlsxLoss::InputTypes:
        return QStringLiteral("cell input types");
    case XlsxLoss::PrintHide:
        return QStringLiteral("cells kept off the printout (they print in the workbook)");
    case XlsxLoss::CoveredTexts:
        return QStringLiteral("texts of cells hidden under merged ranges");
    case XlsxLoss::UnshownNumbers:
        return QStringLiteral("numbers whose text no number format shows (written as text)");
    case XlsxLoss::Transparency:
        return QStringLiteral("transparent colours (written opaque)");
    case XlsxLoss::LongTexts:
        return QStringLiteral("texts longer than 32,767 bytes (shortened)");
    case XlsxLoss::WideColumns:
        return QStringLiteral("columns wider than 1,790 pixels (narrowed)");
    case XlsxLoss::TallRows:
        return QStringLiteral("rows taller than 409 points (lowered)");
    case XlsxLoss::LongFontNames:
        return QStringLiteral("font names longer than 127 bytes (the default font is used)");
    }
    return {};
}

Result<std::vector<XlsxLoss>> writeXlsxFile(const Document& doc, const QString& path)
{
    using Written = Result<std::vector<XlsxLoss>>;
    // Checked before the workbook is started, so a refused document leaves a file already at the
    // path untouched.
    const QString invalid = validateDocument(doc);
    if (!invalid.isEmpty())
        return Written::failure(invalid);
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Constant-memory mode would flush rows as they are passed, yet writeSheet returns to rows the
    // merges have already written.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return Written::failure(QStringLiteral("cannot start a workbook"));
    // A fixed creation time: the same document gives the same bytes.
    lxw_doc_properties properties{};
    properties.created = 315532800; // 1980-01-01, the earliest time a zip entry holds
    workbook_set_properties(wb, &properties);

    xlsx::Writer writer(doc, wb);
    const QStringList names = xlsx::workbookSheetNames(doc);
    for (size_t i = 0; i < doc.sheets.size(); ++i) {
        if (names[qsizetype(i)] != doc.sheets[i].name)
            writer.losses.insert(XlsxLoss::SheetNames);
        writer.writeSheet(doc.sheets[i], names[qsizetype(i)]);
    }
    // Closing writes the file and frees the workbook with its formats, so it must run even after
    // an earlier error. That earlier error is the one reported, being nearer the cause.
    const lxw_error closed = workbook_close(wb);
    const lxw_error error = writer.error != LXW_NO_ERROR ? writer.error : closed;
    if (error != LXW_NO_ERROR) {
        // Leaves no partial workbook behind.
        QFile::remove(path);
        return Written::failure(QStringLiteral("cannot write the workbook: %1")
                                    .arg(QString::fromUtf8(lxw_strerror(error))));
    }
    return Written::success(std::vector<XlsxLoss>(writer.losses.begin(), writer.losses.end()));
}

} // namespace zksheet
