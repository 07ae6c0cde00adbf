// Hostile and malformed workbooks: each is refused with a reason, quickly
// and within bounded memory, and never read outside the archive.
#include "WorkbookFixture.h"
#include "XlsxImport.h"

#include <gtest/gtest.h>

using namespace xlsxtest;
using zksheet::documentFromXlsx;

namespace {

QByteArray rowOf(const QByteArray& cells)
{
    return "<sheetData><row r=\"1\">" + cells + "</row></sheetData>";
}

Parts plainParts()
{
    return workbookParts({{QStringLiteral("S"), rowOf("<c r=\"A1\"><v>1</v></c>")}});
}

Parts withPart(const std::string& name, const QByteArray& content)
{
    Parts p = plainParts();
    setPart(p, name, content);
    return p;
}

Parts withStrings(const QByteArray& content)
{
    Parts p = workbookParts({{QStringLiteral("S"), rowOf("<c r=\"A1\" t=\"s\"><v>0</v></c>")}}, {},
                            "<si><t>a</t></si>");
    setPart(p, "xl/sharedStrings.xml", content);
    return p;
}

const QByteArray kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const QByteArray kRelNs = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
const QByteArray kWsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

QByteArray sheetXml(const QByteArray& body)
{
    return "<worksheet " + kNs + ">" + body + "</worksheet>";
}

TEST(XlsxHostileTest, MalformedWorkbooksAreRefusedWithAReason)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* reason; // a part of the message
    } cases[] = {
        {"empty file", QByteArray(), "not a workbook"},
        {"text file", QByteArray("name,value\n1,2\n"), "not a zip archive"},
        {"truncated archive", zipOf(plainParts()).left(200), "not a zip archive"},
        {"no workbook part", zipOf({{"hello.txt", "hi"}}), "xl/workbook.xml is missing"},
        {"no worksheet", zipOf(workbookParts({})), "no worksheet"},
        {"DTD with entities",
         zipOf(
             withPart("xl/worksheets/sheet1.xml",
                      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                          sheetXml(rowOf("<c r=\"A1\" t=\"inlineStr\"><is><t>&b;</t></is></c>")))),
         "document type declarations"},
        {"external entity",
         zipOf(withStrings(
             "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
             "<sst " +
             kNs + "><si><t>&x;</t></si></sst>")),
         "document type declarations"},
        {"undeclared entity",
         zipOf(withPart("xl/worksheets/sheet1.xml",
                        sheetXml(rowOf("<c r=\"A1\" t=\"inlineStr\"><is><t>&nope;</t></is></c>")))),
         "bad XML"},
        {"unclosed XML",
         zipOf(withPart("xl/worksheets/sheet1.xml", "<worksheet " + kNs + "><sheetData>")),
         "ends too early"},
        {"worksheet target leaves the archive",
         zipOf(withPart("xl/_rels/workbook.xml.rels",
                        "<Relationships " + kRelNs + "><Relationship Id=\"rId1\" Type=\"" + kWsRel +
                            "\" Target=\"../../../etc/passwd\"/></Relationships>")),
         "leaves the archive"},
        {"percent-encoded escape",
         zipOf(withPart("xl/_rels/workbook.xml.rels",
                        "<Relationships " + kRelNs + "><Relationship Id=\"rId1\" Type=\"" + kWsRel +
                            "\" Target=\"%2e%2e/%2e%2e/x.xml\"/></Relationships>")),
         "leaves the archive"},
        {"external worksheet is never followed",
         zipOf(withPart("xl/_rels/workbook.xml.rels",
                        "<Relationships " + kRelNs + "><Relationship Id=\"rId1\" Type=\"" + kWsRel +
                            "\" Target=\"http://example.com/s.xml\" "
                            "TargetMode=\"External\"/></Relationships>")),
         "sheet \"S\" has no part"},
        {"missing worksheet part",
         zipOf(withPart("xl/_rels/workbook.xml.rels",
                        "<Relationships " + kRelNs + "><Relationship Id=\"rId1\" Type=\"" + kWsRel +
                            "\" Target=\"worksheets/none.xml\"/></Relationships>")),
         "xl/worksheets/none.xml is missing"},
        {"bad cell reference", workbook({{"S", rowOf("<c r=\"1A\"><v>1</v></c>")}}),
         "bad cell reference"},
        {"column beyond the limit", workbook({{"S", rowOf("<c r=\"XFE1\"><v>1</v></c>")}}),
         "bad cell reference"},
        {"row beyond the limit",
         workbook({{"S", "<sheetData><row r=\"1048577\"><c><v>1</v></c></row></sheetData>"}}),
         "bad row number"},
        {"shared string out of range",
         workbook({{"S", rowOf("<c r=\"A1\" t=\"s\"><v>5</v></c>")}}, {}, "<si><t>a</t></si>"),
         "no shared string 5"},
        {"bad number", workbook({{"S", rowOf("<c r=\"B7\"><v>1,5</v></c>")}}),
         "cell B7: bad number"},
        {"unknown cell type", workbook({{"S", rowOf("<c r=\"A1\" t=\"zz\"><v>1</v></c>")}}),
         "unknown cell type"},
        {"overlapping merges",
         workbook({{"S", rowOf("<c r=\"A1\"><v>1</v></c>") +
                             "<mergeCells><mergeCell ref=\"A1:B2\"/><mergeCell "
                             "ref=\"B2:C3\"/></mergeCells>"}}),
         "overlaps"},
        {"text beyond the cell limit",
         workbook({{"S", rowOf("<c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x') +
                               "</t></is></c>")}}),
         "longer than 32768"},
        {"sheet name too long", workbook({{QString(1100, QLatin1Char('n')), ""}}),
         "longer than 1024"},
        {"elements nested without end",
         workbook({{"S", QByteArray("<x>").repeated(300) + QByteArray("</x>").repeated(300)}}),
         "nested deeper"},
    };
    for (const auto& c : cases) {
        const auto r = documentFromXlsx(c.bytes);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << r.error.toStdString();
    }
}

TEST(XlsxHostileTest, TooManySheetsAreRefusedBeforeReadingThem)
{
    std::vector<SheetXml> sheets;
    for (int i = 0; i < 257; ++i)
        sheets.push_back({QStringLiteral("S%1").arg(i), ""});
    const auto r = documentFromXlsx(workbook(sheets));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("more than 256")) << r.error.toStdString();
}

TEST(XlsxHostileTest, CountsAreBoundedBeforeTheyGrow)
{
    zksheet::XlsxLimits limits;
    limits.maxCells = 3;
    limits.maxSharedStrings = 2;
    limits.maxMergesPerSheet = 1;
    const QByteArray cells = "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v></c>";
    const struct
    {
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {workbook({{"S", rowOf(cells)}, {"T", rowOf(cells)}}), "too many cells"},
        // Row sizes and merges count too: each is memory a sheet keeps.
        {workbook({{"S", "<sheetData><row r=\"1\" ht=\"20\"/><row r=\"2\" hidden=\"1\"/>"
                         "<row r=\"3\" ht=\"20\"/><row r=\"9\" ht=\"20\"/></sheetData>"}}),
         "too many cells, row sizes and merged ranges"},
        {workbook({{"S", rowOf(cells) + "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"},
                   {"T", "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"}}),
         "too many cells, row sizes and merged ranges"},
        {workbook({{"S", rowOf(cells)}}, {}, "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>"),
         "more than 2 shared strings"},
        {workbook({{"S", rowOf(cells) + "<mergeCells><mergeCell ref=\"A1:B1\"/><mergeCell "
                                        "ref=\"A3:B3\"/></mergeCells>"}}),
         "more than 1 merged ranges"},
    };
    for (const auto& c : cases) {
        const auto r = documentFromXlsx(c.bytes, limits);
        EXPECT_FALSE(r.ok()) << c.reason;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << r.error.toStdString();
    }
    // Declared counts are not trusted either way.
    const auto ok = documentFromXlsx(
        workbook({{"S", rowOf("<c r=\"A1\" t=\"s\"><v>0</v></c>")}}, {}, "<si><t>a</t></si>"),
        limits);
    EXPECT_TRUE(ok.ok()) << ok.error.toStdString();
}

// A few hundred kilobytes of archive can hold millions of tiny strings or
// cells, each costing far more memory than its text: what they take is counted
// as they are read, and the import stops as soon as it passes the bound.
TEST(XlsxHostileTest, ManySmallStringsAndCellsStopAtTheMemoryBound)
{
    QByteArray strings;
    for (int i = 0; i < 200'000; ++i)
        strings += "<si><t>a</t></si>";
    QByteArray manyCells = "<sheetData>";
    for (int r = 1; r <= 2000; ++r) {
        manyCells += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 100; ++c)
            manyCells += "<c><v>" + QByteArray::number(c) + "</v></c>";
        manyCells += "</row>";
    }
    manyCells += "</sheetData>";
    const QByteArray oneCell = rowOf("<c r=\"A1\" t=\"s\"><v>0</v></c>");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"200,000 one-letter shared strings", workbook({{"S", oneCell}}, {}, strings)},
        {"200,000 cells of numbers", workbook({{"S", manyCells}})},
    };
    zksheet::XlsxLimits limits;
    limits.maxMemoryBytes = 8 << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1 << 20);
        const auto r = documentFromXlsx(c.bytes, limits);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains("would take more than 8 MB of memory"))
            << r.error.toStdString();
        // The same workbook within the default bound of 512 MB.
        EXPECT_TRUE(documentFromXlsx(c.bytes).ok());
    }
}

TEST(XlsxHostileTest, PartsThatInflateWithoutEndAreRefused)
{
    // 48 MiB of one byte deflates to about 48 KiB: a thousand to one.
    QByteArray sheet = sheetXml(rowOf("<c r=\"A1\"><v>1</v></c>"));
    sheet.insert(sheet.indexOf("<sheetData>"), QByteArray(48 << 20, ' '));
    const QByteArray bomb = zipOf(withPart("xl/worksheets/sheet1.xml", sheet));
    ASSERT_LT(bomb.size(), 1 << 20);

    zksheet::XlsxLimits ratio;
    ratio.ratioFloorBytes = 1 << 20;
    auto r = documentFromXlsx(bomb, ratio);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("zip bomb")) << r.error.toStdString();

    zksheet::XlsxLimits size;
    size.maxPartBytes = 4 << 20;
    r = documentFromXlsx(bomb, size);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("xl/worksheets/sheet1.xml inflates to more than"))
        << r.error.toStdString();

    zksheet::XlsxLimits total;
    total.maxTotalBytes = 8 << 20;
    r = documentFromXlsx(bomb, total);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("the workbook inflates")) << r.error.toStdString();

    // Within the default bounds the same whitespace is just whitespace.
    r = documentFromXlsx(bomb);
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
}

TEST(XlsxHostileTest, DamagedEntriesAreRefused)
{
    // Bytes flipped inside the deflated worksheet: the stream or its
    // checksum breaks.
    Parts parts = plainParts();
    QByteArray damaged = zipOf(parts);
    const qsizetype sheetAt = damaged.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GT(sheetAt, 0);
    const qsizetype data = sheetAt + qsizetype(strlen("xl/worksheets/sheet1.xml")) + 4;
    for (int k = 0; k < 8; ++k)
        damaged[data + k] = char(damaged[data + k] ^ 0xA5);
    const auto r = documentFromXlsx(damaged);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
}

} // namespace

// A fault anywhere in a large worksheet names its cell, whether the reader
// meets it in the first chunk (the read-ahead is then stopped) or the last.
TEST(XlsxHostileTest, AFaultInALargeSheetNamesItsCell)
{
    constexpr int kRows = 20000;
    for (const int badRow : {1, kRows / 2, kRows}) {
        QByteArray rows;
        for (int r = 1; r <= kRows; ++r) {
            const QByteArray n = QByteArray::number(r);
            rows += "<row r=\"" + n + "\"><c r=\"C" + n + "\"><v>" +
                    (r == badRow ? QByteArray("1,5") : n) + "</v></c></row>";
        }
        const auto r = documentFromXlsx(
            workbook({{QStringLiteral("S"), "<sheetData>" + rows + "</sheetData>"}}));
        ASSERT_FALSE(r.ok()) << badRow;
        EXPECT_TRUE(r.error.contains(QStringLiteral("cell C%1: bad number").arg(badRow)))
            << r.error.toStdString();
    }
}
