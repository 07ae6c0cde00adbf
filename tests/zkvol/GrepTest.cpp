// zkvol grep: tree order whatever the number of jobs, the TSV escapes, node
// names, the exit statuses, and a damaged table among sound ones.
#include "FileBytes.h"
#include "TempFolder.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

// Forty tables of different sizes in folders, so that workers finish out of
// order; each holds 不合格 in a cell of its last row. One file is no sheet.
class GrepTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<zktest::TempFolder>();
        const fs::path source = dir->Path() / "src";
        for (int t = 0; t < 40; ++t) {
            const fs::path folder = source / ("卷" + std::to_string(t / 10));
            fs::create_directories(folder);
            std::string csv;
            const int rows = 1 + (t * 37) % 400;
            for (int r = 0; r < rows; ++r)
                csv += "记录" + std::to_string(r) + ",K" + std::to_string(t) + "\n";
            csv += "结论,不合格\n";
            char name[32];
            std::snprintf(name, sizeof name, "表%02d.csv", t);
            zktest::WriteFile((folder / name).string(), csv);
        }
        zktest::WriteFile((source / "卷1" / "损坏.bin").string(), "no sheet document");
        zktest::WriteFile((source / "特殊.csv").string(), "\"a\tb\\c\n不合格\"\n");
        volume = dir->File("v.zkv4");
        const auto built = Zkvol({"build", source.string(), "-o", volume});
        ASSERT_EQ(built.status, 0) << built.err;
    }
    static void TearDownTestSuite() { dir.reset(); }

    static std::unique_ptr<zktest::TempFolder> dir;
    static std::string volume;
};

std::unique_ptr<zktest::TempFolder> GrepTest::dir;
std::string GrepTest::volume;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

TEST_F(GrepTest, TsvComesInTreeOrderWhateverTheJobs)
{
    const auto one = Zkvol({"grep", volume, "不合格", "--tsv", "--jobs", "1"});
    const auto four = Zkvol({"grep", volume, "不合格", "--tsv", "--jobs", "4"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(four.out, one.out);
    const std::vector<std::string> lines = Lines(one.out);
    ASSERT_EQ(lines.size(), 41u) << one.out;
    // Folders and tables in byte order of their names, as build makes them.
    EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1), "卷0/表00\t表00\tB2\t不合格");
    EXPECT_EQ(lines[39].substr(lines[39].find('\t') + 1),
              "卷3/表39\t表39\tB" + std::to_string(2 + (39 * 37) % 400) + "\t不合格");
    // Tab, newline and backslash of a cell are escaped.
    EXPECT_EQ(lines[40].substr(lines[40].find('\t') + 1), "特殊\t特殊\tA1\ta\\tb\\\\c\\n不合格");
    // The damaged table is named once, on stderr, and changes nothing else.
    EXPECT_NE(one.err.find("cannot search 卷1/损坏"), std::string::npos) << one.err;
    EXPECT_EQ(one.err, four.err);
}

TEST_F(GrepTest, LinesNamesAndExitStatuses)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string out;     // the whole output, when given
        std::string errPart; // a part of stderr, when given
    };
    const Case cases[] = {
        {{"K17", "--node", "0"}, 2, "", "there is no node 0"},
        {{"ｋ0"}, 0, "卷0/表00:表00!B1: K0\n", ""},
        {{"ｋ0", "--width-sensitive"}, 1, "", ""},
        {{"k0", "--case-sensitive"}, 1, "", ""},
        {{"^K1[0-2]$", "--regex", "--jobs", "3"}, 0, "", ""},
        {{"不合格", "--max-results", "2"},
         0,
         "卷0/表00:表00!B2: 不合格\n卷0/表01:表01!B39: 不合格\n",
         ""},
        {{"卷3", "--names", "--max-results", "1"}, 0, "卷3::\n", ""},
        {{"卷3", "--names", "--tsv", "--max-results", "1"}, 0, "", "\t卷3\t\t\t\n"},
        {{"a(b", "--regex"}, 2, "", "invalid regular expression at character 4"},
        {{"没有的字"}, 1, "", "cannot search 卷1/损坏"},
        {{""}, 2, "", "PATTERN is empty"},
        {{"x", "--jobs", "0"}, 2, "", "--jobs takes 1 to 1024"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"grep", volume};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Zkvol(args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << c.args[0];
        }
        if (!c.errPart.empty()) {
            EXPECT_NE((r.err + r.out).find(c.errPart), std::string::npos) << c.args[0] << r.err;
        }
    }
    const auto missing = Zkvol({"grep", dir->File("nowhere.zkv4"), "x"});
    EXPECT_EQ(missing.status, 2) << missing.err;
}

} // namespace
