// Workbooks into sheet documents: sheets, cell texts, styles, layout and
// page set-up, each from a workbook small enough to read in the test.
#include "WorkbookFixture.h"
#include "XlsxImport.h"

#include <gtest/gtest.h>

using namespace xlsxtest;
using zksheet::documentFromXlsx;

namespace {

const zksheet::Cell* cell(const zksheet::Sheet& s, int col, int row)
{
    return s.cellAt(col, row);
}

// The marker tells a cell that is not stored from one stored with an empty text.
QString textAt(const zksheet::Sheet& s, int col, int row)
{
    const zksheet::Cell* c = s.cellAt(col, row);
    return c ? c->text : QStringLiteral("<none>");
}

TEST(XlsxWorkbookTest, SheetsInOrderWithTheirNames)
{
    // Names are XML text: the ampersand comes escaped.
    Parts parts = workbookParts({{QString::fromUtf8("封面"), ""},
                                 {QStringLiteral("Data &amp; more"), ""},
                                 {QStringLiteral("Last"), ""}});
    const auto r = documentFromXlsx(zipOf(parts));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r->document.sheets.size(), 3u);
    EXPECT_EQ(r->document.sheets[0].name, QString::fromUtf8("封面"));
    EXPECT_EQ(r->document.sheets[1].name, QStringLiteral("Data & more"));
    EXPECT_EQ(r->document.sheets[2].name, QStringLiteral("Last"));
    // A worksheet without any sheetData is still a sheet, with no columns.
    EXPECT_EQ(r->document.sheets[2].cols, 0);
    EXPECT_TRUE(r->notes.isEmpty());
}

// One cell for each way a value can be stored: shared and inline strings, numbers, booleans,
// errors, formula results and ISO dates.
TEST(XlsxWorkbookTest, CellValuesAsShown)
{
    // Entry 1 has its runs joined into one text. Entry 2 carries a phonetic reading, which must
    // not appear in the cell. In entry 3 the escape _x000D_ stands for a carriage return.
    const QByteArray strings =
        "<si><t>plain</t></si>"
        "<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space=\"preserve\">text</t></r></si>"
        "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></si>"
        "<si><t>line_x000D_break</t></si>";
    // A cell's s attribute counts into cellXfs: 1 is the built-in format 4, with thousands
    // separators and two decimals, 2 is the date format, and 3 puts the text in brackets.
    const QByteArray styles =
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"&quot;[&quot;@&quot;]&quot;\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/></cellXfs>";
    // Row 4 is left out on purpose, so B5 also checks that rows go by their r attribute and not by
    // their order.
    const QByteArray sheet =
        "<sheetData><row r=\"1\">"
        "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
        "<c r=\"E1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>1234.5</v></c><c r=\"B2\" s=\"1\"><v>1234.5</v></c>"
        "<c r=\"C2\" s=\"2\"><v>45000</v></c><c r=\"D2\" t=\"b\"><v>1</v></c>"
        "<c r=\"E2\" t=\"b\"><v>0</v></c><c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f>1+1</f><v>2</v></c><c r=\"B3\" "
        "t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
        "<c r=\"C3\"><f>NOW()</f></c><c r=\"D3\"><f>A1</f><v></v></c>"
        "<c r=\"E3\" s=\"3\" t=\"s\"><v>0</v></c><c r=\"F3\" t=\"d\" "
        "s=\"2\"><v>2023-03-15T00:00:00</v></c></row>"
        "<row r=\"5\"><c r=\"B5\"><v>-0.25</v></c></row></sheetData>";
    const auto r = documentFromXlsx(workbook({{QStringLiteral("S"), sheet}}, styles, strings));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const zksheet::Sheet& s = r->document.sheets[0];
    // Columns and rows count from zero. A number is expected only where the cell holds one:
    // strings, booleans and errors have none, while the ISO date in F3 gives the serial 45000 like
    // the plain number in C2.
    const struct
    {
        int col, row;
        const char* text;
        std::optional<double> number;
    } expected[] = {
        {0, 0, "plain", {}},        {1, 0, "rich text", {}},     {2, 0, "漢字", {}},
        {3, 0, "line\rbreak", {}},  {4, 0, "inline", {}},        {0, 1, "1234.5", 1234.5},
        {1, 1, "1,234.50", 1234.5}, {2, 1, "2023-03-15", 45000}, {3, 1, "TRUE", {}},
        {4, 1, "FALSE", {}},        {5, 1, "#DIV/0!", {}},       {0, 2, "2", 2},
        {1, 2, "ab", {}},           {4, 2, "[plain]", {}},       {5, 2, "2023-03-15", 45000},
        {1, 4, "-0.25", -0.25},
    };
    for (const auto& e : expected) {
        const zksheet::Cell* c = cell(s, e.col, e.row);
        ASSERT_NE(c, nullptr) << e.col << "," << e.row;
        EXPECT_EQ(c->text, QString::fromUtf8(e.text)) << e.col << "," << e.row;
        EXPECT_EQ(c->number, e.number) << e.col << "," << e.row;
    }
    // Formulas without a saved value are empty and reported once.
    EXPECT_EQ(cell(s, 2, 2), nullptr);
    EXPECT_EQ(cell(s, 3, 2), nullptr);
    // C3 has no v element and D3 has an empty one; both count as unsaved, and a single note covers
    // the two.
    ASSERT_EQ(r->notes.size(), 1);
    EXPECT_TRUE(r->notes[0].startsWith(QStringLiteral("2 formula"))) << r->notes[0].toStdString();
    // The extent follows the farthest cells: F2 gives 6 columns and B5 gives 5 rows.
    EXPECT_EQ(s.cols, 6);
    EXPECT_EQ(s.rows, 5);
}

// Day counts in the 1904 system are 1462 lower than in the 1900 one: 43538 + 1462 = 45000, which
// is 15 March 2023.
TEST(XlsxWorkbookTest, The1904DateSystem)
{
    const QByteArray styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    const QByteArray sheet = "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>43538</v></c>"
                             "<c r=\"B1\" s=\"1\" t=\"d\"><v>2023-03-15</v></c></row></sheetData>";
    const auto r = documentFromXlsx(
        workbook({{QStringLiteral("S"), sheet}}, styles, {}, "<workbookPr date1904=\"1\"/>"));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(textAt(r->document.sheets[0], 0, 0), "3/15/2023");
    EXPECT_EQ(textAt(r->document.sheets[0], 1, 0), "3/15/2023");
    // The ISO date becomes a serial in the workbook's own date system, so 43538 is expected and
    // not 45000.
    EXPECT_EQ(r->document.sheets[0].cellAt(1, 0)->number, 43538.0);
}

TEST(XlsxWorkbookTest, StylesBecomeTheStyleTable)
{
    // The cellXfs entries 1 and 3 are equal, and entry 4 differs from entry 0 only by its gray125
    // fill. The five entries therefore come down to three styles: 0 with 4, 1 with 3, and 2 alone.
    const QByteArray styles =
        "<fonts><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/></font>"
        "<font><b/><i/><u/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><name val=\"SimSun\"/></font>"
        "<font><b val=\"0\"/><sz val=\"9\"/><color theme=\"4\" tint=\"-0.5\"/><name "
        "val=\"Arial\"/></font></fonts>"
        "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFDDEBF7\"/><bgColor "
        "indexed=\"64\"/></patternFill></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor "
        "indexed=\"10\"/></patternFill></fill></fills>"
        "<borders><border/><border><left style=\"thin\"><color rgb=\"FF0000FF\"/></left>"
        "<right style=\"double\"/><top style=\"hair\"/><bottom style=\"mediumDashed\"><color "
        "auto=\"1\"/></bottom></border></borders>"
        "<cellStyleXfs><xf fontId=\"1\"/></cellStyleXfs>"
        "<cellXfs><xf/><xf fontId=\"1\" fillId=\"2\" borderId=\"1\"><alignment "
        "horizontal=\"center\" vertical=\"center\" wrapText=\"1\"/></xf>"
        "<xf fontId=\"2\" fillId=\"3\"><alignment horizontal=\"right\" vertical=\"top\"/></xf>"
        "<xf fontId=\"1\" fillId=\"2\" borderId=\"1\"><alignment horizontal=\"center\" "
        "vertical=\"center\" wrapText=\"1\"/></xf>"
        "<xf fillId=\"1\"/></cellXfs>";
    // Apart from B1 the cells have no value, so whether they are stored depends on their style
    // alone.
    const QByteArray sheet =
        "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"><v>1</v></c>"
        "<c r=\"C1\" s=\"3\"/><c r=\"D1\" s=\"4\"/><c r=\"E1\"/></row></sheetData>";
    const auto r = documentFromXlsx(workbook({{QStringLiteral("S"), sheet}}, styles));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const zksheet::Document& d = r->document;
    ASSERT_EQ(d.styles.size(), 3u); // equal cell formats share a style; gray125 is no fill
    // Style 0 comes from the first cellXfs entry. The single cellStyleXfs entry points at the
    // SimSun font, so mixing up the two lists would show here.
    EXPECT_EQ(d.styles[0].fontFamily, "Calibri");
    EXPECT_EQ(d.styles[0].v, zksheet::VAlign::Bottom);
    // Zero means no fill; opaque black would be 0xFF000000.
    EXPECT_EQ(d.styles[0].fillColor, 0u);

    // Styles are reached through the cell's index, because the order after the default style is
    // not part of what is tested.
    const zksheet::Style& a = d.styles[d.sheets[0].cellAt(0, 0)->style];
    EXPECT_EQ(a.fontFamily, "SimSun");
    EXPECT_EQ(a.fontSize, 14);
    EXPECT_TRUE(a.bold && a.italic && a.underline && a.wrap);
    EXPECT_EQ(a.textColor, 0xFFFF0000u);
    EXPECT_EQ(a.fillColor, 0xFFDDEBF7u);
    EXPECT_EQ(a.h, zksheet::HAlign::Center);
    EXPECT_EQ(a.v, zksheet::VAlign::Center);
    EXPECT_EQ(a.left, (zksheet::Border{1, 0xFF0000FFu}));
    // The right and top borders name no color, so only their line style is compared.
    EXPECT_EQ(a.right.style, 6);
    EXPECT_EQ(a.top.style, 5);
    // An automatic border color comes out as opaque black.
    EXPECT_EQ(a.bottom, (zksheet::Border{4, 0xFF000000u}));

    const zksheet::Style& b = d.styles[d.sheets[0].cellAt(1, 0)->style];
    EXPECT_EQ(b.fontFamily, "Arial");
    // The font has a b element with val 0, so the element's presence alone must not make the text
    // bold.
    EXPECT_FALSE(b.bold);
    EXPECT_EQ(b.fontSize, 9);
    // The workbook has no theme part, so the theme index has to resolve to built-in default
    // colors.
    EXPECT_EQ(b.textColor, 0xFF1F4E79u) << std::hex << b.textColor; // accent 1, darker 50 %
    EXPECT_EQ(b.fillColor, 0xFFFF0000u);                            // palette entry 10
    EXPECT_EQ(b.h, zksheet::HAlign::Right);
    EXPECT_EQ(b.v, zksheet::VAlign::Top);

    // A1 and C1 are empty but kept, because their style differs from the default one.
    EXPECT_EQ(d.sheets[0].cellAt(2, 0)->style, d.sheets[0].cellAt(0, 0)->style);
    EXPECT_EQ(d.sheets[0].cellAt(3, 0), nullptr); // an empty cell in the default style
    EXPECT_EQ(d.sheets[0].cellAt(4, 0), nullptr);
}

TEST(XlsxWorkbookTest, SizesMergesAndHiddenRowsAndColumns)
{
    // Column widths are in characters of 7 pixels here: 9.140625 gives 64, 20.7109375 gives 145
    // and 5 gives 35. Row heights are in points, at 96 pixels to 72 points: 13.5 gives 18 and 30
    // gives 40.
    const QByteArray sheet =
        "<sheetViews><sheetView showGridLines=\"0\" showRowColHeaders=\"0\"/></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"13.5\"/>"
        "<cols><col min=\"1\" max=\"1\" width=\"9.140625\" customWidth=\"1\"/>"
        "<col min=\"2\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/>"
        "<col min=\"4\" max=\"4\" width=\"12\" hidden=\"1\"/>"
        "<col min=\"5\" max=\"16384\" width=\"5\"/></cols>"
        "<sheetData><row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\"><v>1</v></c></row>"
        "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"E3\"><v>3</v></c></row>"
        "<row r=\"900\" ht=\"50\"/></sheetData>"
        "<mergeCells count=\"2\"><mergeCell ref=\"A1:C1\"/><mergeCell ref=\"B2:B4\"/><mergeCell "
        "ref=\"E5\"/></mergeCells>";
    const auto r = documentFromXlsx(workbook({{QStringLiteral("S"), sheet}}));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const zksheet::Sheet& s = r->document.sheets[0];
    // E3 sets the 5 columns, although the last col element runs to 16384.
    EXPECT_EQ(s.cols, 5);
    // The merge B2:B4 takes the sheet to row 4, one row past the last cell. Neither the height
    // given for row 900 nor the one-cell merge E5 makes it longer.
    EXPECT_EQ(s.rows, 4);
    EXPECT_FALSE(s.showGrid);
    // The single showRowColHeaders attribute controls both the top and the side labels.
    EXPECT_FALSE(s.showTopLabel);
    EXPECT_FALSE(s.showSideLabel);
    EXPECT_EQ(s.defaultColWidth, 64);
    EXPECT_EQ(s.defaultRowHeight, 18);
    // Keys count from zero. The range 2 to 3 becomes one entry per column, a hidden column has
    // width 0, and the open-ended last range is cut at the sheet's edge.
    const std::map<int, double> widths{{0, 64}, {1, 145}, {2, 145}, {3, 0}, {4, 35}};
    EXPECT_EQ(s.colWidths, widths);
    // Only rows that differ from the default are listed: row 3 has no height of its own, and row
    // 900 lies outside the sheet.
    const std::map<int, double> heights{{0, 40}, {1, 0}};
    EXPECT_EQ(s.rowHeights, heights);
    // A1:C1 becomes column 0, row 0, 3 columns, 1 row. E5 covers a single cell and is dropped.
    ASSERT_EQ(s.merges.size(), 2u);
    EXPECT_EQ(s.merges[0], (zksheet::Merge{0, 0, 3, 1}));
    EXPECT_EQ(s.merges[1], (zksheet::Merge{1, 1, 1, 3}));
}

// Column widths count the default font's widest digit, as spreadsheets do:
// the standard column (8.43 characters, stored as 9.140625) is 64 pixels
// with Calibri 11 and with Arial 10 alike.
TEST(XlsxWorkbookTest, ColumnWidthsFollowTheDefaultFontsDigits)
{
    // The expected pixels are the stored width times a whole digit width: 7 for Calibri 11 and
    // Arial 10, 8 for Times New Roman 12 and 宋体 11, and 14 for the unknown face at 22 points. So
    // 9.140625 * 8 = 73.125 gives 73, and 9.140625 * 14 = 127.97 gives 128. The sheet's default
    // width is a separate figure, a multiple of 8 in each case.
    const struct
    {
        const char* font; // the workbook's first font; none: no styles part
        double points;
        const char* width; // of column A
        double pixels;     // column A
        double standard;   // the sheet's default width
    } cases[] = {
        {nullptr, 0, "9.140625", 64, 64},
        {"Calibri", 11, "9.140625", 64, 64},
        {"Arial", 10, "9.140625", 64, 64},
        {"Arial", 10, "20.7109375", 145, 64},
        {"Times New Roman", 12, "9.140625", 73, 72},
        {"宋体", 11, "9", 72, 72}, // a Chinese workbook's standard column
        {"Unknown Face", 22, "9.140625", 128, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font ? c.font : "no styles");
        // Left empty when there is no font, which makes the fixture omit the styles part
        // altogether.
        QByteArray styles;
        if (c.font)
            styles = "<fonts count=\"1\"><font><sz val=\"" + QByteArray::number(c.points) +
                     "\"/><name val=\"" + QByteArray(c.font) +
                     "\"/></font></fonts><cellXfs count=\"1\"><xf fontId=\"0\"/></cellXfs>";
        const QByteArray sheet =
            "<cols><col min=\"1\" max=\"1\" width=\"" + QByteArray(c.width) +
            "\" customWidth=\"1\"/></cols>"
            "<sheetData><row r=\"1\"><c r=\"B1\"><v>1</v></c></row></sheetData>";
        // The value sits in B1, so the sheet reaches past column A while A itself has nothing but
        // its width.
        const auto r = documentFromXlsx(workbook({{QStringLiteral("S"), sheet}}, styles));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const zksheet::Sheet& s = r->document.sheets[0];
        EXPECT_EQ(s.colWidth(0), c.pixels);
        EXPECT_EQ(s.defaultColWidth, c.standard);
    }
}

TEST(XlsxWorkbookTest, PageSetUp)
{
    // Each case pairs worksheet XML with the full expected page. Margins turn from inches into
    // millimetres, so 0.5 becomes 12.7. Values out of range are clamped: scale 5 becomes 10 and
    // 1000 becomes 400, a margin of 100 inches becomes 500 mm and one of -1 becomes 0. The
    // unreadable top margin "x" and the unknown paper 70 fall back to the defaults. Fitting to the
    // width is expected for one page across with the height left open, not for two pages across.
    const struct
    {
        const char* xml;
        // The margins stand in the order left, top, right, bottom, unlike the order of the
        // attributes in the XML.
        zksheet::PageSetup page;
        // Expected in print.p4, which is outside the page structure and so needs a field of its
        // own.
        int32_t headings;
    } cases[] = {
        {"", zksheet::PageSetup{}, 0},
        {"<printOptions horizontalCentered=\"1\" verticalCentered=\"1\" headings=\"1\"/>"
         "<pageMargins left=\"0.5\" right=\"0.25\" top=\"1\" bottom=\"0.75\" header=\"0.3\" "
         "footer=\"0.3\"/>"
         "<pageSetup paperSize=\"8\" orientation=\"landscape\" scale=\"85\"/>",
         zksheet::PageSetup{zksheet::Paper::A3, true, 12.7, 25.4, 6.35, 19.05, 85, false, true,
                            true},
         1},
        {"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><pageSetup paperSize=\"13\" "
         "fitToWidth=\"1\" fitToHeight=\"0\"/>",
         zksheet::PageSetup{zksheet::Paper::JisB5, false, 19, 25, 19, 25, 100, true, false, false},
         0},
        {"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr><pageSetup paperSize=\"9\" "
         "fitToWidth=\"2\" scale=\"5\"/>",
         zksheet::PageSetup{zksheet::Paper::A4, false, 19, 25, 19, 25, 10, false, false, false}, 0},
        {"<pageSetup paperSize=\"1\" scale=\"1000\"/><pageMargins left=\"100\" right=\"-1\" "
         "top=\"x\" bottom=\"0\"/>",
         zksheet::PageSetup{zksheet::Paper::Letter, false, 500, 25, 0, 0, 400, false, false, false},
         0},
        {"<pageSetup paperSize=\"70\"/>", zksheet::PageSetup{}, 0},
    };
    for (const auto& c : cases) {
        const QByteArray sheet =
            QByteArray("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
        // Worksheet children keep their schema order: sheetPr first, page elements after sheetData.
        QByteArray body = c.xml;
        QByteArray pre, post = body;
        if (body.startsWith("<sheetPr>")) {
            // The closing tag is 10 characters long, so the cut falls just behind it: sheetPr goes
            // before the sheet data and the remainder after it.
            const qsizetype end = body.indexOf("</sheetPr>") + 10;
            pre = body.left(end);
            post = body.mid(end);
        }
        const auto r = documentFromXlsx(workbook({{QStringLiteral("S"), pre + sheet + post}}));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const zksheet::PageSetup& p = r->document.sheets[0].page;
        EXPECT_EQ(p.paper, c.page.paper) << c.xml;
        EXPECT_EQ(p.landscape, c.page.landscape) << c.xml;
        // Margins are compared with a tolerance because the conversion from inches is done in
        // floating point.
        EXPECT_NEAR(p.marginLeft, c.page.marginLeft, 1e-9) << c.xml;
        EXPECT_NEAR(p.marginTop, c.page.marginTop, 1e-9) << c.xml;
        EXPECT_NEAR(p.marginRight, c.page.marginRight, 1e-9) << c.xml;
        EXPECT_NEAR(p.marginBottom, c.page.marginBottom, 1e-9) << c.xml;
        EXPECT_EQ(p.scale, c.page.scale) << c.xml;
        EXPECT_EQ(p.fitToWidth, c.page.fitToWidth) << c.xml;
        EXPECT_EQ(p.centerH, c.page.centerH) << c.xml;
        EXPECT_EQ(p.centerV, c.page.centerV) << c.xml;
        EXPECT_EQ(r->document.sheets[0].print.p4, c.headings) << c.xml;
    }
}

TEST(XlsxWorkbookTest, PrintTitlesFromTheFirstRowRepeat)
{
    // The localSheetId counts sheets from zero, and 9 points at no sheet. The names cover title
    // rows from the top, a quoted sheet name with both columns and a row, columns only, a print
    // area, and a name that refers to another workbook.
    const QByteArray names =
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">A!$1:$3</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"1\">'B b'!$A:$A,'B "
        "b'!$2:$2</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"2\">C!$A:$B</definedName>"
        "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"3\">D!$A$1:$B$2</definedName>"
        "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"9\">X!$1:$1</definedName>"
        "<definedName name=\"other\">[1]Sheet1!$A$1</definedName>";
    const QByteArray rows = "<sheetData><row r=\"5\"><c r=\"A5\"><v>1</v></c></row></sheetData>";
    Parts parts = workbookParts({{"A", rows}, {"B b", rows}, {"C", rows}, {"D", rows}});
    // The defined names have to follow the sheets element, where the fixture's extra XML cannot
    // go, so the finished part is edited.
    for (auto& [name, content] : parts)
        if (name == "xl/workbook.xml")
            content.replace("</sheets>", "</sheets><definedNames>" + names + "</definedNames>");
    const auto r = documentFromXlsx(zipOf(parts));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto& sheets = r->document.sheets;
    // The range $1:$3 begins at the first row, so its end is the number of repeated rows.
    EXPECT_EQ(sheets[0].page.titleRows, 3);
    EXPECT_EQ(sheets[1].page.titleRows, 0); // starts at row 2: left out, noted
    EXPECT_EQ(sheets[2].page.titleRows, 0);
    EXPECT_EQ(sheets[3].page.titleRows, 0);
    // Only sheet B b gets a note. The columns-only titles of C, the print area of D, the index 9
    // and the unrelated name pass without one.
    ASSERT_EQ(r->notes.size(), 1);
    EXPECT_TRUE(r->notes[0].contains("B b")) << r->notes[0].toStdString();
}

// Relationships may name parts the archive lacks (writers leave an empty
// shared-strings part out, yet name it): read without them, with a note;
// a cell that needs one is refused, naming the part.
TEST(XlsxWorkbookTest, NamedPartsMissingFromTheArchive)
{
    // Builds a complete workbook and then takes parts out of the archive. The relationships still
    // name them, which is the situation under test.
    auto without = [](const QByteArray& cells, std::initializer_list<const char*> gone) {
        Parts parts = workbookParts(
            {{QStringLiteral("S"), "<sheetData><row r=\"1\">" + cells + "</row></sheetData>"}},
            "<cellXfs><xf/><xf numFmtId=\"10\"/></cellXfs>", "<si><t>a</t></si>");
        for (const char* name : gone)
            std::erase_if(parts, [&](const auto& p) { return p.first == name; });
        return documentFromXlsx(zipOf(parts));
    };
    // B1 uses the second cell format, built-in format 10, a percentage with two decimals. Its text
    // thus shows whether the styles were read: 50.00% with them, 0.5 without.
    const QByteArray numbers = "<c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>0.5</v></c>";

    const auto noStrings = without(numbers, {"xl/sharedStrings.xml"});
    ASSERT_TRUE(noStrings.ok()) << noStrings.error.toStdString();
    EXPECT_EQ(noStrings->document.sheets[0].cells[1].text, "50.00%");
    ASSERT_EQ(noStrings->notes.size(), 1);
    EXPECT_EQ(noStrings->notes[0], "xl/sharedStrings.xml: named by the workbook's relationships "
                                   "but not in the archive; left out");

    const auto noStyles = without(numbers, {"xl/styles.xml", "xl/sharedStrings.xml"});
    ASSERT_TRUE(noStyles.ok()) << noStyles.error.toStdString();
    EXPECT_EQ(noStyles->document.sheets[0].cells[1].text, "0.5");
    // Several missing parts share one note, which lists their names.
    ASSERT_EQ(noStyles->notes.size(), 1);
    EXPECT_TRUE(noStyles->notes[0].startsWith("xl/styles.xml, xl/sharedStrings.xml: "))
        << noStyles->notes[0].toStdString();

    // Unlike the numbers above, this cell has no text without the strings part, so the whole
    // import fails instead of showing a blank.
    const auto needed = without("<c r=\"C1\" t=\"s\"><v>0</v></c>", {"xl/sharedStrings.xml"});
    EXPECT_FALSE(needed.ok());
    EXPECT_EQ(needed.error, "sheet \"S\": cell C1: uses shared string 0, but "
                            "xl/sharedStrings.xml is not in the archive");
}

TEST(XlsxWorkbookTest, ChartSheetsAreLeftOutWithANote)
{
    Parts parts = workbookParts({{QStringLiteral("A"), ""}, {QStringLiteral("Chart"), ""}});
    // Only the relationship type changes; the workbook still lists the sheet and the archive still
    // holds its part. The search text must match what the fixture writes to the letter. Otherwise
    // nothing is replaced, and the sheet count below comes out as 2.
    for (auto& [name, content] : parts)
        if (name == "xl/_rels/workbook.xml.rels")
            content.replace("Id=\"rId2\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/worksheet\"",
                            "Id=\"rId2\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/chartsheet\"");
    const auto r = documentFromXlsx(zipOf(parts));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r->document.sheets.size(), 1u);
    EXPECT_EQ(r->document.sheets[0].name, "A");
    ASSERT_EQ(r->notes.size(), 1);
}

} // namespace

// A worksheet is read in chunks (and ahead on a second thread): cells, long
// texts and references that straddle chunk ends read as in a small sheet.
TEST(XlsxWorkbookTest, LargeSheetsReadWholeAcrossChunks)
{
    // The two cells per row and the long texts make the sheet XML well over a megabyte.
    constexpr int kRows = 20000;
    const QString longText = QString(10000, QChar(u'字')); // 30,000 UTF-8 bytes
    QByteArray rows;
    for (int r = 1; r <= kRows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Every 5000th row has the long text and the others a short one with the row number, so a
        // lost or shifted row shows up as a wrong text.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + ".5</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><t>" +
                (r % 5000 == 0 ? longText.toUtf8() : "第" + n + "行") + "</t></is></c></row>";
    }
    const QByteArray body = "<sheetData>" + rows + "</sheetData>";

    // The same sheet with the main namespace unprefixed and prefixed.
    Parts plain = workbookParts({{QStringLiteral("S"), body}});
    Parts prefixed = plain;
    QByteArray prefixedBody = body;
    // Two passes put the prefix on all tags: </c> first becomes <x:/c> and then </x:c>. This works
    // because the cell texts contain no angle brackets.
    prefixedBody.replace("<", "<x:").replace("<x:/", "</x:");
    // Only the worksheet part is swapped; the workbook and its relationships stay without a
    // prefix.
    setPart(prefixed, "xl/worksheets/sheet1.xml",
            "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                prefixedBody + "</x:worksheet>");

    // Both spellings must give the same cells, so they go through the same checks.
    for (const Parts* parts : {&plain, &prefixed}) {
        const auto r = documentFromXlsx(zipOf(*parts));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const zksheet::Sheet& s = r->document.sheets[0];
        EXPECT_EQ(s.rows, kRows);
        EXPECT_EQ(s.cells.size(), size_t(2 * kRows));
        // Rows count from zero here: 4999 is sheet row 5000 with a long text, and 4998 and 5000
        // are its short neighbours. The last row, 20000, is a long one too, so the end of the data
        // is checked with a text of 30,000 bytes.
        for (const int row : {0, 1, 4998, 4999, 5000, 12345, kRows - 1}) {
            const QString n = QString::number(row + 1);
            EXPECT_EQ(textAt(s, 0, row), n + QStringLiteral(".5")) << row;
            EXPECT_EQ(textAt(s, 1, row),
                      (row + 1) % 5000 == 0 ? longText : QStringLiteral("第%1行").arg(n))
                << row;
        }
    }
}
