/*
 * Runs the zkvol program on small volumes and judges it by exit status, stdout and stderr. One
 * fixture builds a volume once with zkvol itself, shares it between its tests and compares its
 * bytes with a snapshot after each of them. The other makes a new volume from SQL or from a
 * crafting helper for each shape a test needs. Through both the statuses mean the same for reading
 * commands: 0 for success, 1 for nothing found or a failed check, 2 for an error. Tests that hand
 * over a damaged or refused volume also read it back to see that the command left it alone.
 */
#include "DataProvider/volume/VolumeFormat.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "VolumeCrafting.h"
#include "VolumeFixture.h"
#include "ZkvolRunner.h"

#include <gtest/gtest.h>
#include <page_reads.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zkvoltest::Zkvol;

namespace {

// The result holds each byte value once, with NUL, newline, carriage return and the values above
// 0x7F among them, so output that stopped at a NUL or translated line ends would differ from it.
std::string AllBytes()
{
    std::string bytes;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// One volume built by zkvol itself, shared by the tests that only read it.
class ReadCommandsTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the tests may rely on the object and node
    // numbers that this one build gives out.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<zktest::TempFolder>();
        const fs::path source = dir->Path() / "src";
        fs::create_directories(source / "folder");
        zktest::WriteFile((source / "folder" / "binary.dat").string(), AllBytes());
        zktest::WriteFile((source / "empty.txt").string(), "");
        volume = dir->File("v.zkv4");
        const auto built = Zkvol({"build", source.string(), "-o", volume});
        ASSERT_EQ(built.status, 0) << built.err;
        // Taken after the build and before any reading command, as the reference for TearDown.
        original = zktest::ReadFile(volume);
    }
    // Lets go of the folder when the suite ends rather than at static destruction, after main.
    static void TearDownTestSuite() { dir.reset(); }

    // Every command here only reads.
    void TearDown() override { EXPECT_EQ(zktest::ReadFile(volume), original); }

    // Static because googletest makes a new fixture object for each test, while SetUpTestSuite
    // runs without one. The pointer stays empty until then, so no folder is made during static
    // initialisation.
    static std::unique_ptr<zktest::TempFolder> dir;
    static std::string volume;
    static std::vector<std::uint8_t> original;
    // Not static: each test gets a folder of its own, so files written by one test cannot make
    // another fail with an existing output.
    zktest::TempFolder scratch;
};

std::unique_ptr<zktest::TempFolder> ReadCommandsTest::dir;
std::string ReadCommandsTest::volume;
std::vector<std::uint8_t> ReadCommandsTest::original;

// cat takes an object number, not a node number. The folder has a node but no document, so
// binary.dat is node 3 in the SQL test below and object 2 here.
TEST_F(ReadCommandsTest, CatWritesTheStoredBytes)
{
    // empty.txt comes before folder/binary.dat: object 1 is empty, 2 the bytes.
    const auto out = Zkvol({"cat", volume, "2"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, AllBytes());

    // The same document through -o. The test needs the file to be absent on the first call and
    // left in place for the second, which must fail because of it.
    const std::string file = scratch.File("doc.bin");
    EXPECT_EQ(Zkvol({"cat", volume, "2", "-o", file}).status, 0);
    EXPECT_EQ(zktest::ReadFile(file).size(), 256u);
    // Never over an existing file.
    const auto again = Zkvol({"cat", volume, "2", "-o", file});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("already exists"), std::string::npos);
}

// Separates a well-formed number that leads to no bytes, status 1, from an argument that is no
// usable number, status 2.
TEST_F(ReadCommandsTest, CatFindsNothingForEmptyOrMissingDocuments)
{
    // Object 1 exists but is empty, and 99 was never stored. A negative number is taken as an id
    // and not as an option, and the message repeats it as typed.
    for (const char* id : {"1", "99", "-5", "0"}) {
        const auto result = Zkvol({"cat", volume, id});
        EXPECT_EQ(result.status, 1) << id;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("zkvol: object ") + id + " has no document\n");
    }
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, the empty object, and give status
    // 1. Likewise 1.5 would pass as 1 if parsing stopped at the point. Status 2 shows that the
    // whole text is judged.
    for (const char* id : {"x", "1.5", "4294967297", ""})
        EXPECT_EQ(Zkvol({"cat", volume, id}).status, 2) << id;
}

// Files are named by their position from 0, and a volume from zkvol build has three images, so
// 2.png is the last.
TEST_F(ReadCommandsTest, ImagesAreWrittenByPosition)
{
    const fs::path out = scratch.Path() / "images";
    ASSERT_EQ(Zkvol({"images", volume, out.string()}).status, 0);
    for (const char* name : {"0.png", "1.png", "2.png"}) {
        const auto bytes = zktest::ReadFile((out / name).string());
        // A PNG signature is eight bytes, with the letters PNG at offsets 1 to 3. The size is
        // asserted first because the iterators below would otherwise run past the end of a short
        // file.
        ASSERT_GE(bytes.size(), 8u) << name;
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << name;
    }
    EXPECT_FALSE(fs::exists(out / "3.png"));
    // The folder now exists from the first call, and a second export into it is refused.
    EXPECT_EQ(Zkvol({"images", volume, out.string()}).status, 2);
}

// The constants in the query cover the value kinds: integer, text, real, NULL and blob. The
// heading of each column is its expression as typed, and a blob is shown by its size only, so raw
// bytes cannot break the lines or tabs.
TEST_F(ReadCommandsTest, SqlPrintsRowsAsTsv)
{
    const auto result =
        Zkvol({"sql", volume, "select ID, NodeName, 0.5, NULL, X'00' from treenode order by ID"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ID\tNodeName\t0.5\tNULL\tX'00'\n"
                          "1\tempty\t0.5\tNULL\t<Blob 1 bytes>\n"
                          "2\tfolder\t0.5\tNULL\t<Blob 1 bytes>\n"
                          "3\tbinary\t0.5\tNULL\t<Blob 1 bytes>\n");
}

TEST_F(ReadCommandsTest, SqlRefusesAnythingThatCouldWrite)
{
    // VACUUM INTO leaves the volume as it is and writes a second file, which the comparison in
    // TearDown would not notice. Hence the separate check for this path at the end.
    const std::string copy = scratch.File("copy.db");
    // Besides plain writes the list has a write behind a harmless first statement, an empty text
    // and a syntax error. Each must be refused as a whole: the leading "select 1" may not print
    // its row before the rest is looked at.
    const std::vector<std::string> statements = {
        "delete from treenode",
        "insert into Object values(9, X'00')",
        "update treenode set NodeName = 'x'",
        "create table t(a)",
        "drop table Object",
        "VACUUM INTO '" + copy + "'",
        "select 1; delete from treenode",
        "",
        "selec 1",
    };
    for (const auto& sql : statements) {
        const auto result = Zkvol({"sql", volume, sql});
        EXPECT_EQ(result.status, 2) << sql;
        EXPECT_EQ(result.out, "") << sql;
        // rfind with position 0 can match only at the start, so this tests the prefix of the
        // message.
        EXPECT_EQ(result.err.rfind("zkvol: ", 0), 0u) << result.err;
    }
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(ReadCommandsTest, CheckSaysOk)
{
    const auto result = Zkvol({"check", volume});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "ok\n");
}

TEST_F(ReadCommandsTest, OpenProblemsAreErrorsThatNeverShowTheKey)
{
    // Has the right form, 16 printable characters, so it passes the check that stops "short" below
    // and fails only when the engine tries to read the volume.
    const std::string wrongKey = "wrong-key-654321";
    const std::string keyFile = scratch.File("key");
    // The line end is not part of the key: the "key file" case must open the volume with it. The
    // file is used once more as a volume that is too short, 16 characters and a newline making the
    // 17 bytes of that message.
    zktest::WriteKeyFile(keyFile, std::string(zktest::TestKey) + "\n");
    // Whole pages of something else: only the engine can tell it is no volume.
    const std::string pages = scratch.File("pages.zkv4");
    zktest::WriteFile(pages, std::string(2048, 'x'));
    // One command line with its environment and the outcome expected of it.
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        // Variables changed for this run. A value of std::nullopt stands for a variable that is
        // not set, which is how the key cases take away the usual key.
        zkvoltest::Environment env;
        int status;
        // Searched for in stderr. An empty string is found in any text, so the case that succeeds
        // is judged by its status alone.
        const char* says;
    };
    const Case cases[] = {
        {"wrong key",
         {"tree", volume},
         {{"ZKVIEWER_VOLUME_KEY", wrongKey}},
         2,
         "file is encrypted or is not a database"},
        {"no key",
         {"tree", volume},
         {{"ZKVIEWER_VOLUME_KEY", std::nullopt}},
         2,
         "ZKVIEWER_VOLUME_KEY"},
        {"bad key", {"tree", volume}, {{"ZKVIEWER_VOLUME_KEY", "short"}}, 2, "16 printable ASCII"},
        {"key file",
         {"tree", volume},
         {{"ZKVIEWER_VOLUME_KEY", std::nullopt}, {"ZKVIEWER_VOLUME_KEY_FILE", keyFile}},
         0,
         ""},
        {"missing volume", {"tree", scratch.File("gone.zkv4")}, {}, 2, "Volume file not found"},
        {"not a volume", {"tree", pages}, {}, 2, "file is encrypted or is not a database"},
        {"shorter than a page", {"tree", keyFile}, {}, 2, "17 bytes, shorter than a page"},
        {"no command", {}, {}, 2, "usage"},
        {"unknown command", {"frob", volume}, {}, 2, "unknown command: frob"},
        {"no volume", {"tree"}, {}, 2, "usage: zkvol tree"},
        {"unknown option", {"tree", "--frob", volume}, {}, 2, "unknown option: --frob"},
        {"too many", {"check", volume, volume}, {}, 2, "too many arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Zkvol(c.args, c.env);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // Both keys are looked for in both streams after every case, also where a key was not
        // used, so a new case is covered without further code.
        for (const std::string& key : {std::string(zktest::TestKey), wrongKey}) {
            EXPECT_EQ(result.err.find(key), std::string::npos);
            EXPECT_EQ(result.out.find(key), std::string::npos);
        }
    }
    // Opening a database can create the file when it is missing; a reading command must not leave
    // one behind.
    EXPECT_FALSE(fs::exists(scratch.File("gone.zkv4")));
}

// Whatever the damage, a reading command ends with a status of its own and
// leaves the file as it found it.
TEST_F(ReadCommandsTest, DamagedVolumesNeverCrashNorChange)
{
    const std::string damaged = scratch.File("damaged.zkv4");
    // A fixed seed gives the same sequence of damage for the same volume bytes, so a failing round
    // can be repeated. The unsigned arithmetic wraps modulo 2^32, which is well defined.
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 8; ++round) {
        auto bytes = original;
        // Rounds 3 and 7 also cut the file, to any length from 0 up to one byte less than the
        // original.
        if (round % 4 == 3)
            bytes.resize(next() % bytes.size());
        // Damage grows with the round, from one flip in round 0 to eight in round 7.
        for (int flip = 0; flip < 1 + round; ++flip) {
            // A cut to length 0 would make the modulo below a division by zero. The XOR value lies
            // between 1 and 255 and never is 0, so each flip really changes the byte it hits.
            if (!bytes.empty())
                bytes[next() % bytes.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
        }
        zktest::WriteFile(damaged, bytes);
        // images gets a new folder name in each round because it refuses a folder that exists, and
        // that refusal would hide what the damage does.
        const std::vector<std::vector<std::string>> commands = {
            {"tree", "--tsv", damaged},
            {"check", damaged},
            {"cat", damaged, "2"},
            {"sql", damaged, "select * from treenode"},
            {"images", damaged, scratch.File("images" + std::to_string(round))},
        };
        for (const auto& args : commands) {
            const auto result = Zkvol(args);
            // Which of the three statuses comes back depends on where the damage fell: a flip in
            // an unused place may well go unnoticed. Only a status outside 0 to 2 is a failure
            // here.
            EXPECT_GE(result.status, 0) << "round " << round << ": " << args[0];
            EXPECT_LE(result.status, 2) << "round " << round << ": " << args[0];
        }
        // TearDown watches the shared volume only, so the damaged copy is compared here.
        EXPECT_EQ(zktest::ReadFile(damaged), bytes) << "round " << round;
    }
}

// Volumes made directly with the engine, for shapes zkvol build never makes.
class HandMadeVolumeTest : public ::testing::Test
{
protected:
    // Runs the SQL on a new volume under the test key and returns its path. The counter gives
    // v1.zkv4, v2.zkv4 and so on, so a test can make several volumes without one replacing
    // another.
    std::string Make(const std::string& sql)
    {
        const std::string path = dir.File("v" + std::to_string(++count) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, sql);
        return path;
    }

    zktest::TempFolder dir;
    int count = 0;
};

// The loose tables allow two rows with ID 1. Node 1 has child 2, and 2 has 1 as a child again:
// that row is printed at depth 2 and not entered, since 1 is already on the path. Node 4 is its
// own parent and cannot be reached from the root 0, so it is missing. Node 0 is a child of the
// root and has the root's own number, so it is printed and not entered. Six rows give five lines.
TEST_F(HandMadeVolumeTest, CyclesArePrintedButNotDescended)
{
    const std::string volume =
        Make(std::string(LooseVolumeTablesSql) +
             "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1), (2, 1, 1, 1, 'b', 0, 1),"
             "(1, 2, 1, 1, 'a again', 0, 1), (3, 1, 2, 3, 'c', 4, 1), (4, 4, 1, 1, 'self', 0, 1),"
             "(0, 0, 1, 1, 'zero', 0, 1);");
    const auto tsv = Zkvol({"tree", "--tsv", volume});
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    // The columns are depth, ID, parent, node type, image, object and name, the name last.
    EXPECT_EQ(tsv.out, "0\t1\t0\t1\t1\t0\ta\n"
                       "1\t2\t1\t1\t1\t0\tb\n"
                       "2\t1\t2\t1\t1\t0\ta again\n"
                       "1\t3\t1\t2\t3\t4\tc\n"
                       "0\t0\t0\t1\t1\t0\tzero\n");
    // The form for people indents by two spaces a level, so depth 2 gives the four spaces looked
    // for here.
    const auto human = Zkvol({"tree", volume});
    EXPECT_NE(human.out.find("    a again  [cycle"), std::string::npos) << human.out;
}

// Siblings come as a hand expansion shows them: in the order of whatever index
// the per-parent query goes through.
TEST_F(HandMadeVolumeTest, TreeListsSiblingsInTheOrderOfTheVolumesIndex)
{
    struct Case
    {
        const char* index;
        const char* expected; // depth and name of each line
    };
    // The children of a are inserted as c, e, d with IDs 3, 4, 5. Without an index they come in
    // that order. The index on NodeName gives c, d, e, and the one on -ID gives the highest ID
    // first: b before a, then d, e, c.
    const Case cases[] = {
        {"", "0a 1c 1e 1d 0b "},
        {"CREATE INDEX ix ON treenode(ParentID, NodeName);", "0a 1c 1d 1e 0b "},
        {"CREATE INDEX ix ON treenode(ParentID, -ID);", "0b 0a 1d 1e 1c "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string volume =
            Make(std::string(LooseVolumeTablesSql) + c.index +
                 "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1), (2, 0, 1, 1, 'b', 0, 1),"
                 "(3, 1, 2, 1, 'c', 0, 1), (4, 1, 2, 1, 'e', 0, 1), (5, 1, 2, 1, 'd', 0, 1);");
        const auto result = Zkvol({"tree", "--tsv", volume});
        ASSERT_EQ(result.status, 0) << result.err;
        std::string lines;
        std::size_t start = 0;
        for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = result.out.substr(start, end - start);
            // Keeps what stands before the first tab and after the last. The line for d,
            // "1\t5\t1\t2\t1\t0\td", becomes "1d ", the form used in the expected strings.
            lines += line.substr(0, line.find('\t')) + line.substr(line.rfind('\t') + 1) + " ";
        }
        EXPECT_EQ(lines, c.expected);
    }
}

// The tables exist but have no rows. That is status 1, nothing found, and not the error status 2,
// for tree and for images alike.
TEST_F(HandMadeVolumeTest, EmptyTreeFindsNothing)
{
    const std::string volume = Make(VolumeTablesSql);
    const auto result = Zkvol({"tree", volume});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Zkvol({"images", volume, dir.File("images")}).status, 1);
}

// Damage is a finding and not an error: check prints it on stdout and ends with 1, where an error
// would go to stderr with 2.
TEST_F(HandMadeVolumeTest, CheckReportsDamage)
{
    // An index whose stored definition no longer matches its entries.
    const std::string mismatched =
        Make(std::string(VolumeTablesSql) +
             "CREATE INDEX ix ON treenode(treeid, ParentID);"
             "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1), (2, 1, 1, 1, 'b', 0, 1);"
             "PRAGMA writable_schema = ON;"
             "UPDATE zkdb_master SET sql = 'CREATE INDEX ix ON treenode(NodeName, ID)' "
             "WHERE name = 'ix';");
    // The entries were stored for (treeid, ParentID) while the definition now says (NodeName, ID),
    // so the entries that check expects for the rows are not in the index.
    const auto result = Zkvol({"check", mismatched});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("missing from index ix"), std::string::npos) << result.out;

    // A b-tree page whose header is garbage.
    const std::string damaged =
        Make(std::string(VolumeTablesSql) + "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1);");
    auto bytes = zktest::ReadFile(damaged);
    // The loop changes bytes 1024 to 1035, the start of the second 1024-byte page, which must
    // exist in full.
    ASSERT_GE(bytes.size(), 2048u);
    // The page codec is a plain XOR stream: flipping stored bits flips the same plain bits.
    for (std::size_t i = 1024; i < 1024 + 12; ++i)
        bytes[i] ^= 0x5a;
    zktest::WriteFile(damaged, bytes);
    const auto broken = Zkvol({"check", damaged});
    EXPECT_EQ(broken.status, 1) << broken.err;
    // What check prints depends on the bytes that result, so the test asks only that it is not the
    // sound answer.
    EXPECT_NE(broken.out, "ok\n");
}

// Whatever keeps the engine from checking the volume's contents is a failed
// check; only a check that could not run says so with status 2.
TEST_F(HandMadeVolumeTest, CheckFailsForEveryUnsoundVolume)
{
    const std::string rows = "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1);";
    // The engine refuses an unknown collation, so the stored definition is changed.
    const std::string collation =
        Make(std::string(VolumeTablesSql) + rows +
             "CREATE INDEX ix ON treenode(NodeName COLLATE NOCASE);"
             "PRAGMA writable_schema = ON;"
             "UPDATE zkdb_master SET sql = replace(sql, 'NOCASE', 'NOSUCH') WHERE name = 'ix';");
    // Schema format 5, which no engine reads. The stored bytes are the plain
    // bytes XOR a fixed stream: flipping a stored bit flips the plain one.
    const std::string format = Make(std::string(VolumeTablesSql) + rows);
    {
        // XOR with 1 ^ 5, which is 4, turns a plain 1 into 5 without the test having to know the
        // stream byte at this place. at() throws if the file is too short, where operator[] would
        // write out of bounds.
        auto bytes = zktest::ReadFile(format);
        bytes.at(47) ^= 1 ^ 5;
        zktest::WriteFile(format, bytes);
    }
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const std::string shared = dir.File("shared.zkv4");
    // This helper writes a volume without a key, so its case below passes --no-key, while the two
    // volumes from Make need the test key.
    zktest::WriteSharedNamesVolume(shared, 50, 4096);
    const Case cases[] = {
        {"unknown collation", {"check", collation}, "no such collation sequence: NOSUCH"},
        {"unsupported file format", {"check", format}, "unsupported file format"},
        {"rows sharing one stored name", {"--no-key", "check", shared}, "2nd reference to page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Zkvol(c.args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
    }
}

// A volume that every other command refuses fails the check with the same
// refusal, though each of its pages is sound.
TEST_F(HandMadeVolumeTest, CheckReportsWhatOtherCommandsRefuse)
{
    // Object and treenodeimagedict are in order in each case, so the refusal can only come from
    // treenode.
    const std::string objects =
        "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
        "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);";
    // Each case spoils one thing. The view selects from a table with all seven columns, so only
    // its kind is wrong; the generated column leaves the other six as they should be; the last
    // table lacks treeid alone.
    const struct
    {
        const char* name;
        std::string sql;
        const char* says;
    } cases[] = {
        {"treenode a view",
         objects + "CREATE TABLE nodes(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, ObjectID, "
                   "treeid); CREATE VIEW treenode AS SELECT * FROM nodes;",
         "treenode is a view, not a table"},
        {"treenode a virtual table",
         objects + "PRAGMA writable_schema=ON; INSERT INTO zkdb_master VALUES('table', "
                   "'treenode', 'treenode', 0, 'CREATE VIRTUAL TABLE treenode USING "
                   "fts5(NodeName)'); PRAGMA writable_schema=OFF;",
         "treenode is a virtual table, not a table"},
        {"generated column",
         objects + "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, "
                   "TreeNodeTypeID INTEGER, ImageID INTEGER, ObjectID INTEGER, treeid INTEGER, "
                   "NodeName TEXT GENERATED ALWAYS AS ('x') VIRTUAL);",
         "treenode.NodeName is a generated column"},
        {"missing column",
         objects + "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, "
                   "TreeNodeTypeID INTEGER, ImageID INTEGER, NodeName TEXT, ObjectID INTEGER);",
         "treenode has no column treeid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string volume = Make(c.sql);
        // Read before either command runs and compared after both, so a change by tree or by check
        // is noticed.
        const auto before = zktest::ReadFile(volume);
        const auto tree = Zkvol({"tree", volume});
        EXPECT_EQ(tree.status, 2);
        EXPECT_NE(tree.err.find(c.says), std::string::npos) << tree.err;
        const auto check = Zkvol({"check", volume});
        EXPECT_EQ(check.status, 1) << check.err;
        // The reason is the same text as from tree, but as a finding on stdout with status 1. The
        // comparison covers the whole output, so check may not add an "ok" or further lines.
        EXPECT_EQ(check.out, std::string("Could not open volume: ") + c.says + "\n");
        EXPECT_EQ(zktest::ReadFile(volume), before);
    }
}

// Rows that share one stored value would make a statement walk their chain
// once a row, and a FIFO in place of the journal would block every open: both
// are errors that name their cause, and nothing is written.
TEST_F(HandMadeVolumeTest, HostileVolumesAreRefusedWithTheirCause)
{
    // The values are stored once, so the files stay small while the work would not: 20000 rows,
    // each walking a 60 KiB name, come to 1,200,000 KiB of reads. The engine's limit on page reads
    // has to end the command.
    const std::string names = dir.File("names.zkv4");
    zktest::WriteSharedNamesVolume(names, 20000, 60 * 1024);
    const std::string pictures = dir.File("pictures.zkv4");
    zktest::WriteSharedPicturesVolume(pictures, 2000, 8 * 1024 * 1024);
    const std::string blocked = dir.File("blocked.zkv4");
    zktest::VolumeSpec spec;
    spec.nodes.push_back({1, 0, 1, 1, "a", 0, 1});
    zktest::WriteVolume(blocked, spec, nullptr);
    // The engine looks for its journal under the volume's name plus "-journal", so the FIFO must
    // have exactly this name to be in the way.
    ASSERT_EQ(mkfifo((blocked + "-journal").c_str(), 0600), 0);
    // Shared by the cases though only images gets it. It must not exist after any of them, so a
    // refused export leaves no folder behind.
    const std::string out = dir.File("out");

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        // A std::string and not a char pointer, because the FIFO message contains a path known
        // only at run time.
        std::string says;
    };
    const Case cases[] = {
        {"tree of shared names", {"--no-key", "tree", names}, ZKDB_READS_MESSAGE},
        {"images of shared pictures", {"--no-key", "images", pictures, out}, ZKDB_READS_MESSAGE},
        {"fifo beside",
         {"--no-key", "tree", blocked},
         "a file that is not a journal lies beside the volume: " + blocked + "-journal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Relies on each case giving --no-key, the command and then the volume, in this order. A
        // case with other arguments would read the wrong file here.
        const std::string volume = c.args[2];
        const auto before = zktest::ReadFile(volume);
        const auto result = Zkvol(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(zktest::ReadFile(volume), before);
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
