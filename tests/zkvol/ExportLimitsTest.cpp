// What one export may cost: the documents it reads add up to at most a budget
// in proportion to the volume's size (tables may share one overflow chain),
// and one table prints at most --max-pages pages. A refused export writes
// nothing and leaves the volume as it was.
#include "FileBytes.h"
#include "PdfChecks.h"
#include "TempFolder.h"
#include "VolumeCrafting.h"
#include "VolumeFixture.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

bool Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

class ExportLimitsTest : public ::testing::Test
{
protected:
    // The binary document of a JSON form.
    QByteArray Document(const std::string& json)
    {
        const std::string n = std::to_string(++count);
        const std::string source = dir.File(n + ".json"), doc = dir.File(n + ".doc");
        zktest::WriteFile(source, json);
        EXPECT_EQ(Zkvol({"sheet", "from-json", source, "-o", doc}).status, 0);
        const std::vector<std::uint8_t> bytes = zktest::ReadFile(doc);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

    // One sheet of `rows` rows taller than a page, one cell on each: a page a row.
    QByteArray PageARow(int rows, const std::string& text)
    {
        std::string cells;
        for (int r = 0; r < rows; ++r)
            cells += std::string(r > 0 ? "," : "") + R"({"col": 0, "row": )" + std::to_string(r) +
                     R"(, "text": ")" + text + R"("})";
        return Document(R"({"sheets": [{"name": "s", "cols": 1, "rows": )" + std::to_string(rows) +
                        R"(, "defaultRowHeight": 2000, "cells": [)" + cells + "]}]}");
    }

    // A plain volume of `tables` top-level tables on objects 1 .. tables, all
    // of them reading as `value` from one overflow chain.
    std::string SharedChainVolume(const QByteArray& value, int tables)
    {
        const std::string path = dir.File("shared" + std::to_string(++count) + ".zkv4");
        zktest::WriteSharedDocumentsVolume(path, tables, value);
        return path;
    }

    zktest::TempFolder dir;
    int count = 0;
};

} // namespace

// 100 tables on one chain of 1,000,000 bytes in a file of about 1 MB: 100 MB
// of documents against a budget of about 68 MB. The archive is refused before
// anything is printed; a single table is within the budget.
TEST_F(ExportLimitsTest, TablesSharingOneChainAreRefusedBeyondTheBudget)
{
    QByteArray filler(1000000, 'z');
    const std::string volume = SharedChainVolume(filler, 100);
    ASSERT_LT(fs::file_size(volume), 2u * 1024 * 1024);
    const auto before = zktest::ReadFile(volume);
    const std::string out = dir.File("all.pdf");
    const auto r = Zkvol({"--no-key", "export", volume, "--all", "-o", out});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Has(r.err, "zkvol: Volume reads too much: the documents to read add up to"))
        << r.err;
    EXPECT_TRUE(Has(r.err, "4 × its size + 64 MB")) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // One table reads its one value: not a sheet document, said as such.
    const auto one = Zkvol({"--no-key", "export", volume, "7", "-o", out});
    EXPECT_EQ(one.status, 2);
    EXPECT_TRUE(Has(one.err, "object 7: not a sheet document")) << one.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(zktest::ReadFile(volume), before);
}

// Within the budget, every table on the shared chain prints as the one
// document the chain holds.
TEST_F(ExportLimitsTest, TablesSharingOneChainPrintAsItsDocumentWithinTheBudget)
{
    std::string cells;
    for (int r = 0; r < 1000; ++r)
        cells += std::string(r > 0 ? "," : "") + R"({"col": 0, "row": )" + std::to_string(r) +
                 R"(, "text": "共用数据第)" + std::to_string(r) + R"(行"})";
    const QByteArray doc = Document(
        R"({"sheets": [{"name": "s", "cols": 1, "rows": 1000, "cells": [)" + cells + "]}]}");
    const std::string volume = SharedChainVolume(doc, 3);
    const std::string single = dir.File("single.pdf"), all = dir.File("all.pdf");
    ASSERT_EQ(Zkvol({"--no-key", "export", volume, "1", "-o", single}).status, 0);
    const auto r = Zkvol({"--no-key", "export", volume, "--all", "-o", all});
    ASSERT_EQ(r.status, 0) << r.err;
    const int pages = zktest::PdfPages(single);
    ASSERT_GT(pages, 1);
    EXPECT_EQ(zktest::PdfPages(all), 3 * pages);
    const QString text = zktest::PdfText(all);
    EXPECT_EQ(text.count(QStringLiteral("共用数据第999行")), 3) << text.toStdString();
}

// A table of a page a row prints up to the limit: 10,000 by default,
// --max-pages N otherwise. Beyond it the single export is refused with
// nothing written, and the archive skips that table and prints the rest.
TEST_F(ExportLimitsTest, OneTablePrintsAtMostTheLimitOfPages)
{
    const std::string volume = dir.File("pages.zkv4");
    zktest::VolumeSpec spec;
    spec.objects = {{1, PageARow(12, "十二")}, {2, PageARow(3, "三")}, {3, PageARow(10001, "x")}};
    spec.nodes = {{1, 0, 2, 3, "十二页", 1}, {2, 0, 2, 3, "三页", 2}, {3, 0, 2, 3, "万页", 3}};
    zktest::WriteVolume(volume, spec);
    const auto before = zktest::ReadFile(volume);
    const std::string out = dir.File("out.pdf");

    struct Case
    {
        std::vector<std::string> args;
        int status;
        int pages; // 0: no file
        std::string said;
    };
    const Case cases[] = {
        {{"1", "--max-pages", "12"}, 0, 12, ""},
        {{"1", "--max-pages", "11"},
         2,
         0,
         "object 1: it has 12 pages, more than the limit of 11 pages for one table (--max-pages N "
         "sets the limit)"},
        {{"1", "--sheet", "0", "--max-pages", "11"}, 2, 0, "it has 12 pages"},
        {{"3"}, 2, 0, "it has 10001 pages, more than the limit of 10000 pages"},
        {{"--all", "--max-pages", "11"},
         1,
         3,
         "zkvol: skipped 十二页 (node 1, table 1): cannot be printed: it has 12 pages"},
        {{"1", "--max-pages", "0"}, 2, 0, "--max-pages takes 1 or more"},
        {{"1", "--max-pages", "many"}, 2, 0, "--max-pages"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + ' ';
        SCOPED_TRACE(shown);
        fs::remove(out);
        std::vector<std::string> args{"export", volume, "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Zkvol(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Has(r.err, c.said)) << r.err;
        if (c.pages == 0)
            EXPECT_FALSE(fs::exists(out));
        else
            EXPECT_EQ(zktest::PdfPages(out), c.pages);
    }
    EXPECT_EQ(zktest::ReadFile(volume), before);
}
