// zkvol sheet from-xlsx and zkvol build with workbooks: the document, the
// notes on stderr, and a malformed workbook that is named and left out.
#include "FileBytes.h"
#include "TempFolder.h"
#include "WorkbookFixture.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

// The size is passed along because zip data holds zero bytes, and a string built from the pointer
// alone would end at the first of them.
std::string Bytes(const QByteArray& a)
{
    return std::string(a.constData(), size_t(a.size()));
}

// A form: a merged, bold title, a dated row and a formula without a value.
std::string FormWorkbook()
{
    // Cells of type s hold an index into the shared strings at the end: A1 takes 0, the report's
    // title, and A2 takes 1. The s attribute picks an entry of cellXfs counted from 0, so A1 gets
    // the centred xf with the bold 16 point font and B2 gets the date format. A3 and B3 have an f
    // but no v, and they are the two formula cells that the tests expect a note about. The second
    // sheet has an empty body.
    return Bytes(xlsxtest::workbook(
        {{QString::fromUtf8("开工报告"),
          "<cols><col min=\"1\" max=\"1\" width=\"20.7109375\" customWidth=\"1\"/></cols>"
          "<sheetData><row r=\"1\" ht=\"30\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c></row>"
          "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" s=\"2\"><v>45000</v></c></row>"
          "<row r=\"3\"><c r=\"A3\"><f>B2+1</f></c><c r=\"B3\"><f>B2*2</f></c></row></sheetData>"
          "<mergeCells><mergeCell ref=\"A1:B1\"/></mergeCells>"},
         {QStringLiteral("Notes"), ""}},
        "<fonts><font><sz val=\"11\"/><name val=\"SimSun\"/></font><font><b/><sz val=\"16\"/><name "
        "val=\"SimHei\"/></font></fonts>"
        "<cellXfs><xf/><xf fontId=\"1\"><alignment horizontal=\"center\"/></xf><xf "
        "numFmtId=\"31\"/></cellXfs>",
        "<si><t>工程开工报告</t></si><si><t>开工日期</t></si>"));
}

// googletest builds a new fixture for each test, so each test works in a TempFolder of its own.
class XlsxCommandsTest : public ::testing::Test
{
protected:
    zktest::TempFolder dir;
};

TEST_F(XlsxCommandsTest, FromXlsxWritesTheFormAndNotesFormulasOnce)
{
    const std::string book = dir.File("form.xlsx");
    const std::string doc = dir.File("form.doc");
    zktest::WriteFile(book, FormWorkbook());
    const auto made = Zkvol({"sheet", "from-xlsx", book, "-o", doc});
    ASSERT_EQ(made.status, 0) << made.err;
    // The whole of stderr is compared, not searched, so a second note for the other formula cell
    // or for the other sheet would fail here.
    EXPECT_EQ(made.err, "zkvol: " + book +
                            ": 2 formula cell(s) have no saved value and are left empty (formulas "
                            "are not calculated; save the workbook in a spreadsheet program to "
                            "store their values)\n");
    const auto json = Zkvol({"sheet", "to-json", doc});
    ASSERT_EQ(json.status, 0) << json.err;
    // The fragments trace back to FormWorkbook: the serial day 45000 is 15 March 2023, A1:B1
    // becomes two columns by one row from cell 0,0, and a row height of 30 points is 40 pixels at
    // 96 to the inch. Each fragment is searched for by itself, so their order in the JSON does not
    // matter, but the spacing inside each one does.
    for (const char* part : {"\"name\": \"开工报告\"", "\"name\": \"Notes\"",
                             "\"text\": \"工程开工报告\", \"style\": 1",
                             "\"text\": \"2023年3月15日\", \"number\": 45000",
                             "{\"col\": 0, \"row\": 0, \"cols\": 2, \"rows\": 1}",
                             "\"colWidths\": [[0, 166]]", "\"rowHeights\": [[0, 40]]",
                             "{\"font\": \"SimHei\", \"size\": 16, \"bold\": true, \"align\": "
                             "\"center\", \"valign\": \"bottom\"}"})
        EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

TEST_F(XlsxCommandsTest, AMalformedWorkbookNamesTheFileAndWritesNothing)
{
    // Each case fails at a different depth: bytes that are no archive, an archive with a part that
    // is refused, and a workbook that holds no sheet at all.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"text.xlsx", "just text", "not a zip archive"},
        {"dtd.xlsx",
         [] {
             // The parts are changed before they are zipped, so the archive itself is well formed
             // and only the DOCTYPE in front of the shared strings can be the cause of the
             // refusal.
             auto parts = xlsxtest::workbookParts({{"S", "<sheetData/>"}}, {}, "<si><t>a</t></si>");
             for (auto& [name, content] : parts)
                 content.replace("<sst ", "<!DOCTYPE sst><sst ");
             return Bytes(xlsxtest::zipOf(parts));
         }(),
         "document type declarations"},
        {"nosheet.xlsx", Bytes(xlsxtest::workbook({})), "no worksheet"},
    };
    for (const auto& c : cases) {
        const std::string book = dir.File(c.name);
        const std::string doc = dir.File(std::string(c.name) + ".doc");
        zktest::WriteFile(book, c.bytes);
        const auto r = Zkvol({"sheet", "from-xlsx", book, "-o", doc});
        EXPECT_EQ(r.status, 2) << c.name;
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a test for the prefix.
        EXPECT_EQ(r.err.rfind("zkvol: " + book + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused workbook must not leave an empty or half-written document behind.
        EXPECT_FALSE(fs::exists(doc)) << c.name;
    }
}

TEST_F(XlsxCommandsTest, BuildTurnsWorkbooksIntoSheets)
{
    const fs::path source = dir.Path() / "src";
    fs::create_directories(source / "楼");
    // The upper-case extension and the xlsm one must both be taken as workbooks; the notes on
    // formula cells checked below show that they were converted and not stored as they are.
    zktest::WriteFile((source / "楼" / "开工报告.XLSX").string(), FormWorkbook());
    zktest::WriteFile((source / "楼" / "宏.xlsm").string(), FormWorkbook());
    zktest::WriteFile((source / "readme.txt").string(), "plain");
    const std::string volume = dir.File("v.zkv4");
    const auto built = Zkvol({"build", source.string(), "--no-key", "-o", volume});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.err.find("开工报告.XLSX: 2 formula cell(s)"), std::string::npos) << built.err;
    EXPECT_NE(built.err.find("宏.xlsm: 2 formula cell(s)"), std::string::npos) << built.err;

    const auto tree = Zkvol({"tree", "--no-key", volume});
    // Siblings come in byte order of their UTF-8 names: r is 0x72 and sorts before 楼, which starts
    // with 0xE6, and 宏 (E5 AE) sorts before 开 (E5 BC). Tables are numbered in that same order, and
    // this is why the loop below reads tables 2 and 3 for the two workbooks.
    EXPECT_EQ(tree.out, "readme  [table 1]\n楼\n  宏  [table 2]\n  开工报告  [table 3]\n");
    for (const char* table : {"2", "3"}) {
        const std::string doc = dir.File(std::string("stored") + table + ".doc");
        ASSERT_EQ(Zkvol({"cat", "--no-key", volume, table, "-o", doc}).status, 0);
        const auto json = Zkvol({"sheet", "to-json", doc});
        ASSERT_EQ(json.status, 0) << table << json.err;
        EXPECT_NE(json.out.find("工程开工报告"), std::string::npos);
    }

    // A broken workbook is named and left out; the rest is built, with
    // node and table numbers that leave no gap.
    zktest::WriteFile((source / "楼" / "broken.xlsx").string(), "PK not really");
    // The name broken.xlsx sorts ahead of both good workbooks in its folder, so a number used up
    // by it would shift theirs and the comparisons with the first volume would fail.
    const std::string second = dir.File("w.zkv4");
    const auto partly = Zkvol({"build", source.string(), "--no-key", "-o", second});
    // A build that left something out ends with 1 and still writes its volume, unlike the 2 of a
    // refused from-xlsx.
    EXPECT_EQ(partly.status, 1);
    EXPECT_NE(partly.err.find("zkvol: skipped " + (source / "楼" / "broken.xlsx").string() +
                              ": not a workbook: not a zip archive\n"),
              std::string::npos)
        << partly.err;
    EXPECT_EQ(Zkvol({"tree", "--no-key", second}).out, tree.out);
    EXPECT_EQ(Zkvol({"tree", "--tsv", "--no-key", second}).out,
              Zkvol({"tree", "--tsv", "--no-key", volume}).out);
}

} // namespace
