// zkvol's command line as a user meets it: global options, help, the version,
// files that are not volumes, replacing output files, and what names and
// messages may put on a terminal.
#include "DataProvider/volume/VolumeFormat.h"
#include "FileBytes.h"
#include "StockSqlite.h"
#include "TempFolder.h"
#include "VolumeFixture.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

// An empty text is found in every string, so a "" in the case tables below makes no demand on that
// stream.
bool Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

class CommandLineTest : public ::testing::Test
{
protected:
    // Builds the same one-file source twice, with a key and without, so the tests can compare both
    // kinds. The file becomes table 1 and holds abc. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        fs::create_directories(source / "folder");
        zktest::WriteFile((source / "folder" / "a.dat").string(), "abc");
        ASSERT_EQ(Zkvol({"build", source.string(), "-o", volume}).status, 0);
        ASSERT_EQ(Zkvol({"build", "--no-key", source.string(), "-o", plain}).status, 0);
    }

    // A volume whose tree holds the given names, each a child of the one before.
    std::string Chain(const std::vector<std::string>& names)
    {
        // BEGIN and COMMIT put all the rows into one transaction; otherwise each INSERT would be
        // committed by itself, which is slow for thousands of names.
        std::string sql = std::string(VolumeTablesSql) + "BEGIN;";
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Node i + 1 gets parent i, so the first name hangs on 0, the top level, and the name
            // at index i lies at depth i. The name travels as hex and is cast to text, so quotes,
            // control bytes and broken UTF-8 reach the table unchanged.
            sql += "INSERT INTO treenode VALUES(" + std::to_string(i + 1) + "," +
                   std::to_string(i) + ",1,1,CAST(X'" + Hex(names[i]) + "' AS TEXT),0,1);";
        }
        sql += "COMMIT";
        // The counter gives each chain its own file, as one test may make several.
        const std::string path = dir.File("chain" + std::to_string(++count) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, sql + ";");
        return path;
    }

    static std::string Hex(const std::string& bytes)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (const char c : bytes) {
            // The cast matters where char is signed: byte 9B would be negative and its shift would
            // index before the digits. As unsigned it gives 9 and B.
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[static_cast<unsigned char>(c) & 15];
        }
        return hex;
    }

    zktest::TempFolder dir;
    const fs::path source = dir.Path() / "src";
    // These paths are built from dir, which therefore has to be declared before them.
    const std::string volume = dir.File("v.zkv4");
    const std::string plain = dir.File("plain.zkv4");
    int count = 0;
};

TEST_F(CommandLineTest, OptionsBeforeTheCommandHelpAndVersion)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* out; // must appear on stdout
        const char* err; // must appear on stderr
    };
    // The option may stand before the command, after it or in both places, but a command that has
    // no use for it refuses it. Help that was asked for goes to stdout with status 0; a wrong call
    // speaks on stderr with status 2.
    const Case cases[] = {
        {"no-key first", {"--no-key", "tree", plain}, 0, "folder", ""},
        {"no-key first and after", {"--no-key", "tree", "--no-key", plain}, 0, "folder", ""},
        {"no-key first on a keyed volume", {"--no-key", "tree", volume}, 2, "", "not a database"},
        {"no-key before a command without it",
         {"--no-key", "sheet", "to-json", volume},
         2,
         "",
         "--no-key does not apply to sheet"},
        {"version", {"--version"}, 0, "zkvol " ZK_TEST_VERSION "\n", ""},
        {"help", {"help"}, 0, "ZKVIEWER_VOLUME_KEY_FILE", ""},
        {"help lists commands", {"--help"}, 0, "zkvol export", ""},
        {"help for a command", {"help", "cat"}, 0, "usage: zkvol cat", ""},
        {"help names --force", {"help", "export"}, 0, "--force", ""},
        {"help for no such command", {"help", "frob"}, 2, "", "unknown command: frob\n"},
        // A mistyped command is named with the one it most likely meant.
        {"swapped letters",
         {"exprot", plain},
         2,
         "",
         "unknown command: exprot; did you mean export?"},
        {"help, a letter short",
         {"help", "chek"},
         2,
         "",
         "unknown command: chek; did you mean check?"},
        {"a letter wrong", {"trea", plain}, 2, "", "unknown command: trea; did you mean tree?"},
        {"help for two commands", {"help", "cat", "tree"}, 2, "", "usage: zkvol help"},
        {"unknown global option", {"--frob", "tree", plain}, 2, "", "unknown option: --frob"},
        {"only an option", {"--no-key"}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Zkvol(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Has(r.out, c.out)) << r.out;
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
    }
    // The table only looks for a part of the output, so this adds that the version line is all
    // that is printed.
    EXPECT_EQ(Zkvol({"--version"}).out, "zkvol " ZK_TEST_VERSION "\n");
}

// Files that are certainly not volumes are named as such; check fails on them
// rather than passing an empty file as an empty database.
TEST_F(CommandLineTest, FilesThatAreNotVolumes)
{
    const std::string empty = dir.File("empty.zkv4");
    zktest::WriteFile(empty, "");
    const std::string stock = dir.File("stock.db");
    zktest::StockQuery(stock, "CREATE TABLE treenode(ID)");
    ASSERT_EQ(zktest::StockQuery(stock, "SELECT count(*) FROM treenode"), "0");
    const std::string text = dir.File("text.zkv4");
    // The text is 52 bytes long including its newline, and the expected message names that number,
    // so the two must be changed together.
    zktest::WriteFile(text, "just some text that is long enough to have a header\n");
    const std::string pages = dir.File("pages.zkv4");
    // 1024 bytes are two pages of 512, so the size alone does not rule the file out, and the
    // expected message leaves open that the key is the wrong one.
    zktest::WriteFile(pages, std::string(1024, 'x'));
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    // check reports its verdict on stdout with status 1, because finding a bad file is its result;
    // tree and sql cannot do their work on such a file and fail on stderr with status 2.
    const Case cases[] = {
        {"check empty", {"check", empty}, 1, "an empty file, not a volume", ""},
        {"check stock", {"check", stock}, 1, "a plain SQLite database, not a volume", ""},
        {"check stock without key",
         {"check", "--no-key", stock},
         1,
         "a plain SQLite database, not a volume",
         ""},
        {"check text", {"check", text}, 1, "52 bytes, shorter than a page, not a volume", ""},
        {"check whole pages of text",
         {"check", pages},
         1,
         "not a volume, or not under this key",
         ""},
        {"check a folder", {"check", dir.Path().string()}, 1, "not a regular file", ""},
        {"tree stock", {"tree", stock}, 2, "", "a plain SQLite database, not a volume"},
        {"sql stock", {"sql", stock, "select 1"}, 2, "", "a plain SQLite database, not a volume"},
        {"tree empty", {"tree", empty}, 2, "", "an empty file, not a volume"},
        {"check sound", {"check", volume}, 0, "ok\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Zkvol(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_TRUE(Has(r.out, c.out)) << r.out;
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
        // The database engine's own wording would suggest a wrong key for files that are no
        // volumes at all.
        EXPECT_FALSE(Has(r.err, "file is encrypted")) << r.err;
    }
    // SQLite accepts an empty file as a new database, so this makes sure that none of the runs
    // wrote into it.
    EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST_F(CommandLineTest, ForceReplacesOutputOnlyWhenAsked)
{
    const std::string out = dir.File("out.bin");
    zktest::WriteFile(out, "old");
    const auto refused = Zkvol({"cat", volume, "1", "-o", out});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Has(refused.err, "already exists"));
    EXPECT_EQ(zktest::ReadFile(out), std::vector<std::uint8_t>({'o', 'l', 'd'}));

    // A failed run with --force keeps the old file.
    EXPECT_EQ(Zkvol({"cat", volume, "99", "-o", out, "--force"}).status, 1);
    // Object 99 does not exist, so the run fails after --force was accepted, and the three bytes
    // of the old file must still be there.
    EXPECT_EQ(zktest::ReadFile(out).size(), 3u);

    const auto forced = Zkvol({"cat", volume, "1", "-o", out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(zktest::ReadFile(out), std::vector<std::uint8_t>({'a', 'b', 'c'}));
    EXPECT_EQ(Zkvol({"cat", volume, "1", "--force"}).status, 2); // nothing to replace
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_FALSE(Has(entry.path().filename().string(), ".tmp-")) << entry.path();
}

// The indented tree shows names so that no byte of them acts on the terminal;
// the TSV form keeps its own escapes.
TEST_F(CommandLineTest, NamesAreShownEscapedOnTheTerminal)
{
    struct Case
    {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain 名称", "plain 名称"},
        {"\x1b[2J\x1b]0;title\x07", "\\e[2J\\e]0;title\\x07"},
        {"tab\there\nline\rcr", "tab\\there\\nline\\rcr"},
        {"back\\slash", "back\\\\slash"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009B31m"},
        {"del \x7f", "del \\x7F"},
        {"bidi \xe2\x80\xae"
         "txt.exe",
         "bidi \\u202Etxt.exe"},
        {"bad \xff\xfe utf8 \xc0\xaf", "bad \\xFF\\xFE utf8 \\xC0\\xAF"},
        {"cut \xe4\xb8", "cut \\xE4\\xB8"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    // One chain carries all the names, so case i is printed at depth i behind 2 * i spaces, and a
    // single comparison covers the whole output.
    const auto r = Zkvol({"tree", Chain(names)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (std::size_t i = 0; i < cases.size(); ++i)
        expected += std::string(i * 2, ' ') + cases[i].shown + '\n';
    EXPECT_EQ(r.out, expected);
    // Newline is the only control byte allowed. The cast keeps the bytes of 名称, negative where
    // char is signed, from counting as below 0x20.
    for (const char c : r.out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    // Here the tab is escaped because it would split the column, while the escape byte is passed
    // through as it is.
    const auto tsv = Zkvol({"tree", "--tsv", Chain({"a\tb\x1b"})});
    EXPECT_EQ(tsv.out, "0\t1\t0\t1\t1\t0\ta\\tb\x1b\n");

    // Messages too: a path with an escape sequence in it.
    const auto missing = Zkvol({"tree", dir.File("gone\x1b[31m.zkv4")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Has(missing.err, "gone\\e[31m.zkv4")) << missing.err;
    EXPECT_FALSE(Has(missing.err, "\x1b"));
}

// A deep chain gives output linear in its nodes: the indentation stops
// growing and the depth is written as a number.
TEST_F(CommandLineTest, DeepTreesKeepTheirOutputSmall)
{
    const std::size_t depth = 3000;
    const auto r = Zkvol({"tree", Chain(std::vector<std::string>(depth, "n"))});
    ASSERT_EQ(r.status, 0) << r.err;
    // A full indentation of two spaces a level would add up to 2 * (0 + 1 + ... + 2999), about 9
    // million bytes. With the cap the longest line is 128 spaces, "[depth 2999] ", the name and a
    // newline, 143 bytes, so 160 a node leaves some room.
    EXPECT_LT(r.out.size(), depth * 160);
    const std::string cap(128, ' ');
    // 128 spaces are exactly depth 64, the last level shown by indentation alone; depth 65 keeps
    // the same indentation and is the first to carry its number.
    EXPECT_TRUE(Has(r.out, "\n" + cap + "n\n" + cap + "[depth 65] n\n")) << r.out.substr(0, 400);
    EXPECT_TRUE(Has(r.out, "\n" + cap + "[depth 2999] n\n"));
    // The TSV form always has the depth.
    const auto tsv = Zkvol({"tree", "--tsv", Chain(std::vector<std::string>(depth, "n"))});
    // The last of 3000 nodes has ID 3000, parent 2999 and, counted from 0, depth 2999.
    EXPECT_TRUE(Has(tsv.out, "\n2999\t3000\t2999\t"));
}

// No walk of zkvol's calls itself once a level: a chain of a million folders
// lists and checks like any volume.
TEST_F(CommandLineTest, AMillionFoldersInAChainListAndCheck)
{
    const std::string path = dir.File("million.zkv4");
    // The recursive query makes the rows inside the database, with the same values as Chain writes
    // but without a statement for each node. Row i has parent i - 1, so the first hangs on the top
    // level and each later one on the row before it.
    zktest::MakeVolume(path, zktest::TestKey,
                       std::string(VolumeTablesSql) + TreeIndexSql +
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 1000000) INSERT INTO treenode SELECT i, i - 1, 1, 1, 'n', "
                           "0, 1 FROM n;");
    const auto tsv = Zkvol({"tree", "--tsv", path});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    // The deepest node must be listed too, so a walk that stops early or runs out of stack is
    // noticed.
    EXPECT_TRUE(Has(tsv.out, "\n999999\t1000000\t999999\t1\t1\t0\tn\n"));
    const auto check = Zkvol({"check", path});
    EXPECT_EQ(check.status, 0) << check.err;
    // Depth alone is no defect, so check must have nothing to report but ok.
    EXPECT_EQ(check.out, "ok\n");
}

} // namespace
