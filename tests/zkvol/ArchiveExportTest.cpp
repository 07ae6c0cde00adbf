// zkvol export --all / --node: one PDF of many tables, with the tree as its
// bookmarks. Outlines and pages are read back with qpdf.
#include "FileBytes.h"
#include "PdfChecks.h"
#include "PdfOutline.h"
#include "TempFolder.h"
#include "VolumeFixture.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using zktest::PdfBookmark;
using zktest::PdfOutline;
using zkvoltest::Zkvol;

namespace {

// Fixed form text (input type 5) beside filled-in values, on two sheets.
const char* const FormJson = R"({"sheets": [
  {"name": "表一", "cols": 2, "rows": 2,
   "cells": [{"col": 0, "row": 0, "text": "工程名称", "input": 5},
             {"col": 1, "row": 0, "text": "人民大道一号"}]},
  {"name": "附录", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "附录内容"}]}]})";

// Enough rows for several pages.
std::string LongCsv(const std::string& label, int rows)
{
    std::string csv = "序号,名称\n";
    for (int i = 1; i <= rows; ++i)
        csv += std::to_string(i) + "," + label + std::to_string(i) + "\n";
    return csv;
}

// Every page as what decides its look: its size and its drawing.
struct Page
{
    std::string mediaBox;
    std::string contents;
    bool operator==(const Page&) const = default;
};

std::vector<Page> Pages(const std::string& path)
{
    QPDF pdf;
    pdf.processFile(path.c_str());
    std::vector<Page> pages;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        std::string contents;
        Pl_String sink("contents", nullptr, contents);
        page.pipeContents(&sink);
        pages.push_back({page.getAttribute("/MediaBox", false).unparse(), contents});
    }
    return pages;
}

// The text of a PDF with its lines as they stand on the page.
std::string PdfText(const std::string& pdf)
{
    return zktest::PdfText(std::filesystem::path(pdf), zktest::PdfTextOrder::Layout).toStdString();
}

bool Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// A nested project: tables at several depths, a folder with nothing in it
// and a folder whose only file is no sheet.
class ArchiveExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path a = source / "一号楼" / "01 基础工程";
        fs::create_directories(a);
        fs::create_directories(source / "一号楼" / "空文件夹");
        fs::create_directories(source / "二号楼");
        zktest::WriteFile((a / "开工报告.json").string(), FormJson);
        zktest::WriteFile((a / "钢筋清单.csv").string(), LongCsv("钢筋", 150));
        zktest::WriteFile((source / "二号楼" / "桩基.csv").string(), LongCsv("桩", 3));
        zktest::WriteFile((source / "工程概况.csv").string(), "项目,内容\n名称,示例工程\n");
        ASSERT_EQ(Zkvol({"build", source.string(), "-o", volume}).status, 0);
        const auto tree = Zkvol({"tree", "--tsv", volume});
        ASSERT_EQ(tree.status, 0) << tree.err;
        treeTsv = tree.out;
    }

    // The object id of the table with this name, from the tree listing.
    std::string ObjectOf(const std::string& name) const
    {
        size_t at = treeTsv.find("\t" + name + "\n");
        EXPECT_NE(at, std::string::npos) << name;
        const size_t lineStart = treeTsv.rfind('\n', at) + 1;
        const std::string line = treeTsv.substr(lineStart, at - lineStart);
        return line.substr(line.rfind('\t') + 1);
    }

    std::string NodeOf(const std::string& name) const
    {
        size_t at = treeTsv.find("\t" + name + "\n");
        const size_t lineStart = treeTsv.rfind('\n', at) + 1;
        const std::string line = treeTsv.substr(lineStart, at - lineStart);
        const size_t tab = line.find('\t');
        return line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    }

    // The single export of a table, as pages.
    std::vector<Page> Single(const std::string& name, const std::vector<std::string>& options = {})
    {
        const std::string pdf = dir.File("single.pdf");
        std::vector<std::string> args{"export", volume, ObjectOf(name), "-o", pdf, "--force"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = Zkvol(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return Pages(pdf);
    }

    zktest::TempFolder dir;
    const fs::path source = dir.Path() / "src";
    const std::string volume = dir.File("v.zkv4");
    std::string treeTsv;
};

} // namespace

// The archive is the single exports one after another in tree order, with
// the same options, and its bookmarks are the tree: folders hold their
// children and point at their first page; empty folders are left out.
TEST_F(ArchiveExportTest, OutlineIsTheTreeAndPagesAreTheSingleExports)
{
    const std::vector<std::vector<std::string>> variants = {
        {},
        {"--overlay", "--offset", "3,-2"},
        {"--page-numbers", "--title-rows", "1"},
    };
    for (const auto& variant : variants) {
        const bool overlay = !variant.empty() && variant[0] == "--overlay";
        SCOPED_TRACE(variant.empty() ? "plain" : variant[0]);
        const std::vector<std::string> order = {"开工报告", "钢筋清单", "桩基", "工程概况"};
        std::vector<Page> expected;
        std::map<std::string, int> first;
        for (const std::string& table : order) {
            first[table] = int(expected.size()) + 1;
            const auto pages = Single(table, variant);
            ASSERT_FALSE(pages.empty()) << table;
            expected.insert(expected.end(), pages.begin(), pages.end());
        }
        ASSERT_GT(first["桩基"] - first["钢筋清单"], 1) << "the long table should span pages";

        const std::string archive = dir.File("all.pdf");
        std::vector<std::string> args{"export", volume, "--all", "-o", archive, "--force"};
        args.insert(args.end(), variant.begin(), variant.end());
        const auto r = Zkvol(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "") << "progress only on a terminal";

        const std::vector<Page> pages = Pages(archive);
        ASSERT_EQ(pages.size(), expected.size());
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1;

        const std::vector<PdfBookmark> want = {
            {"一号楼", 0, first["开工报告"]},   {"01 基础工程", 1, first["开工报告"]},
            {"开工报告", 2, first["开工报告"]}, {"钢筋清单", 2, first["钢筋清单"]},
            {"二号楼", 0, first["桩基"]},       {"桩基", 1, first["桩基"]},
            {"工程概况", 0, first["工程概况"]},
        };
        EXPECT_EQ(PdfOutline(archive), want);

        const std::string text = PdfText(archive);
        EXPECT_EQ(Has(text, "工程名称"), !overlay) << "form text";
        EXPECT_TRUE(Has(text, "人民大道一号")) << text;
        EXPECT_TRUE(Has(text, "附录内容")) << text;
    }
}

TEST_F(ArchiveExportTest, NodeExportsOnlyItsBranch)
{
    const std::string archive = dir.File("branch.pdf");
    const auto r = Zkvol({"export", volume, "--node", NodeOf("01 基础工程"), "-o", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto report = Single("开工报告");
    const auto list = Single("钢筋清单");
    const std::vector<PdfBookmark> want = {
        {"01 基础工程", 0, 1},
        {"开工报告", 1, 1},
        {"钢筋清单", 1, int(report.size()) + 1},
    };
    EXPECT_EQ(PdfOutline(archive), want);
    EXPECT_EQ(Pages(archive).size(), report.size() + list.size());

    // A table node is a branch of its own.
    const std::string one = dir.File("one.pdf");
    ASSERT_EQ(Zkvol({"export", volume, "--node", NodeOf("桩基"), "-o", one}).status, 0);
    EXPECT_EQ(PdfOutline(one), (std::vector<PdfBookmark>{{"桩基", 0, 1}}));
}

TEST_F(ArchiveExportTest, UsageAndNothingToWrite)
{
    const std::string out = dir.File("x.pdf");
    struct Case
    {
        std::vector<std::string> args;
        int status;
    };
    const std::vector<Case> cases = {
        {{"export", volume, "--all"}, 2},                                 // no -o
        {{"export", volume, "--all", "--node", "1", "-o", out}, 2},       // both
        {{"export", volume, "--node", "x", "-o", out}, 2},                // not a number
        {{"export", volume, "--all", "-o", out, "--jobs", "0"}, 2},       // no workers
        {{"export", volume, "--node", "999", "-o", out}, 1},              // no such node
        {{"export", volume, "--node", NodeOf("空文件夹"), "-o", out}, 1}, // no table below
    };
    for (const Case& c : cases) {
        const auto r = Zkvol(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[3] << " " << r.err;
        EXPECT_FALSE(fs::exists(out)) << r.err;
    }
    // An existing file stays unless --force.
    zktest::WriteFile(out, "keep");
    EXPECT_EQ(Zkvol({"export", volume, "--all", "-o", out}).status, 2);
    EXPECT_EQ(zktest::ReadFile(out).size(), 4u);
    EXPECT_EQ(Zkvol({"export", volume, "--all", "-o", out, "--force"}).status, 0);
    EXPECT_GT(Pages(out).size(), 4u);
}

// Volumes made directly with the engine: shapes zkvol build never makes.
class HandMadeArchiveTest : public ::testing::Test
{
protected:
    // The binary document of a sheet whose one cell says `text`.
    QByteArray Document(const std::string& text)
    {
        const std::string n = std::to_string(++count);
        const std::string json = dir.File(n + ".json"), doc = dir.File(n + ".doc");
        zktest::WriteFile(json, R"({"sheets": [{"name": "s", "cols": 1, "rows": 1,
            "cells": [{"col": 0, "row": 0, "text": ")" +
                                    text + R"("}]}]})");
        EXPECT_EQ(Zkvol({"sheet", "from-json", json, "-o", doc}).status, 0);
        const std::vector<std::uint8_t> bytes = zktest::ReadFile(doc);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }

    std::string Make(std::vector<zktest::ObjectRow> objects, std::vector<zktest::NodeRow> nodes)
    {
        const std::string path = dir.File("v" + std::to_string(++count) + ".zkv4");
        zktest::VolumeSpec spec;
        spec.objects = std::move(objects);
        spec.nodes = std::move(nodes);
        spec.bIndex = false;
        zktest::WriteVolume(path, spec);
        return path;
    }

    zktest::TempFolder dir;
    int count = 0;
};

// Tables that cannot be printed are named, the rest is written, and the
// status says something was left out.
TEST_F(HandMadeArchiveTest, SkippedTablesAreNamedAndTheRestIsWritten)
{
    const std::string volume = Make(
        {{1, Document("第一表")}, {2, QByteArray::fromHex("00010203")}, {4, Document("第四表")}},
        {{1, 0, 1, 1, "甲", 0, 1},
         {2, 1, 2, 3, "好表", 1, 1},
         {3, 1, 2, 3, "坏表", 2, 1},
         {4, 0, 1, 1, "乙", 0, 1},
         {5, 4, 2, 3, "无文档", 3, 1},
         {6, 0, 2, 3, "末表", 4, 1}});
    const std::string out = dir.File("out.pdf");
    const auto r = Zkvol({"export", volume, "--all", "-o", out});
    EXPECT_EQ(r.status, 1) << r.err;
    // The reason is said once ("not a sheet document (bad magic)").
    EXPECT_TRUE(Has(r.err, "坏表 (node 3, table 2): not a sheet document (bad magic)\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "无文档 (node 5, table 3)")) << r.err;
    EXPECT_FALSE(Has(r.err, "好表")) << r.err;
    const std::vector<PdfBookmark> want = {{"甲", 0, 1}, {"好表", 1, 1}, {"末表", 0, 2}};
    EXPECT_EQ(PdfOutline(out), want);
    const std::string text = PdfText(out);
    EXPECT_TRUE(Has(text, "第一表") && Has(text, "第四表")) << text;

    // Nothing printable at all: nothing is written.
    const std::string none = dir.File("none.pdf");
    const auto bad = Zkvol({"export", volume, "--node", "3", "-o", none});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(Has(bad.err, "坏表")) << bad.err;
    EXPECT_FALSE(fs::exists(none));
}

// Parent links that loop: every node is reached once on its path, and the
// walk ends.
TEST_F(HandMadeArchiveTest, CyclicTreeEnds)
{
    const std::string volume =
        Make({{1, Document("一")}, {2, Document("二")}}, {{1, 0, 1, 1, "a", 0, 1},
                                                          {2, 1, 1, 1, "b", 1, 1},
                                                          {1, 2, 2, 3, "a again", 2, 1},
                                                          {7, 7, 1, 1, "self", 1, 1}});
    const std::string out = dir.File("cycle.pdf");
    const auto r = Zkvol({"export", volume, "--all", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<PdfBookmark> want = {{"a", 0, 1}, {"b", 1, 1}, {"a again", 2, 2}};
    EXPECT_EQ(PdfOutline(out), want);
    EXPECT_EQ(Pages(out).size(), 2u);
}

// PDF/A-1b as the help promises it: the identification survives the joining,
// every font is embedded, no object streams, version 1.4.
TEST_F(ArchiveExportTest, PdfAKeepsItsIdentificationWhenJoined)
{
    const std::string out = dir.File("pdfa.pdf");
    const auto r = Zkvol({"export", volume, "--all", "--pdfa", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    QPDF pdf;
    pdf.processFile(out.c_str());
    EXPECT_EQ(pdf.getPDFVersion(), "1.4");
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    ASSERT_TRUE(metadata.isStream());
    const auto xmp = metadata.getStreamData(qpdf_dl_generalized);
    const std::string xml(reinterpret_cast<const char*>(xmp->getBuffer()), xmp->getSize());
    EXPECT_TRUE(Has(xml, "pdfaid:part") && Has(xml, "1")) << xml;
    EXPECT_TRUE(root.getKey("/OutputIntents").isArray());
    EXPECT_TRUE(root.getKey("/Outlines").isDictionary());
    int fonts = 0;
    for (QPDFObjectHandle o : pdf.getAllObjects()) {
        if (!o.isDictionary() || !o.getKey("/Type").isNameAndEquals("/FontDescriptor"))
            continue;
        ++fonts;
        EXPECT_TRUE(o.hasKey("/FontFile") || o.hasKey("/FontFile2") || o.hasKey("/FontFile3"))
            << o.getKey("/FontName").unparse();
    }
    EXPECT_GT(fonts, 0);
    const auto raw = zktest::ReadFile(out);
    EXPECT_FALSE(Has(std::string(raw.begin(), raw.end()), "/ObjStm"));
}

// A PDF that zkvol writes, new or replacing another, is made as other new
// documents are: its mode is what the user's mask leaves of read and write.
TEST_F(ArchiveExportTest, PdfFilesGetTheModeOfTheUsersMask)
{
    const auto modeOf = [](const std::string& path) {
        struct stat st
        {
        };
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const mode_t old = umask(mask);
        const std::string single = dir.File("single" + std::to_string(mask) + ".pdf");
        const std::string archive = dir.File("archive" + std::to_string(mask) + ".pdf");
        const auto one = Zkvol({"export", volume, ObjectOf("桩基"), "-o", single});
        const auto all = Zkvol({"export", volume, "--all", "-o", archive});
        // Replacing a private file gives the same mode as a new one.
        chmod(single.c_str(), 0600);
        const auto again = Zkvol({"export", volume, ObjectOf("桩基"), "-o", single, "--force"});
        umask(old);
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(all.status, 0) << all.err;
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(modeOf(single), 0666 & ~mask);
        EXPECT_EQ(modeOf(archive), 0666 & ~mask);
    }
}

// A table below a chain of a million folders: the bookmarks nest as deep as
// the tree, for the whole volume and for a branch of it.
TEST_F(HandMadeArchiveTest, MillionFolderChainIsBookmarkedWhole)
{
    constexpr int Depth = 1'000'000;
    const std::string volume =
        Make({{1, Document("底表内容")}}, {{Depth + 1, Depth, 2, 3, "底表", 1, 1}});
    zktest::ExecOnVolume(volume, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < " +
                                     std::to_string(Depth) +
                                     ") INSERT INTO treenode SELECT i, i - 1, 1, 1, 'f' || i, 0, "
                                     "1 FROM n;");
    struct Case
    {
        std::string from; // --all or the node to export
        int top;          // the first folder of the bookmarks
    };
    for (const Case& c : {Case{"--all", 1}, Case{"500000", 500000}}) {
        SCOPED_TRACE(c.from);
        const std::string out = dir.File("deep.pdf");
        std::vector<std::string> args{"export", volume};
        if (c.from == "--all")
            args.push_back("--all");
        else
            args.insert(args.end(), {"--node", c.from});
        args.insert(args.end(), {"-o", out, "--force"});
        const auto r = Zkvol(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Pages(out).size(), 1u);
        const zktest::PdfOutlineShape outline = zktest::ScanPdfOutline(out);
        const int levels = Depth - c.top + 2;
        EXPECT_EQ(outline.bookmarks, size_t(levels));
        EXPECT_EQ(outline.topTitles, std::vector<std::string>{"f" + std::to_string(c.top)});
        EXPECT_EQ(outline.deepest, levels - 1);
        EXPECT_EQ(outline.deepestTitle, "底表");
    }
}
