// zkvol sheet … and zkvol export: the document forms and the PDF of a stored
// table, normal and overlay.
#include "FileBytes.h"
#include "PdfChecks.h"
#include "TempFolder.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

// A form: fixed form text (input type 5), filled-in values and a border. The
// ideographs include ones whose glyph the font shares with a radical (工 大 人
// 一 月), and a real radical (⼯) beside them.
const char* const FormJson = R"({"styles": [{}, {"borders": {"bottom": {"style": "thin"}}}],
 "sheets": [{"name": "表一", "cols": 3, "rows": 3,
  "cells": [{"col": 0, "row": 0, "text": "工程名称", "input": 5},
            {"col": 1, "row": 0, "text": "人民大道一号 ⼯ 月", "style": 1},
            {"col": 0, "row": 1, "text": "合同编号", "input": 5},
            {"col": 1, "row": 1, "text": "1234.5"}],
  "merges": [{"col": 1, "row": 2, "cols": 2, "rows": 1}]},
  {"name": "附录", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "附录内容"}]}]})";

// The text of a PDF with its lines as they stand on the page.
std::string PdfText(const std::string& pdf)
{
    // The layout order keeps the words of a table row on one line, which the tests need: they look
    // for a cell such as 人民大道一号 ⼯ 月 as one string, spaces included.
    return zktest::PdfText(std::filesystem::path(pdf), zktest::PdfTextOrder::Layout).toStdString();
}

// Compares bytes without any normalisation, so the radical ⼯ does not match the ideograph 工. That
// is what lets the PDF tests notice a glyph mapped back to the wrong one of the two.
bool Has(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

class SheetCommandsTest : public ::testing::Test
{
protected:
    // Builds a volume for each test and not once for the suite, because a test may add files to
    // the source folder. form.json becomes object 1 and readme.txt object 2, a document that is no
    // sheet; the export tests use these numbers.
    void SetUp() override
    {
        fs::create_directories(source);
        zktest::WriteFile((source / "form.json").string(), FormJson);
        zktest::WriteFile((source / "readme.txt").string(), "not a sheet");
        ASSERT_EQ(Zkvol({"build", source.string(), "-o", volume}).status, 0);
    }

    // Must stay the first member: source and volume are initialised from it, and members are
    // initialised in the order of their declaration.
    zktest::TempFolder dir;
    const fs::path source = dir.Path() / "src";
    const std::string volume = dir.File("v.zkv4");
};

} // namespace

// The JSON written by hand need not look like the JSON zkvol prints, so the two are not compared.
// Instead the printed form goes round once more: the second document must equal the first byte for
// byte, and the second print the first print.
TEST_F(SheetCommandsTest, JsonAndBinaryFormsRoundTrip)
{
    const std::string json = dir.File("form.json");
    const std::string doc = dir.File("form.doc");
    zktest::WriteFile(json, FormJson);
    ASSERT_EQ(Zkvol({"sheet", "from-json", json, "-o", doc}).status, 0);
    const auto once = Zkvol({"sheet", "to-json", doc});
    ASSERT_EQ(once.status, 0) << once.err;

    const std::string again = dir.File("again.json");
    const std::string doc2 = dir.File("again.doc");
    zktest::WriteFile(again, once.out);
    ASSERT_EQ(Zkvol({"sheet", "from-json", again, "-o", doc2}).status, 0);
    EXPECT_EQ(zktest::ReadFile(doc2), zktest::ReadFile(doc));
    EXPECT_EQ(Zkvol({"sheet", "to-json", doc2}).out, once.out);
}

TEST_F(SheetCommandsTest, CsvBecomesOneSheetNamedAfterTheFile)
{
    const std::string csv = dir.File("清单.csv");
    const std::string doc = dir.File("清单.doc");
    // The input has a byte order mark, CRLF line ends, a comma inside quotes and a newline inside
    // quotes. Splitting at each comma or line end would tear the quoted cells apart.
    zktest::WriteFile(csv, "\xEF\xBB\xBF名称,数量\r\n\"钢筋, 螺纹\",\"12\n吨\"\r\n");
    ASSERT_EQ(Zkvol({"sheet", "from-csv", csv, "-o", doc}).status, 0);
    const auto json = Zkvol({"sheet", "to-json", doc});
    EXPECT_TRUE(Has(json.out, R"("name": "清单")")) << json.out;
    EXPECT_TRUE(Has(json.out, R"("text": "钢筋, 螺纹")")) << json.out;
    // In a raw string \n is a backslash and an n: the newline of the cell as JSON escapes it.
    EXPECT_TRUE(Has(json.out, R"("text": "12\n吨")")) << json.out;

    // Windows-1252 is refused by detection and read when named.
    const std::string latin = dir.File("kunden.csv");
    // The bytes are ü, ö and € in Windows-1252. Each hex escape ends because the next character is
    // no hex digit; a letter from a to f there would be read as part of it.
    zktest::WriteFile(latin, "Name,Ort\nM\xfcller,K\xf6ln \x80\n");
    const auto detected = Zkvol({"sheet", "from-csv", latin, "-o", dir.File("k0.doc")});
    EXPECT_EQ(detected.status, 2);
    EXPECT_NE(detected.err.find("neither UTF-8 nor GB18030"), std::string::npos) << detected.err;
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so the € is
    // asked for only in the first case and the second looks at Müller. The ASCII message counts
    // from 0: "Name,Ort" and its newline fill bytes 0 to 8, M is byte 9 and ü byte 10.
    const struct
    {
        const char* encoding;
        int status;
        const char* says; // in stderr, or in the JSON form when it worked
    } cases[] = {
        {"WINDOWS-1252", 0, R"("text": "Köln €")"},
        {"latin1", 0, R"("text": "Müller")"},
        {"ASCII", 2, "not valid ASCII: invalid byte sequence at byte 10"},
        {"KLINGON", 2, "the encoding KLINGON is not known"},
        {"", 2, "--encoding needs an encoding name"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A file of its own for each case, k1.doc onwards, so the document read back below cannot
        // be left over from an earlier case.
        const std::string out = dir.File("k" + std::to_string(++n) + ".doc");
        const auto r = Zkvol({"sheet", "from-csv", "--encoding", c.encoding, latin, "-o", out});
        EXPECT_EQ(r.status, c.status) << c.encoding << r.err;
        // A conversion that worked is judged by its content, read back through to-json, since a
        // wrong encoding could also end with status 0.
        if (c.status == 0)
            EXPECT_TRUE(Has(Zkvol({"sheet", "to-json", out}).out, c.says)) << c.encoding;
        else
            EXPECT_TRUE(Has(r.err, c.says)) << c.encoding << r.err;
    }
}

TEST_F(SheetCommandsTest, BadInputIsAnErrorAndWritesNothing)
{
    const std::string bad = dir.File("bad.json");
    // The sheet has one column, so 0 is the only valid col and 5 lies outside. The JSON itself is
    // well formed: the error comes from the meaning and not from the syntax.
    zktest::WriteFile(bad, R"({"sheets": [{"name": "x", "cols": 1, "rows": 1,
                                 "cells": [{"col": 5, "row": 0, "text": "outside"}]}]})");
    const std::string out = dir.File("bad.doc");
    const auto r = Zkvol({"sheet", "from-json", bad, "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("zkvol: ")) << r.err;
    EXPECT_FALSE(fs::exists(out));

    // The JSON file serves again as a binary document that it is not.
    const auto notDoc = Zkvol({"sheet", "to-json", bad});
    EXPECT_EQ(notDoc.status, 2);
    EXPECT_EQ(Zkvol({"sheet", "frobnicate"}).status, 2);
    EXPECT_EQ(Zkvol({"sheet", "from-json", bad}).status, 2); // no -o

    // A malformed sheet source in a folder is named and left out.
    zktest::WriteFile((source / "broken.json").string(), "{");
    // Status 1 here means that the volume was built but something was left out, in contrast to 2,
    // where nothing is built.
    const auto built = Zkvol({"build", source.string(), "-o", dir.File("w.zkv4")});
    EXPECT_EQ(built.status, 1);
    EXPECT_NE(built.err.find("zkvol: skipped " + (source / "broken.json").string() + ": "),
              std::string::npos)
        << built.err;
    // broken.json sorts before form.json, yet form is table 1: a skipped file uses up no number.
    EXPECT_EQ(Zkvol({"tree", dir.File("w.zkv4")}).out, "form  [table 1]\nreadme  [table 2]\n");
}

// Without --sheet both sheets are printed, so text of the second one, 附录内容, must be there too.
TEST_F(SheetCommandsTest, ExportPrintsEverySheetAndOverlayLeavesTheFormTextOff)
{
    const std::string pdf = dir.File("form.pdf");
    const auto r = Zkvol({"export", volume, "1", "-o", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string all = PdfText(pdf);
    for (const char* text : {"工程名称", "人民大道一号 ⼯ 月", "1234.5", "附录内容"})
        EXPECT_TRUE(Has(all, text)) << text << " missing from:\n" << all;

    const std::string overlay = dir.File("overlay.pdf");
    // Two options act here. --overlay drops the cells with input type 5, such as 工程名称, and keeps
    // the filled-in values; --sheet 0 selects the first sheet, which is why 附录内容 is gone.
    ASSERT_EQ(Zkvol({"export", volume, "1", "-o", overlay, "--sheet", "0", "--overlay"}).status, 0);
    const std::string filled = PdfText(overlay);
    EXPECT_FALSE(Has(filled, "工程名称")) << filled;
    EXPECT_TRUE(Has(filled, "人民大道一号 ⼯ 月")) << filled;
    EXPECT_TRUE(Has(filled, "1234.5")) << filled;
    EXPECT_FALSE(Has(filled, "附录内容")) << filled;
}

// An object that is not there gives 1, as with cat; a document that cannot be exported or a wrong
// command line gives 2.
TEST_F(SheetCommandsTest, ExportErrors)
{
    const std::string pdf = dir.File("x.pdf");
    EXPECT_EQ(Zkvol({"export", volume, "9", "-o", pdf}).status, 1); // no such object
    EXPECT_EQ(Zkvol({"export", volume, "2", "-o", pdf}).status, 2); // not a sheet
    // Sheets count from 0 and the form has two, so 2 is the first number past the end.
    EXPECT_EQ(Zkvol({"export", volume, "1", "-o", pdf, "--sheet", "2"}).status, 2);
    EXPECT_EQ(Zkvol({"export", volume, "1"}).status, 2); // no -o
    // One check for the four failed calls above: none of them may have created the file. It has to
    // come before the file is written on purpose.
    EXPECT_FALSE(fs::exists(pdf));
    // From here on the output exists. Four bytes are enough to tell the old file from a PDF by
    // size.
    zktest::WriteFile(pdf, "keep");
    EXPECT_EQ(Zkvol({"export", volume, "1", "-o", pdf}).status, 2);
    EXPECT_EQ(zktest::ReadFile(pdf).size(), 4u);
    // A failed export keeps the old file even with --force.
    EXPECT_EQ(Zkvol({"export", volume, "2", "-o", pdf, "--force"}).status, 2);
    EXPECT_EQ(zktest::ReadFile(pdf).size(), 4u);
    // The same call as the refused one plus --force, so only the option makes the difference.
    const auto forced = Zkvol({"export", volume, "1", "-o", pdf, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(Has(PdfText(pdf), "工程名称"));
}

TEST_F(SheetCommandsTest, ExportAsWorkbookGivesTheFormBack)
{
    const std::string book = dir.File("form.xlsx");
    const auto r = Zkvol({"export", volume, "1", "--xlsx", "-o", book});
    ASSERT_EQ(r.status, 0) << r.err;
    // The fixed form text has an input type, which a workbook cannot hold:
    // said once, however many cells have one.
    EXPECT_EQ(r.err, "zkvol: " + book + ": the workbook cannot hold cell input types\n");

    // The way back goes through the binary document because to-json reads only that form.
    const std::string doc = dir.File("back.doc");
    ASSERT_EQ(Zkvol({"sheet", "from-xlsx", book, "-o", doc}).status, 0);
    const auto json = Zkvol({"sheet", "to-json", doc});
    ASSERT_EQ(json.status, 0) << json.err;
    // The form gave 1234.5 as text only; after the workbook it also has a number. The merge is
    // looked for as well, since it lies on cells without any text.
    for (const char* part :
         {R"("name": "表一")", R"("name": "附录")", R"("text": "工程名称")",
          R"("text": "人民大道一号 ⼯ 月")", R"("text": "1234.5", "number": 1234.5)",
          R"({"col": 1, "row": 2, "cols": 2, "rows": 1})"})
        EXPECT_TRUE(Has(json.out, part)) << part << "\n" << json.out;

    // The same table gives the same bytes, through either command.
    const std::string stored = dir.File("stored.doc");
    // cat gives the stored document itself, so export --xlsx and sheet to-xlsx start from the same
    // bytes. Equal results also mean that nothing which differs between the two runs, such as the
    // output's name, gets into the workbook.
    ASSERT_EQ(Zkvol({"cat", volume, "1", "-o", stored}).status, 0);
    const std::string again = dir.File("again.xlsx");
    ASSERT_EQ(Zkvol({"sheet", "to-xlsx", stored, "-o", again}).status, 0);
    EXPECT_EQ(zktest::ReadFile(again), zktest::ReadFile(book));
}

TEST_F(SheetCommandsTest, WorkbookExportRefusesBadDocumentsAndKeepsExistingFiles)
{
    const std::string good = dir.File("good.doc");
    ASSERT_EQ(Zkvol({"cat", volume, "1", "-o", good}).status, 0);
    const auto stored = zktest::ReadFile(good);
    const std::string bytes(stored.begin(), stored.end());
    // A copy, because the truncated case below needs the sound bytes.
    std::string lying = bytes;
    lying[20] = char(0x7F); // a chunk length that runs past the end
    // Four ways of being no document: no bytes at all, other content, an end that is missing, and
    // a length inside that does not fit the file.
    const struct
    {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"empty.doc", ""},
        {"text.doc", "not a sheet document"},
        {"truncated.doc", bytes.substr(0, bytes.size() - 3)},
        {"lying.doc", lying},
    };
    for (const auto& c : bad) {
        const std::string doc = dir.File(c.name);
        zktest::WriteFile(doc, c.bytes);
        // Adds to the full name, as in empty.doc.xlsx, so each case has an output of its own and
        // an earlier one cannot affect the check that it is absent.
        const std::string book = dir.File(std::string(c.name) + ".xlsx");
        const auto r = Zkvol({"sheet", "to-xlsx", doc, "-o", book});
        EXPECT_EQ(r.status, 2) << c.name;
        // The message must start with the input's path, so that the user learns which file is
        // meant.
        EXPECT_TRUE(r.err.starts_with("zkvol: " + doc + ": ")) << r.err;
        EXPECT_FALSE(fs::exists(book)) << c.name;
    }
    const std::string book = dir.File("x.xlsx");
    EXPECT_EQ(Zkvol({"export", volume, "9", "--xlsx", "-o", book}).status, 1); // no such object
    EXPECT_EQ(Zkvol({"export", volume, "2", "--xlsx", "-o", book}).status, 2); // not a sheet
    EXPECT_EQ(Zkvol({"export", volume, "1", "--xlsx"}).status, 2);             // no -o
    // --sheet and --page-numbers belong to the PDF export. Together with --xlsx they are refused
    // and not silently ignored.
    EXPECT_EQ(Zkvol({"export", volume, "1", "--xlsx", "-o", book, "--sheet", "0"}).status, 2);
    EXPECT_EQ(Zkvol({"export", volume, "1", "--xlsx", "-o", book, "--page-numbers"}).status, 2);
    EXPECT_EQ(Zkvol({"sheet", "to-xlsx", good}).status, 2); // no -o
    // Covers the six calls above at once. It must stay before the next step, which creates the
    // file.
    EXPECT_FALSE(fs::exists(book));

    zktest::WriteFile(book, "keep");
    EXPECT_EQ(Zkvol({"export", volume, "1", "--xlsx", "-o", book}).status, 2);
    EXPECT_EQ(Zkvol({"sheet", "to-xlsx", good, "-o", book}).status, 2);
    // --force allows the replacement only once there is something to replace the file with: object
    // 2 is no sheet, so the old content must survive.
    EXPECT_EQ(Zkvol({"export", volume, "2", "--xlsx", "-o", book, "--force"}).status, 2);
    EXPECT_EQ(zktest::ReadFile(book), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    const auto forced = Zkvol({"export", volume, "1", "--xlsx", "-o", book, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // A workbook is a ZIP archive, which begins with the letters PK; the old content began with a
    // small k.
    EXPECT_EQ(zktest::ReadFile(book).at(0), 'P');
    ASSERT_EQ(Zkvol({"sheet", "to-xlsx", good, "-o", book, "--force"}).status, 0);

    // By now exports into this folder have failed, been refused and succeeded. None of them may
    // leave a file with .tmp- in its name beside its output.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
}
