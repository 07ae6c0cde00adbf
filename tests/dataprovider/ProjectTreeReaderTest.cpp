// The project tree's reader: how each kind of volume is read, the whole tree
// read on the reader's own thread, stopped, and read from a file replaced
// meanwhile.
#include "DataProvider/tree/ProjectTreeReader.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeKey.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const Schema =
    "CREATE TABLE treenode(ID INTEGER, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER, SortNo INTEGER);"
    "CREATE TABLE treenodeimagedict(ID INTEGER, Image BLOB);"
    "CREATE TABLE object(ID INTEGER, Data BLOB);";

// A tree of rows nodes, ten at the top, each other node under one added
// before it, a parent's children spread over the table, their sort numbers
// against the order they were added in.
std::string Nodes(int rows)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO treenode SELECT i, CASE WHEN i <= 10 THEN 0 ELSE (i * 7919) % (i - 1) "
           "+ 1 END, 1, 1, 'node ' || (i % 97), 0, 1, -i FROM n;";
}

// "id/parent/name" of each row.
std::string Text(std::span<const TTreeNodeEntry> rows)
{
    std::string out;
    for (const TTreeNodeEntry& row : rows)
        out += std::to_string(row.ID) + "/" + std::to_string(row.ParentID) + "/" +
               std::string(row.NodeName()) + " ";
    return out;
}

std::string Text(const std::vector<TTreeNodeRow>& rows)
{
    std::string out;
    for (const TTreeNodeRow& row : rows)
        out +=
            std::to_string(row.ID) + "/" + std::to_string(row.ParentID) + "/" + row.NodeName + " ";
    return out;
}

// Every parent's children in tree are those of its own query, in its order.
void ExpectPerParent(const TDataBase& db, const TTreeNodeRows& tree, std::size_t rows)
{
    std::size_t reached = 0;
    for (std::int32_t parent = 0; parent <= static_cast<std::int32_t>(rows); ++parent) {
        const auto table = db.GetTreeNodes(1, parent);
        const std::vector<TTreeNodeRow> expected = ReadTreeNodeRows(*table);
        EXPECT_EQ(Text(tree.Children(parent)), Text(expected)) << "parent " << parent;
        reached += expected.size();
    }
    EXPECT_EQ(tree.Size(), rows);
    EXPECT_EQ(reached, rows);
}

// The read on the reader's thread, waited for.
TProjectTreeReader::TOutcome ReadInBackground(TProjectTreeReader& reader)
{
    reader.StartRead(nullptr);
    for (;;) {
        const TProjectTreeReader::TOutcome outcome = reader.FinishRead();
        if (outcome != TProjectTreeReader::TOutcome::Running)
            return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class ProjectTreeReaderTest : public ::testing::Test
{
protected:
    std::string Volume(const std::string& name, const std::string& sql)
    {
        const std::string path = dir.File(name + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, sql);
        return path;
    }

    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
};

} // namespace

// Each kind of volume the reader tells apart: whether opening reads the whole
// tree, how the whole tree is read, which parents a query of their own puts
// in order; and whichever way, the whole tree read here or on the reader's
// thread is what the per-parent queries give.
TEST_F(ProjectTreeReaderTest, ReadingChoicesByKindOfVolume)
{
    using Query = TDataBase::TWholeTreeQuery;
    struct Case
    {
        const char* name;
        const char* indexes;
        bool bWholeAtOpen;
        Query eWhole;
        std::vector<std::int32_t> ownOrder;
    };
    const Case cases[] = {
        {"no index", "", true, Query::Scan, {}},
        {"tree and parent",
         "CREATE INDEX i ON treenode(treeid, ParentID);",
         false,
         Query::OrderedIndex,
         {}},
        {"parent and sort number",
         "CREATE INDEX i ON treenode(ParentID, SortNo);",
         false,
         Query::OrderedIndex,
         {}},
        {"an expression",
         "CREATE INDEX i ON treenode(ParentID, -SortNo);",
         false,
         Query::ParentByParent,
         {}},
        {"partial on one parent",
         "CREATE INDEX i ON treenode(ParentID, SortNo) WHERE ParentID = 7;",
         true,
         Query::Scan,
         {7}},
    };
    constexpr int Rows = 2'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Volume(c.name, std::string(Schema) + c.indexes + Nodes(Rows));
        const TDataBase db(path, &key);
        TProjectTreeReader reader(db);
        const TProjectTreeReader::TPlan plan = reader.Plan();
        EXPECT_EQ(plan.bWholeAtOpen, c.bWholeAtOpen);
        EXPECT_EQ(plan.eWhole, c.eWhole);
        EXPECT_EQ(plan.ownOrderParents, c.ownOrder);

        // Before any whole read, and from the kept tree after it.
        EXPECT_EQ(Text(reader.Children(7)), Text(ReadTreeNodeRows(*db.GetTreeNodes(1, 7))));
        ASSERT_EQ(ReadInBackground(reader), TProjectTreeReader::TOutcome::Done);
        ASSERT_NE(reader.KeptTree(), nullptr);
        ExpectPerParent(db, *reader.KeptTree(), Rows);
        EXPECT_EQ(Text(reader.Children(7)), Text(ReadTreeNodeRows(*db.GetTreeNodes(1, 7))));
        reader.ForgetWholeTree();
        ExpectPerParent(db, reader.WholeTree(), Rows);
    }
}

// A read stopped on its way keeps nothing and leaves the reader able to read
// again; stopping a reader that reads nothing does nothing.
TEST_F(ProjectTreeReaderTest, StoppedReadKeepsNothing)
{
    constexpr int Rows = 200'000;
    const std::string path = Volume("large", std::string(Schema) + Nodes(Rows));
    const TDataBase db(path, &key);
    TProjectTreeReader reader(db);
    reader.StopRead();
    reader.StartRead(nullptr);
    EXPECT_TRUE(reader.Reading());
    reader.StopRead();
    EXPECT_FALSE(reader.Reading());
    EXPECT_EQ(reader.FinishRead(), TProjectTreeReader::TOutcome::Stopped);
    EXPECT_EQ(reader.KeptTree(), nullptr);
    ASSERT_EQ(ReadInBackground(reader), TProjectTreeReader::TOutcome::Done);
    EXPECT_EQ(reader.KeptTree()->Size(), static_cast<std::size_t>(Rows));
}

// A reader let go while it reads stops its thread.
TEST_F(ProjectTreeReaderTest, ReaderLetGoWhileReading)
{
    const std::string path = Volume("large", std::string(Schema) + Nodes(200'000));
    const TDataBase db(path, &key);
    auto reader = std::make_unique<TProjectTreeReader>(db);
    reader->StartRead(nullptr);
    reader.reset();
    SUCCEED();
}

// Another volume put in the file's place: before the read starts it is
// refused with an error; once the read has its connection, the read gives
// the tree of the file it started on, whole.
TEST_F(ProjectTreeReaderTest, VolumeReplacedWhileItsTreeIsRead)
{
    constexpr int Rows = 100'000;
    const std::string path = Volume("first", std::string(Schema) + Nodes(Rows));
    const std::string other = Volume("other", std::string(Schema) + Nodes(500));
    const std::string third = Volume("third", std::string(Schema) + Nodes(700));
    const TDataBase db(path, &key);
    const TTreeNodeRows before = TTreeNodeRows::Load(db, 1);
    {
        TProjectTreeReader reader(db);
        reader.StartRead(nullptr);
        std::filesystem::rename(other, path);
        ASSERT_EQ(ReadInBackground(reader), TProjectTreeReader::TOutcome::Done);
        const TTreeNodeRows& read = *reader.KeptTree();
        EXPECT_EQ(read.Size(), static_cast<std::size_t>(Rows));
        for (std::int32_t parent = 0; parent <= Rows; ++parent)
            ASSERT_EQ(Text(read.Children(parent)), Text(before.Children(parent)));
    }
    {
        std::filesystem::rename(third, path);
        TProjectTreeReader reader(db);
        EXPECT_THROW(reader.StartRead(nullptr), EZKDBError);
        EXPECT_FALSE(reader.Reading());
        EXPECT_EQ(reader.KeptTree(), nullptr);
    }
}
