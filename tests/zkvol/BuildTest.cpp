/*
 * Runs zkvol build through its command line and judges it by exit status, output text and the
 * files left on disk. A source folder is filled before each test, build turns a folder into a
 * volume, and the other commands (tree, cat, sql, check, sheet) read that volume back, so a
 * failing expectation can come from the reading command as well as from build. Status 0 stands for
 * success, 2 for a refused run, and 1, in the CSV test, for a volume built with some files left
 * out.
 */
#include "FileBytes.h"
#include "TempFolder.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

// The entries are chosen for the listing they must give: .git and .hidden.txt must not become
// nodes, Z-upper.txt comes before a-folder because capitals sort first by byte, and sub stays an
// empty folder. Adding or renaming an entry can shift the node and table numbers that the first
// test spells out.
void MakeSource(const fs::path& root)
{
    fs::create_directories(root / "b-folder");
    fs::create_directories(root / "a-folder" / "sub");
    fs::create_directories(root / ".git");
    fs::create_directories(root / "一号楼");
    zktest::WriteFile((root / "b-folder" / "z.txt").string(), "zz");
    zktest::WriteFile((root / "b-folder" / "a.json").string(),
                      R"({"sheets": [{"name": "a", "cols": 1, "rows": 1}]})");
    zktest::WriteFile((root / "b-folder" / ".hidden.txt").string(), "hidden");
    zktest::WriteFile((root / ".git" / "config").string(), "x");
    zktest::WriteFile((root / "a-folder" / "doc.tar.gz").string(), "gz");
    zktest::WriteFile((root / "Z-upper.txt").string(), "upper");
    // The name holds a real tab, backslash and newline, which would break or blur a line of
    // tab-separated output unless tree escapes them.
    zktest::WriteFile((root / "tab\there\\and\nnewline.txt").string(), "odd");
    zktest::WriteFile((root / "empty.txt").string(), "");
    zktest::WriteFile((root / "一号楼" / "开工报告.json").string(),
                      R"({"sheets": [{"name": "报告", "cols": 2, "rows": 1,
                           "cells": [{"col": 0, "row": 0, "text": "开工日期", "input": 5}]}]})");
}

// Looks at one level only, so changes inside src do not show in a listing of its parent. The names
// are sorted because directory_iterator promises no order, and two listings are compared as whole
// vectors.
std::vector<std::string> Listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BuildTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeSource(source); }

    zktest::TempFolder dir;
    // Both paths are computed from dir while the fixture is constructed, so dir must stay declared
    // above them.
    const fs::path source = dir.Path() / "src";
    const std::string volume = dir.File("out.zkv4");
};

TEST_F(BuildTest, NodesFollowTheFoldersDepthFirstInByteOrder)
{
    const auto built = Zkvol({"build", source.string(), "-o", volume});
    ASSERT_EQ(built.status, 0) << built.err;

    const auto tree = Zkvol({"tree", "--tsv", volume});
    ASSERT_EQ(tree.status, 0) << tree.err;
    // The columns start with depth, node ID and parent ID (0 at the top level); the last two are
    // the table number, 0 for a folder, and the name. Nodes and tables are counted separately:
    // doc.tar.gz is node 3 but table 2, since a-folder took node 2 and no table. Only the last
    // extension is dropped, which leaves doc.tar.
    EXPECT_EQ(tree.out, "0\t1\t0\t2\t3\t1\tZ-upper\n"
                        "0\t2\t0\t1\t1\t0\ta-folder\n"
                        "1\t3\t2\t2\t3\t2\tdoc.tar\n"
                        "1\t4\t2\t1\t1\t0\tsub\n"
                        "0\t5\t0\t1\t1\t0\tb-folder\n"
                        "1\t6\t5\t2\t3\t3\ta\n"
                        "1\t7\t5\t2\t3\t4\tz\n"
                        "0\t8\t0\t2\t3\t5\tempty\n"
                        "0\t9\t0\t2\t3\t6\ttab\\there\\\\and\\nnewline\n"
                        "0\t10\t0\t1\t1\t0\t一号楼\n"
                        "1\t11\t10\t2\t3\t7\t开工报告\n");

    const auto human = Zkvol({"tree", volume});
    ASSERT_EQ(human.status, 0) << human.err;
    EXPECT_NE(human.out.find("一号楼\n  开工报告  [table 7]\n"), std::string::npos) << human.out;

    const auto rows = Zkvol({"sql", volume, "select ID, treeid from treenode where treeid <> 1"});
    EXPECT_EQ(rows.status, 1);
    // Other files are stored as they are; .json and .csv become sheet documents.
    EXPECT_EQ(Zkvol({"cat", volume, "2"}).out, "gz");
    // cat takes the table number, so 7 is 开工报告 although its node is 11. The stored bytes are a
    // sheet document, so they go through sheet to-json before the text and its input value can be
    // compared with the source.
    const std::string stored = dir.File("7.doc");
    ASSERT_EQ(Zkvol({"cat", volume, "7", "-o", stored}).status, 0);
    const auto json = Zkvol({"sheet", "to-json", stored});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(R"("text": "开工日期", "input": 5)"), std::string::npos) << json.out;
}

TEST_F(BuildTest, VolumeHasTheIndexAndThreePictures)
{
    ASSERT_EQ(Zkvol({"build", source.string(), "-o", volume}).status, 0);
    // SQLite keeps a null sql for the indexes it makes by itself, so the filter leaves those that
    // were created by a statement.
    const auto index = Zkvol(
        {"sql", volume, "select sql from zkdb_master where type = 'index' and sql is not null"});
    ASSERT_EQ(index.status, 0) << index.err;
    EXPECT_NE(index.out.find("ON treenode(treeid, ParentID)"), std::string::npos) << index.out;

    // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence three bytes
    // from position 2. The output shows a blob only by its size, so this query proves the IDs and
    // the count but not the content.
    const auto pictures =
        Zkvol({"sql", volume, "select ID, substr(Image, 2, 3) from treenodeimagedict"});
    EXPECT_EQ(pictures.out, "ID\tsubstr(Image, 2, 3)\n1\t<Blob 3 bytes>\n2\t<Blob 3 bytes>\n"
                            "3\t<Blob 3 bytes>\n");
    // The comparison is done inside the query because the bytes are not printed. The cast is
    // needed: in SQLite a blob never equals a text value, so a bare 'PNG' would count 0.
    const auto magic = Zkvol({"sql", volume,
                              "select count(*) from treenodeimagedict "
                              "where substr(Image, 2, 3) = CAST('PNG' AS BLOB)"});
    EXPECT_EQ(magic.out, "count(*)\n3\n");
    EXPECT_EQ(Zkvol({"check", volume}).out, "ok\n");
}

TEST_F(BuildTest, PageSizesFromTheSmallestToTheLargest)
{
    for (const char* size : {"512", "4096", "32768"}) {
        SCOPED_TRACE(size);
        const std::string out = dir.File(std::string("p") + size + ".zkv4");
        ASSERT_EQ(Zkvol({"build", "--page-size", size, source.string(), "-o", out}).status, 0);
        EXPECT_EQ(Zkvol({"sql", out, "PRAGMA page_size"}).out,
                  std::string("page_size\n") + size + "\n");
        EXPECT_EQ(Zkvol({"check", out}).status, 0);
        // A database file is a whole number of pages, so a remainder would mean a cut or padded
        // file.
        EXPECT_EQ(fs::file_size(out) % std::stoul(size), 0u);
    }
}

TEST_F(BuildTest, PlainVolumeNeedsNoKeyAndRefusesOne)
{
    // The key variable is given as nullopt, the same setting that makes a keyed build fail in
    // MissingKeyStopsTheBuild, so success here shows that --no-key asks for no key.
    ASSERT_EQ(Zkvol({"build", "--no-key", source.string(), "-o", volume},
                    {{"ZKVIEWER_VOLUME_KEY", std::nullopt}})
                  .status,
              0);
    EXPECT_EQ(Zkvol({"tree", "--no-key", volume}, {{"ZKVIEWER_VOLUME_KEY", std::nullopt}}).status,
              0);
    // Without an environment argument the runner has a key at hand, as the keyed builds in the
    // other tests show; reading a plain volume with it must fail instead of falling back to plain
    // reading.
    const auto keyed = Zkvol({"tree", volume});
    EXPECT_EQ(keyed.status, 2);
    EXPECT_NE(keyed.err.find("file is encrypted or is not a database"), std::string::npos);
}

TEST_F(BuildTest, NeverOverwritesAndLeavesNothingHalfMade)
{
    zktest::WriteFile(volume, "precious");
    // Taken after the occupied output file is written, so the same listing serves for both
    // failures below: neither may add or remove a name.
    const auto before = Listing(dir.Path());
    const auto result = Zkvol({"build", source.string(), "-o", volume});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("already exists"), std::string::npos) << result.err;
    EXPECT_EQ(zktest::ReadFile(volume),
              (std::vector<std::uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));

    // A source that cannot be read whole gives no volume and no leftovers.
    ASSERT_EQ(mkfifo((source / "pipe").c_str(), 0600), 0);
    // A fresh output name, so that this run fails because of the pipe and not because the output
    // exists. The pipe lies inside src and does not alter the listing of dir.
    const std::string other = dir.File("other.zkv4");
    const auto failed = Zkvol({"build", source.string(), "-o", other});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("neither a folder nor a regular file"), std::string::npos)
        << failed.err;
    EXPECT_EQ(Listing(dir.Path()), before);
}

// NAME.csv.encoding beside a CSV file names its encoding and is no table; a
// file that cannot be read in it is named and left out, the rest is built.
TEST_F(BuildTest, CsvEncodingFromTheFileBesideIt)
{
    const fs::path csvDir = dir.Path() / "csv";
    fs::create_directories(csvDir);
    // The bytes FC and F6 are ü and ö in Windows-1252 but valid in neither ASCII nor UTF-8, so the
    // result depends on which encoding is used.
    const std::string latin = "Name,Ort\nM\xfcller,K\xf6ln\n";
    zktest::WriteFile((csvDir / "a.csv").string(), latin);
    // The space before the name and the newline after it must not keep the encoding from being
    // recognised.
    zktest::WriteFile((csvDir / "a.csv.encoding").string(), " WINDOWS-1252\n");
    zktest::WriteFile((csvDir / "b.csv").string(), latin);
    zktest::WriteFile((csvDir / "b.csv.encoding").string(), "ASCII");
    zktest::WriteFile((csvDir / "c.csv").string(), "名称\n钢筋\n"); // detected
    zktest::WriteFile((csvDir / "d.csv").string(), latin);
    // Text that goes beyond a name must cause the file to be skipped, not read as latin1 or by
    // detection.
    zktest::WriteFile((csvDir / "d.csv.encoding").string(), "latin1; rm -rf /");
    zktest::WriteFile((csvDir / "gone.csv.encoding").string(), "latin1");

    const auto built = Zkvol({"build", csvDir.string(), "-o", volume});
    EXPECT_EQ(built.status, 1);
    for (const std::string& says :
         {"zkvol: skipped " + (csvDir / "b.csv").string() + ": CSV: not valid ASCII",
          "zkvol: skipped " + (csvDir / "d.csv").string() + ": " +
              (csvDir / "d.csv.encoding").string() + " does not hold an encoding name",
          "zkvol: skipped " + (csvDir / "gone.csv.encoding").string() + ": no gone.csv beside it"})
        EXPECT_NE(built.err.find(says), std::string::npos) << says << "\n" << built.err;
    // b.csv lies between the two in order but was skipped, and c still gets table 2: a file left
    // out uses up no number.
    EXPECT_EQ(Zkvol({"tree", volume}).out, "a  [table 1]\nc  [table 2]\n");
    const std::string stored = dir.File("a.doc");
    ASSERT_EQ(Zkvol({"cat", volume, "1", "-o", stored}).status, 0);
    const auto json = Zkvol({"sheet", "to-json", stored});
    EXPECT_NE(json.out.find(R"("text": "Müller")"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("text": "Köln")"), std::string::npos) << json.out;
}

TEST_F(BuildTest, BadArgumentsAreUsageErrors)
{
    // In order: no output, no source, a page size that is no power of two, one above the largest,
    // one that is no number, an unknown option, a second source, a source that does not exist, and
    // -o given twice.
    const std::vector<std::vector<std::string>> cases = {
        {"build", source.string()},
        {"build", "-o", volume},
        {"build", source.string(), "-o", volume, "--page-size", "1000"},
        {"build", source.string(), "-o", volume, "--page-size", "65536"},
        {"build", source.string(), "-o", volume, "--page-size", "x"},
        {"build", source.string(), "-o", volume, "--frobnicate"},
        {"build", source.string(), "extra", "-o", volume},
        {"build", dir.File("nosuch"), "-o", volume},
        {"build", source.string(), "-o", volume, "-o", dir.File("second.zkv4")},
    };
    for (const auto& args : cases) {
        const auto result = Zkvol(args);
        EXPECT_EQ(result.status, 2) << args.back();
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the program's name.
        EXPECT_EQ(result.err.rfind("zkvol: ", 0), 0u) << result.err;
    }
    // Checked once after all cases, since a volume made by any of them would still be here.
    EXPECT_FALSE(fs::exists(volume));
}

TEST_F(BuildTest, MissingKeyStopsTheBuild)
{
    const auto result =
        Zkvol({"build", source.string(), "-o", volume}, {{"ZKVIEWER_VOLUME_KEY", std::nullopt}});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("ZKVIEWER_VOLUME_KEY"), std::string::npos);
    EXPECT_FALSE(fs::exists(volume));
}

} // namespace
