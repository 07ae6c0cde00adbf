// The matching rules of a search over one document: case and widths, shown
// numbers, line breaks, hidden and merged cells, characters beyond the BMP,
// regular expressions, an invalid one and one that runs away.
#include "search/DocumentSearch.h"
#include "search/TextMatcher.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

zksheet::Cell Text(int col, int row, const QString& text)
{
    zksheet::Cell c;
    c.col = col;
    c.row = row;
    c.text = text;
    return c;
}

zksheet::Cell Number(int col, int row, double value, const QString& shown)
{
    zksheet::Cell c = Text(col, row, shown);
    c.number = value;
    return c;
}

zksheet::Document Fixture()
{
    zksheet::Document doc;
    zksheet::Sheet one;
    one.name = QStringLiteral("表一");
    one.cols = 6;
    one.rows = 10;
    one.cells = {
        Text(0, 0, QStringLiteral("ABC123 (note)")),
        Text(1, 0, QStringLiteral("ＡＢＣ１２３（注）")),
        Text(3, 0, QStringLiteral("不合格")), // hidden column
        Text(0, 1, QStringLiteral("abc-def")),
        Number(1, 1, 1234.5, QStringLiteral("1,234.50")),
        Number(2, 1, 1234.5, QString()),
        Text(0, 2, QStringLiteral("钢筋\n验收记录")),
        Text(0, 3, QStringLiteral("😀 emoji 𠀀")),
        Text(0, 4, QStringLiteral("不合格")), // hidden row
        Text(1, 5, QStringLiteral("合并区域")),
        Text(2, 6, QStringLiteral("合并区域")), // under the block: not shown
        Text(0, 7, QString(5000, u'a') + u'b'),
        Text(0, 8, QStringLiteral("不合格")),
    };
    one.colWidths[3] = 0;
    one.rowHeights[4] = 0;
    one.merges.push_back(zksheet::Merge{1, 5, 2, 2});
    zksheet::Sheet two;
    two.name = QStringLiteral("表二");
    two.cols = 2;
    two.rows = 2;
    two.cells = {Text(1, 1, QStringLiteral("xABCx"))};
    doc.sheets = {one, two};
    for (zksheet::Sheet& s : doc.sheets)
        s.buildCaches();
    return doc;
}

// "表一!A1[ABC]": the sheet, the cell, what the match covers; " hidden" and
// " too complex" where they apply.
QStringList Hits(const SearchOptions& options)
{
    static const zksheet::Document doc = Fixture();
    const TextMatcher matcher(options);
    TextMatcher::Scanner scanner(matcher);
    QStringList hits;
    SearchDocument(doc, scanner, [&](CellHit&& hit) {
        QString line = doc.sheets[std::size_t(hit.sheet)].name + u'!' + CellName(hit.col, hit.row);
        if (hit.match.eKind == TextMatch::TKind::TooComplex)
            line += QStringLiteral(" too complex");
        else
            line += u'[' + hit.text.mid(hit.match.start, hit.match.length) + u']';
        if (hit.bHidden)
            line += QStringLiteral(" hidden");
        hits << line;
        return true;
    });
    return hits;
}

TEST(TextMatch, RulesOverOneDocument)
{
    struct Case
    {
        const char* pattern;
        bool regex, caseSensitive, widthSensitive;
        QStringList hits;
    };
    const Case cases[] = {
        {"abc",
         false,
         false,
         false,
         {"表一!A1[ABC]", "表一!B1[ＡＢＣ]", "表一!A2[abc]", "表二!B2[ABC]"}},
        {"abc", false, true, false, {"表一!A2[abc]"}},
        {"ABC", false, true, false, {"表一!A1[ABC]", "表一!B1[ＡＢＣ]", "表二!B2[ABC]"}},
        {"ABC", false, false, true, {"表一!A1[ABC]", "表一!A2[abc]", "表二!B2[ABC]"}},
        {"ＡＢＣ１２３", false, false, false, {"表一!A1[ABC123]", "表一!B1[ＡＢＣ１２３]"}},
        {"(注)", false, false, false, {"表一!B1[（注）]"}},
        {"(注)", false, false, true, {}},
        // A number shows as its formatted text, or as its value when it has none.
        {"1,234.50", false, false, false, {"表一!B2[1,234.50]"}},
        {"1234.5", false, false, false, {"表一!C2[1234.5]"}},
        {"钢筋\n验收", false, false, false, {"表一!A3[钢筋\n验收]"}},
        {"钢筋\\s*验收", true, false, false, {"表一!A3[钢筋\n验收]"}},
        {"^验收", true, false, false, {"表一!A3[验收]"}},
        {"钢筋$", true, false, false, {"表一!A3[钢筋]"}},
        // Hidden cells are found and say so; a merged block once, at its top left.
        {"不合格",
         false,
         false,
         false,
         {"表一!D1[不合格] hidden", "表一!A5[不合格] hidden", "表一!A9[不合格]"}},
        {"合并", false, false, false, {"表一!B6[合并]"}},
        {"😀", false, false, false, {"表一!A4[😀]"}},
        {"𠀀", false, false, false, {"表一!A4[𠀀]"}},
        {"\\x{20000}", true, false, false, {"表一!A4[𠀀]"}},
        {"emoji .$", true, false, false, {"表一!A4[emoji 𠀀]"}},
        // Full-width characters of an expression stand for themselves.
        {"（注）", true, false, false, {"表一!B1[（注）]"}},
        {"\\（n", true, false, false, {"表一!A1[(n]"}},
        {"[A-C]{3}\\d", true, true, false, {"表一!A1[ABC1]", "表一!B1[ＡＢＣ１]"}},
        {"(a+)+$", true, false, false, {"表一!A8 too complex"}},
    };
    for (const Case& c : cases) {
        SearchOptions options;
        options.pattern = QString::fromUtf8(c.pattern);
        options.bRegex = c.regex;
        options.bCaseSensitive = c.caseSensitive;
        options.bWidthSensitive = c.widthSensitive;
        EXPECT_EQ(Hits(options), c.hits) << c.pattern;
    }
}

TEST(TextMatch, InvalidPatternIsRefusedWithItsPlace)
{
    struct Case
    {
        const char* pattern;
        bool regex;
        int position; // 0: refused without a place
    };
    const Case cases[] = {
        {"a)b", true, 2},
        // Counted in the pattern as typed, full-width characters as one each.
        {"ＡＡ)b", true, 3},
        {"ab[c", true, 5},
        {"", false, 0},
        {"", true, 0},
    };
    for (const Case& c : cases) {
        SearchOptions options;
        options.pattern = QString::fromUtf8(c.pattern);
        options.bRegex = c.regex;
        const TextMatcher matcher(options);
        ASSERT_TRUE(matcher.Error().has_value()) << c.pattern;
        EXPECT_EQ(matcher.Error()->position, c.position) << c.pattern;
        EXPECT_FALSE(matcher.Error()->message.isEmpty()) << c.pattern;
    }
    SearchOptions sound;
    sound.pattern = QStringLiteral("a(b)");
    sound.bRegex = true;
    EXPECT_FALSE(TextMatcher(sound).Error().has_value());
}

} // namespace
