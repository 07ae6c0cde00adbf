// Volumes from outside are hostile input: their schema may carry SQL of its
// own, and their values may be of any size.
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeErrors.h"
#include "DataProvider/volume/VolumeKey.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "VolumeCrafting.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>
#include <page_reads.h>
#include <zkdb.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// The three table texts have the shape that opening accepts. A case replaces one of them, or adds
// to them, so that its result comes from that one change.
const char* const TreeNodeTable =
    "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER);";
const char* const ObjectTable = "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);";
const char* const ImageTable =
    "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);";
// Node 1 is at the top level and node 2 is its child, both in tree 1. The columns are named, so
// the values do not depend on the order in which a table declares them.
const char* const SomeRows =
    "INSERT INTO treenode(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, "
    "ObjectID, treeid) VALUES(1, 0, 1, 1, 'a', 1, 1), (2, 1, 2, 1, 'b', 0, 1);";

// One call that would allocate about 900 MB and cannot be interrupted.
const char* const RunawayCall = "printf('%.*c', 900000000, 'x')";
// Only the start of a statement: the recursion has no end condition, so whatever SELECT is put
// after it and reads all of r would never finish by itself.
const char* const EndlessRows = "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) ";

std::string Writable(const std::string& sql)
{
    return "PRAGMA writable_schema=ON;" + sql + "PRAGMA writable_schema=OFF;";
}

// Far below what evaluating any of the runaway texts above would take.
constexpr zkdb_int64 EngineMemoryBound = 32 * 1024 * 1024;

// Each test gets a fresh folder, so files of the same name in different tests do not meet. The key
// matches the one the enciphered volumes are made with.
class HostileVolumeTest : public ::testing::Test
{
protected:
    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
};

TEST_F(HostileVolumeTest, SchemasThatWouldRunVolumeSqlAreRefusedAtOpen)
{
    struct Case
    {
        const char* name;
        std::string sql;
        const char* cause;
    };
    // The view offers each column under the name the tree query wants, so a check of column names
    // alone would let it pass; its being a view is what must be noticed.
    const std::string treenodeView =
        std::string("CREATE VIEW treenode AS ") + EndlessRows +
        "SELECT i AS ID, 0 AS ParentID, 1 AS TreeNodeTypeID, 1 AS ImageID, 'n' AS NodeName, "
        "0 AS ObjectID, 1 AS treeid FROM r;";
    // Each case breaks one rule: the three names must be real tables, none of their columns may be
    // generated, even one that no query names, and the needed columns must exist. The cause names
    // the table in its expected spelling, so a view made as TreeNode is reported as treenode. The
    // case name also serves as the file name.
    const Case cases[] = {
        {"treenode a view of endless rows", std::string(ObjectTable) + ImageTable + treenodeView,
         "treenode is a view, not a table"},
        {"Object a view",
         std::string(TreeNodeTable) + ImageTable + SomeRows +
             "CREATE VIEW Object AS SELECT 1 AS id, zeroblob(1000000000) AS Data;",
         "Object is a view, not a table"},
        {"treenodeimagedict a view",
         std::string(TreeNodeTable) + ObjectTable + "CREATE TABLE p(i, b);" +
             "CREATE VIEW treenodeimagedict AS SELECT i AS ID, b AS Image FROM p;",
         "treenodeimagedict is a view, not a table"},
        // Names are found without regard to case, as a query finds them.
        {"view under another spelling",
         std::string(ObjectTable) + ImageTable + "CREATE VIEW TreeNode AS SELECT * FROM Object;",
         "treenode is a view, not a table"},
        {"virtual table",
         std::string(ObjectTable) + ImageTable +
             Writable("INSERT INTO zkdb_master VALUES('table', 'treenode', 'treenode', 0, "
                      "'CREATE VIRTUAL TABLE treenode USING fts5(NodeName)');"),
         "treenode is a virtual table, not a table"},
        {"generated column with a runaway call",
         std::string("CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, "
                     "TreeNodeTypeID INTEGER, ImageID INTEGER, ObjectID INTEGER, treeid INTEGER, "
                     "NodeName TEXT GENERATED ALWAYS AS (") +
             RunawayCall + ") VIRTUAL);" + ObjectTable + ImageTable +
             "INSERT INTO treenode(ID, ParentID, TreeNodeTypeID, ImageID, ObjectID, treeid) "
             "VALUES(1, 0, 1, 1, 0, 1);",
         "treenode.NodeName is a generated column"},
        {"stored generated column",
         std::string(TreeNodeTable) + ImageTable + SomeRows +
             "CREATE TABLE Object(id INTEGER PRIMARY KEY, "
             "Data BLOB GENERATED ALWAYS AS (zeroblob(16)) STORED);",
         "Object.Data is a generated column"},
        {"generated column no query names",
         std::string(TreeNodeTable) + ObjectTable + SomeRows +
             "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB, "
             "Extra AS (1));",
         "treenodeimagedict.Extra is a generated column"},
        {"treenode without treeid",
         std::string("CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, "
                     "TreeNodeTypeID INTEGER, ImageID INTEGER, NodeName TEXT, ObjectID INTEGER);") +
             ObjectTable + ImageTable,
         "treenode has no column treeid"},
        {"Object without Data",
         std::string(TreeNodeTable) + ImageTable + "CREATE TABLE Object(id INTEGER PRIMARY KEY);",
         "Object has no column Data"},
        {"treenodeimagedict without Image",
         std::string(TreeNodeTable) + ObjectTable + "CREATE TABLE treenodeimagedict(ID, Picture);",
         "treenodeimagedict has no column Image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, c.sql);
        const auto before = zktest::ReadFile(path);
        // Resets the engine's peak to what is in use now, so that the memory spent on making the
        // volume does not count against opening it.
        zkdb_memory_highwater(1);
        try {
            // The refusal must come from the constructor; no query is made here that could raise
            // it instead.
            TDataBase db(path, &key);
            ADD_FAILURE() << "opened";
        } catch (const EZKDBError& e) {
            EXPECT_STREQ(e.what(), "Could not open volume");
            EXPECT_EQ(e.Cause(), c.cause);
        }
        EXPECT_LT(zkdb_memory_highwater(0), EngineMemoryBound);
        EXPECT_EQ(zktest::ReadFile(path), before);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

// Schema parts that only a write would run: the fixed queries read the stored
// rows and never evaluate them.
TEST_F(HostileVolumeTest, SchemaSqlThatOnlyWritesRunIsNeverRun)
{
    struct Case
    {
        const char* name;
        std::string sql;
    };
    const std::string runaway = RunawayCall;
    // The runaway text contains single quotes, so it is put into the replace calls in double
    // quotes, and the last case doubles the single quotes instead. In that last case the two rows
    // are stored with six values, and the column NodeName is then added to the table's text alone,
    // so reading a name has no stored value to go by.
    const Case cases[] = {
        {"triggers", std::string(TreeNodeTable) + ObjectTable + ImageTable + SomeRows +
                         "CREATE TRIGGER t1 AFTER INSERT ON treenode BEGIN SELECT " + runaway +
                         "; END; CREATE TRIGGER t2 BEFORE DELETE ON Object BEGIN SELECT " +
                         runaway + "; END;"},
        // Made with a cheap expression, which the schema then swaps for a runaway one.
        {"index on an expression",
         std::string(TreeNodeTable) + ObjectTable + ImageTable + SomeRows +
             "CREATE INDEX byParent ON treenode(ParentID, abs(ID));" +
             Writable("UPDATE zkdb_master SET sql = replace(sql, 'abs(ID)', \"" + runaway +
                      "\") WHERE name = 'byParent';")},
        {"partial index",
         std::string(TreeNodeTable) + ObjectTable + ImageTable + SomeRows +
             "CREATE INDEX byTree ON treenode(treeid, ParentID) WHERE abs(ID) > 0;" +
             Writable("UPDATE zkdb_master SET sql = replace(sql, 'abs(ID)', \"" + runaway +
                      "\") WHERE name = 'byTree';")},
        // Rows written before the column was added take its default.
        {"default of a column added later",
         std::string("CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, "
                     "TreeNodeTypeID INTEGER, ImageID INTEGER, ObjectID INTEGER, treeid INTEGER);"
                     "INSERT INTO treenode VALUES(1, 0, 1, 1, 1, 1), (2, 1, 2, 1, 0, 1);") +
             ObjectTable + ImageTable +
             Writable("UPDATE zkdb_master SET sql = replace(sql, 'treeid INTEGER)', "
                      "'treeid INTEGER, NodeName TEXT DEFAULT ("
                      "printf(''%.*c'', 900000000, ''x'')))') WHERE name = 'treenode';")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, c.sql);
        const auto before = zktest::ReadFile(path);
        zkdb_memory_highwater(1);
        {
            const TDataBase db(path, &key);
            const auto top = db.GetTreeNodes(1, 0);
            // Only node 1 has parent 0. Its child is asked for separately below, and the load of
            // the whole tree must then find both.
            ASSERT_EQ(top->RowCount(), 1);
            EXPECT_EQ(top->GetInt(top->ColumnIndex("ID")), 1);
            EXPECT_EQ(db.GetTreeNodes(1, 1)->RowCount(), 1);
            EXPECT_EQ(TTreeNodeRows::Load(db, 1).Size(), 2u);
            // Both tables are empty in these cases. The calls are made so that their statements
            // run under the memory check as well.
            db.GetNodeImages();
            db.GetObjectData(1);
        }
        EXPECT_LT(zkdb_memory_highwater(0), EngineMemoryBound);
        EXPECT_EQ(zktest::ReadFile(path), before);
    }
}

// What the connection allows a statement of its own, as zkvol sql runs one.
TEST_F(HostileVolumeTest, ConnectionStopsWhatAStatementCouldRunInto)
{
    const std::string path = dir.File("volume.zkv4");
    zktest::MakeVolume(path, zktest::TestKey,
                       std::string(TreeNodeTable) + ObjectTable + ImageTable + SomeRows +
                           "CREATE VIEW nodes AS SELECT * FROM treenode;");
    // One connection serves all the cases, so a statement that was refused or stopped must leave
    // it fit for the next one, down to the last query of this test.
    const TDataBase db(path, &key);
    struct Case
    {
        const char* name;
        std::string sql;
        const char* cause;
    };
    // Each case meets a different limit: views are prohibited, a long run is cut off, and a value
    // of 300,000,000 bytes is over the permitted length.
    const Case cases[] = {
        {"view", "select * from nodes", "access to view \"nodes\" prohibited"},
        {"endless rows", std::string(EndlessRows) + "select count(*) from r",
         "the statement ran too long and was stopped"},
        {"huge blob", "select zeroblob(300000000)", "string or blob too big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zkdb_memory_highwater(1);
        try {
            db.DB().Query(c.sql);
            ADD_FAILURE() << "ran";
        } catch (const EZKDBError& e) {
            EXPECT_STREQ(e.what(), "Error executing SQL");
            EXPECT_EQ(e.Cause(), c.cause);
        }
        EXPECT_LT(zkdb_memory_highwater(0), 320 * 1024 * 1024);
    }

    // No step check can stop one call, but the length limit bounds what it may build.
    zkdb_memory_highwater(1);
    // Unlike the blob above, this call does not raise an error: the query returns, and the length
    // it reports is below the 900,000,000 characters asked for. The memory bound of 335,544,320
    // bytes is about a third of that.
    const auto huge = db.DB().Query(std::string("select length(") + RunawayCall + ")");
    EXPECT_LT(huge->GetInt(0), 900000000);
    EXPECT_LT(zkdb_memory_highwater(0), 320 * 1024 * 1024);
}

TEST_F(HostileVolumeTest, OversizedNamesFailAndOversizedPicturesShowBlank)
{
    const std::string path = dir.File("sizes.zkv4");
    constexpr int NameLimit = 64 * 1024;
    constexpr int PictureLimit = 8 * 1024 * 1024;
    // Node 2 has a name of exactly 65,536 bytes and node 3 one of 65,537. Node 3 hangs under
    // parent 7, so the top-level query does not meet it and can still succeed. The pictures are
    // one at the limit, one a byte over it, and one of a single byte.
    zktest::MakeVolume(
        path, zktest::TestKey,
        std::string(TreeNodeTable) + ObjectTable + ImageTable +
            "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1), "
            "(2, 0, 1, 1, printf('%.*c', " +
            std::to_string(NameLimit) + ", 'n'), 0, 1), (3, 7, 1, 1, printf('%.*c', " +
            std::to_string(NameLimit + 1) + ", 'n'), 0, 1);" +
            "INSERT INTO treenodeimagedict VALUES(1, zeroblob(" + std::to_string(PictureLimit) +
            ")), (2, zeroblob(" + std::to_string(PictureLimit + 1) + ")), (3, X'89');");
    const TDataBase db(path, &key);

    // A name at the limit reads whole.
    const auto top = db.GetTreeNodes(1, 0);
    ASSERT_EQ(top->RowCount(), 2);
    top->MoveNext();
    EXPECT_EQ(top->GetText(top->ColumnIndex("NodeName")).size(), std::size_t{NameLimit});

    // Runs a query that must fail on the long name. The cause has to give the actual size, 65,537
    // bytes, which is the limit plus one.
    const auto oversized = [](auto query) {
        try {
            query();
            ADD_FAILURE() << "read";
        } catch (const EZKDBError& e) {
            EXPECT_STREQ(e.what(), "Error executing SQL");
            EXPECT_NE(e.Cause().find("65537 bytes"), std::string::npos) << e.Cause();
        }
    };
    oversized([&db] { db.GetTreeNodes(1, 7); });
    // Loading the tree fails too, although no node 7 exists: the load reads the rows of the whole
    // tree, and one oversized name fails it as a whole.
    oversized([&db] { TTreeNodeRows::Load(db, 1); });

    // Every picture keeps its position; the oversized one has no bytes.
    const auto images = db.GetNodeImages();
    ASSERT_EQ(images->RowCount(), 3);
    ASSERT_NE(images->GetBlob(1), nullptr);
    EXPECT_EQ(images->GetBlob(1)->size(), std::size_t{PictureLimit});
    images->MoveNext();
    // An oversized picture is dropped without an error, unlike an oversized name. The row stays,
    // so the third picture is still found in third place.
    EXPECT_EQ(images->GetBlob(1), nullptr);
    images->MoveNext();
    EXPECT_NE(images->GetBlob(1), nullptr);
}

// The peak resident size of this process so far, in bytes.
std::int64_t PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the factor. The value is a high-water mark that
    // does not fall when memory is freed, so a difference of two calls shows only growth beyond
    // the earlier peak.
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// Many rows whose cells point at one stored value: every per-value limit
// holds, but a read of all of them would hand over many times the file. The
// engine stops the statement at its bound of overflow pages walked, before the
// bytes handed over reach the read budget.
TEST_F(HostileVolumeTest, RowsSharingOneStoredValueStopAtTheReadBudget)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> write;
        std::function<void(const TDataBase&)> read;
    };
    // 2,000 pictures of 8 MB and 20,000 names of 60 KB, each stored once in
    // files of about 9 and 10 MB.
    const auto pictures = [](const std::string& path) {
        // Read in full, this would hand over about 16 GB. The budget for a file of 9 MB is 4 * 9 +
        // 64 = 100 MB.
        zktest::WriteSharedPicturesVolume(path, 2000, 8 * 1024 * 1024);
    };
    const auto names = [](const std::string& path) {
        // Here 20,000 names of 60 KB come to about 1.2 GB, against a budget of 4 * 10 + 64 = 104
        // MB for a file of 10 MB.
        zktest::WriteSharedNamesVolume(path, 20000, 60 * 1024);
    };
    // The same stored values are read by each route, because a limit on one query would not show
    // that the others have it: the picture table, the callback for single pictures, one level, the
    // whole tree, and the children of a list of parents.
    const Case cases[] = {
        {"pictures as a table", pictures, [](const TDataBase& db) { db.GetNodeImages(); }},
        {"pictures one by one", pictures,
         [](const TDataBase& db) { db.ForEachNodeImage([](const TBytes*) {}); }},
        {"top level", names, [](const TDataBase& db) { db.GetTreeNodes(1, 0); }},
        {"whole tree", names, [](const TDataBase& db) { TTreeNodeRows::Load(db, 1); }},
        {"children of named parents", names,
         [](const TDataBase& db) {
             TTreeNodeRows::LoadChildren(db, 1, {0, 1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        c.write(path);
        const auto before = zktest::ReadFile(path);
        // Taken after the file is written and read in, so that memory already used for that is
        // part of the starting peak.
        const std::int64_t peakBefore = PeakResidentBytes();
        const TDataBase db(path, nullptr);
        try {
            c.read(db);
            ADD_FAILURE() << "read";
        } catch (const EZKDBError& e) {
            EXPECT_STREQ(e.what(), "Error executing SQL");
            EXPECT_EQ(e.Code(), SQLITE_INTERRUPT);
            EXPECT_EQ(e.Kind(), TZKDBErrorKind::TooLong);
            EXPECT_EQ(e.Cause(), ZKDB_READS_MESSAGE);
        }
        // Four times the file and 64 MB, and the one value that went over.
        const auto budget = static_cast<std::int64_t>(4 * before.size() + 64 * 1024 * 1024);
        // For a file of 9 MB the bound is 100 + 64 = 164 MB of growth, far below the 16 GB that a
        // full read of the pictures would need.
        EXPECT_LT(PeakResidentBytes() - peakBefore, budget + 64 * 1024 * 1024);
        EXPECT_EQ(zktest::ReadFile(path), before);
    }

    // Rows that stay within the budget still read whole.
    const std::string path = dir.File("few.zkv4");
    // Sharing alone is no reason to refuse: 30 names of 61,440 bytes add up to 1,843,200 bytes,
    // well under the 64 MB that the budget grants whatever the file's size.
    zktest::WriteSharedNamesVolume(path, 30, 60 * 1024);
    const TDataBase db(path, nullptr);
    const auto top = db.GetTreeNodes(1, 0);
    ASSERT_EQ(top->RowCount(), 30);
    EXPECT_EQ(top->GetText(top->ColumnIndex("NodeName")), std::string(60 * 1024, 'n'));
    EXPECT_EQ(TTreeNodeRows::Load(db, 1).Size(), 30u);
}

// An overflow chain that points past the largest page a file may have once
// read as "database or disk is full", on a run that writes nothing.
TEST_F(HostileVolumeTest, AChainPointingPastTheLastPossiblePageReadsAsDamaged)
{
    const std::string path = dir.File("chain.zkv4");
    zktest::VolumeSpec spec;
    // The document is too long to stay in its row, so the rest goes to an overflow chain. One
    // repeated byte makes its start easy to find in the file.
    spec.objects = {{1, QByteArray(3000, char(0xab))}};
    zktest::WriteVolume(path, spec, nullptr);
    auto bytes = zktest::ReadFile(path);
    // The document's local bytes come first in the file; the chain's first
    // page number follows them.
    const std::vector<std::uint8_t> run(100, 0xab);
    auto at = std::search(bytes.begin(), bytes.end(), run.begin(), run.end());
    ASSERT_NE(at, bytes.end());
    // Skips the rest of the local bytes. The first byte that differs begins the four-byte page
    // number, whose high byte is not 0xab in a file this small.
    at = std::find_if(at, bytes.end(), [](std::uint8_t b) { return b != 0xab; });
    ASSERT_LT(at + 4, bytes.end());
    // The page number becomes 0x7f7f7f7f, that is 2,139,062,143, while the file has only a few
    // pages.
    std::fill_n(at, 4, 0x7f);
    zktest::WriteFile(path, bytes);

    const TDataBase db(path, nullptr);
    try {
        TDocumentReads(db).Read(1);
        ADD_FAILURE() << "read";
    } catch (const EZKDBError& e) {
        EXPECT_STREQ(e.what(), "Error executing SQL");
        EXPECT_EQ(e.Kind(), TZKDBErrorKind::Damaged);
        EXPECT_NE(e.Cause().find("the volume is damaged"), std::string::npos) << e.Cause();
    }
    // Compared with the altered bytes, not with the volume as first written: reading must not
    // repair the chain either.
    EXPECT_EQ(zktest::ReadFile(path), bytes);
}

// A FIFO, a folder or a link where the engine looks for the volume's journal
// is refused at once, never waited on, and named.
TEST_F(HostileVolumeTest, SomethingThatIsNotAJournalBesideTheVolumeIsNamed)
{
    struct Case
    {
        const char* name;
        // Gets the journal's path and puts something else there. It returns void because ASSERT_EQ
        // can only be used in a function without a result.
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"link to a fifo",
         [this](const std::string& p) {
             const std::string fifo = dir.File("elsewhere.fifo");
             ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             // The link itself lies at the journal's path and the FIFO under another name, so the
             // check has to look at what the link leads to.
             std::filesystem::create_symlink(fifo, p);
         }},
        {"link to a device",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        zktest::VolumeSpec spec;
        spec.nodes.push_back({1, 0, 1, 1, "a", 0, 1});
        zktest::WriteVolume(path, spec);
        const std::string journal = path + "-journal";
        c.make(journal);
        // Reads the volume alone; opening the FIFO beside it here would block the test.
        const auto before = zktest::ReadFile(path);
        try {
            // Only EForeignFileBeside is caught below, so any other exception leaves the test and
            // fails it.
            const TDataBase db(path, &key);
            db.GetTreeNodes(1, 0);
            ADD_FAILURE() << "read";
        } catch (const EForeignFileBeside& e) {
            EXPECT_STREQ(e.what(), "Error executing SQL");
            EXPECT_EQ(e.Cause(), "a file that is not a journal lies beside the volume: " + journal);
        }
        EXPECT_EQ(zktest::ReadFile(path), before);
        // Removes the link, not its target, so the device and the other FIFO stay. This must come
        // before the volume is opened again, or the second read would be refused like the first.
        std::filesystem::remove(journal);
        // Once it is gone the volume reads.
        const TDataBase db(path, &key);
        EXPECT_EQ(db.GetTreeNodes(1, 0)->RowCount(), 1);
    }
}

} // namespace
