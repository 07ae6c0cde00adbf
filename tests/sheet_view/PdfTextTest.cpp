// The text layer of our PDFs: what a reader extracts is exactly the cell
// text, for every GB2312 hanzi and for the radicals that share their glyphs.
#include "PdfChecks.h"
#include "PdfTextLayer.h"
#include "PrintToPdf.h"
#include "SheetFixtures.h"

#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The 6,763 hanzi of GB2312 (rows 16 to 87), decoded from their code bytes.
QString gb2312Hanzi()
{
    // 72 lead bytes times 94 trail bytes make 6768 codes. Five of them hold no hanzi of the set
    // and decode outside U+4E00 to U+9FFF, so the filter below drops them and 6763 remain.
    QByteArray bytes;
    for (int hi = 0xB0; hi <= 0xF7; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo)
            bytes += char(hi), bytes += char(lo);
    QStringDecoder gb("GB18030");
    const QString all = gb(bytes);
    QString hanzi;
    for (const QChar c : all)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            hanzi += c;
    return hanzi;
}

// Extraction adds line breaks and spaces that come from the layout. The expected text has none, so
// removing them hides no wrong character.
QString withoutSpaces(const QString& s)
{
    QString out;
    for (const QChar c : s)
        if (!c.isSpace())
            out += c;
    return out;
}

// Radicals and an extension-A character whose glyphs the CJK font shares
// with ideographs, next to those ideographs.
const QString kLookAlikes = QStringLiteral("⼀⼆⼈一二人㬵胶⺟母⼯工");

} // namespace

TEST(PdfText, EveryGb2312HanziAndItsLookAlikesReadBackExactly)
{
    const QString hanzi = gb2312Hanzi();
    // Checks the helper first: a short list would let the comparison below pass while covering
    // fewer characters.
    ASSERT_EQ(hanzi.size(), 6763);

    struct Case
    {
        const char* name;
        bool bold;
        bool wrap;
        bool overlay;
    };
    const Case cases[] = {{"plain", false, false, false},
                          {"bold", true, false, false},
                          {"wrapped", false, true, false},
                          {"overlay", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zksheet::Document doc;
        zksheet::Style st;
        st.bold = c.bold;
        st.wrap = c.wrap;
        const uint32_t style = fixtures::addStyle(doc, st);
        constexpr int kPerRow = 40;
        // Rounded up, 6763 hanzi at 40 to a row need 170 rows, the last with 3 characters. Two
        // more hold the look-alikes and the form text, 172 in all.
        const int rows = int((hanzi.size() + kPerRow - 1) / kPerRow) + 2;
        zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("汉字"), 1, rows);
        // The narrow column makes 40 hanzi break over several lines, which is why the wrapped rows
        // are also three times as high.
        s.setColWidth(0, c.wrap ? 300 : 700);
        int row = 0;
        for (qsizetype i = 0; i < hanzi.size(); i += kPerRow) {
            s.setRowHeight(row, c.wrap ? 60 : 20);
            fixtures::put(s, 0, row++, hanzi.mid(i, kPerRow), style);
        }
        fixtures::put(s, 0, row++, kLookAlikes, style);
        // Form text (input type 5) that overlay printing leaves off.
        fixtures::put(s, 0, row, QStringLiteral("⼀表"), style, 5);
        s.invalidateCaches();

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("hanzi.pdf"));
        ASSERT_TRUE(
            zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, c.overlay));
        // The cells were filled from top to bottom in a single column, so the reading order of the
        // pages is the order of this string.
        QString expected = hanzi + kLookAlikes;
        if (!c.overlay)
            expected += QStringLiteral("⼀表");
        const QString text = withoutSpaces(zktest::PdfText(pdf));
        // Equal lengths are required first, which keeps the index valid in both strings. The loop
        // then stops at the first mismatch, as one misplaced character would make those after it
        // differ too.
        ASSERT_EQ(text.size(), expected.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            ASSERT_EQ(text[i], expected[i])
                << "at " << i << ": U+" << QString::number(expected[i].unicode(), 16).toStdString()
                << " read as U+" << QString::number(text[i].unicode(), 16).toStdString();
    }
}

TEST(PdfText, CharacterMapsAreReadInEveryFormQtAndOthersWrite)
{
    // A frame shared by all bodies; it declares two-byte codes from 0000 to FFFF, the rule that
    // the three-byte code in the last case breaks.
    const QByteArray head = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    const QByteArray tail = "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    struct Case
    {
        const char* body;
        bool ok;
        zksheet::render::ToUnicodeMap expected;
    };
    // The good bodies cover single codes, a range counting up from one target, and a range with a
    // list of targets. D840DC00 is a surrogate pair and must become the one character U+20000;
    // 00660069 is two characters, fi, for a single code. The refused ones have a reversed range,
    // three targets for two codes, a one-byte target, a missing target and an oversized code.
    const Case cases[] = {
        {"2 beginbfchar\n<0001> <4E00>\n<0002> <D840DC00>\nendbfchar\n",
         true,
         {{1, U"\u4e00"}, {2, U"\U00020000"}}},
        {"1 beginbfrange\n<0010> <0012> <2F00>\nendbfrange\n",
         true,
         {{0x10, U"\u2f00"}, {0x11, U"\u2f01"}, {0x12, U"\u2f02"}}},
        {"1 beginbfrange\n<0100> <0102> [<554A> <963F> <00660069>]\nendbfrange\n",
         true,
         {{0x100, U"\u554a"}, {0x101, U"\u963f"}, {0x102, U"fi"}}},
        {"% a comment\n1 beginbfchar <0003><0041> endbfchar\n", true, {{3, U"A"}}},
        // Malformed: refused, never guessed.
        {"1 beginbfrange\n<0012> <0010> <2F00>\nendbfrange\n", false, {}},
        {"1 beginbfrange\n<0000> <0001> [<0041> <0042> <0043>]\nendbfrange\n", false, {}},
        {"1 beginbfchar\n<0001> <41>\nendbfchar\n", false, {}},
        {"1 beginbfchar\n<0001>\n", false, {}},
        {"1 beginbfrange\n<0000> <FFFFFF> <0041>\nendbfrange\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        zksheet::render::ToUnicodeMap map;
        const bool ok = zksheet::render::parseToUnicode(head + c.body + tail, &map);
        EXPECT_EQ(ok, c.ok);
        // Only the refusal counts for a malformed body; what the map then holds is not checked.
        if (!c.ok)
            continue;
        EXPECT_EQ(map, c.expected);
        // What we write reads back the same.
        zksheet::render::ToUnicodeMap again;
        // The written form may differ from the input, so the maps are compared and not the bytes.
        ASSERT_TRUE(zksheet::render::parseToUnicode(zksheet::render::writeToUnicode(map), &again));
        EXPECT_EQ(again, map);
    }
}
