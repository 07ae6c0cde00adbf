#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeKey.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Every field of each row, the name included.
std::vector<std::string> Texts(const std::vector<TTreeNodeRow>& rows)
{
    std::vector<std::string> texts;
    for (const TTreeNodeRow& r : rows)
        texts.push_back(std::to_string(r.ID) + "/" + std::to_string(r.ParentID) + "/" +
                        std::to_string(r.TreeNodeTypeID) + "/" + std::to_string(r.ImageID) + "/" +
                        r.NodeName + "/" + std::to_string(r.ObjectID));
    return texts;
}

// Rows inserted in shuffled order, so that rowid order differs from id and
// parent order; a few rows belong to another tree or have no usable parent.
std::string ShuffledTree()
{
    struct Row
    {
        int id;
        int parent;
    };
    std::vector<Row> rows;
    for (int id = 1; id <= 300; ++id)
        rows.push_back(Row{id, id <= 10 ? 0 : (id * 7919) % (id - 1) + 1});
    std::mt19937 random(12345);
    std::shuffle(rows.begin(), rows.end(), random);

    std::string sql = "INSERT INTO treenode VALUES";
    int rowid = 1000;
    for (const Row& r : rows) {
        // The rowid is not the node id here: the table has no id key.
        sql += "(" + std::to_string(r.id) + "," + std::to_string(r.parent) + ",1,1,'n" +
               std::to_string(r.id) + "',0,1," + std::to_string(rowid--) + "),";
    }
    sql += "(5000, 3, 1, 1, 'other tree', 0, 2, 1),"
           "(5001, NULL, 1, 1, 'no parent', 0, 1, 2),"
           "(5002, 'x', 1, 1, 'text parent', 0, 1, 3),"
           "(5003, 4.5, 1, 1, 'fractional parent', 0, 1, 4),"
           "(5004, 2, 1, 1, 'same parent twice', 0, 1, 5),"
           "(2, 0, 1, 1, 'repeated id', 0, 1, 6);";
    return sql;
}

const char* const LooseSchema =
    "CREATE TABLE treenode(ID INTEGER, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER, rid INTEGER PRIMARY "
    "KEY);";

// The grouped whole-tree query must give, for every parent, exactly the rows
// and order of the per-parent query, with and without the index.
TEST(TreeNodeRowsTest, GroupedTreeEqualsPerParentQueries)
{
    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
    const std::string indexes[] = {
        "",
        "CREATE INDEX ix ON treenode(treeid, ParentID);",
        "CREATE INDEX ix ON treenode(ParentID);",
    };
    for (std::size_t v = 0; v < std::size(indexes); ++v) {
        SCOPED_TRACE(indexes[v]);
        const std::string path = dir.File("v" + std::to_string(v) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey,
                           std::string(LooseSchema) + indexes[v] + ShuffledTree());
        TDataBase db(path, &key);
        const TTreeNodeRows tree = TTreeNodeRows::Load(db, 1);

        std::set<std::int32_t> parents{0};
        for (int id = 1; id <= 300; ++id)
            parents.insert(id);
        std::size_t reached = 0;
        for (const std::int32_t parent : parents) {
            const auto table = db.GetTreeNodes(1, parent);
            const auto expected = ReadTreeNodeRows(*table);
            const auto children = tree.Children(parent);
            ASSERT_EQ(Texts(RowsOf(children)), Texts(expected)) << "parent " << parent;
            reached += children.size();
            // A row's own children, asked of the row: the same rows, whether
            // the row is the tree's own or a copy.
            for (const TTreeNodeEntry& row : children) {
                const TTreeNodeEntry copy = row;
                for (const auto own : {tree.ChildrenOf(row), tree.ChildrenOf(copy)}) {
                    EXPECT_EQ(own.data(), tree.Children(row.ID).data()) << "row " << row.ID;
                    EXPECT_EQ(own.size(), tree.Children(row.ID).size()) << "row " << row.ID;
                }
            }
        }
        // Rows of tree 1 with an integer parent: 300 + two extra.
        EXPECT_EQ(tree.Size(), 302u);
        EXPECT_EQ(reached, tree.Size());
    }
}

TEST(TreeNodeRowsTest, EmptyTreeHasNoChildren)
{
    const TTreeNodeRows tree(std::vector<TTreeNodeRow>{});
    EXPECT_EQ(tree.Size(), 0u);
    EXPECT_TRUE(tree.Children(0).empty());
}

// A tree of rows enough to grow the reader's array several times, each
// parent's children spread all over it: every parent still gets the rows and
// order of its per-parent query, also where a partial index names a parent
// and its children are read again and put back apart from the others.
TEST(TreeNodeRowsTest, LargeTreesKeepThePerParentOrder)
{
    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
    constexpr int Rows = 132'071;
    constexpr int Parents = 40;
    const std::string rows =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(Rows) + ") INSERT INTO treenode SELECT i, (i * 7919) % " +
        std::to_string(Parents) + ", 1, 1, 'n' || i, 0, 1, 1000000 - i FROM n;";
    const std::string indexes[] = {
        "",
        "CREATE INDEX ix ON treenode(ParentID, NodeName) WHERE ParentID = 7;",
    };
    for (std::size_t v = 0; v < std::size(indexes); ++v) {
        SCOPED_TRACE(indexes[v]);
        const std::string path = dir.File("large" + std::to_string(v) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, std::string(LooseSchema) + rows + indexes[v]);
        TDataBase db(path, &key);
        const TTreeNodeRows tree = TTreeNodeRows::Load(db, 1);
        ASSERT_EQ(tree.Size(), static_cast<std::size_t>(Rows));
        for (std::int32_t parent = 0; parent < Parents; ++parent) {
            const auto table = db.GetTreeNodes(1, parent);
            const auto expected = ReadTreeNodeRows(*table);
            // Names fill several of the tree's chunks of names: each still reads whole.
            ASSERT_EQ(Texts(RowsOf(tree.Children(parent))), Texts(expected)) << "parent " << parent;
        }
        EXPECT_TRUE(tree.Children(Parents).empty());
    }
}

} // namespace

namespace {

constexpr int SpreadParents = 40;

// A tree of the given rows, each parent's children spread all over the table,
// with the given rowid (an expression in the row number i).
std::string SpreadTree(int rows, const std::string& rowid)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO treenode(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, ObjectID, "
           "treeid, rid) SELECT i, (i * 7919) % " +
           std::to_string(SpreadParents) + ", 1, 1, 'node ' || i, 0, 1, " + rowid + " FROM n;";
}

// Whether each parent's children in tree are the rows and order of its own query.
void ExpectPerParentRows(const TDataBase& db, const TTreeNodeRows& tree, std::size_t rows)
{
    std::size_t reached = 0;
    for (std::int32_t parent = 0; parent < SpreadParents; ++parent) {
        const auto table = db.GetTreeNodes(1, parent);
        const auto expected = ReadTreeNodeRows(*table);
        ASSERT_EQ(Texts(RowsOf(tree.Children(parent))), Texts(expected)) << "parent " << parent;
        reached += expected.size();
    }
    EXPECT_EQ(tree.Size(), rows);
    EXPECT_EQ(reached, rows);
}

} // namespace

// Rowids in any order and at both ends of their range, a column that takes a
// rowid's name, no rowid, an index: the whole tree is what the per-parent
// queries give in every case.
TEST(TreeNodeRowsTest, WholeTreeOfAnyRowidLayoutEqualsThePerParentReads)
{
    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
    const std::string columns = "ID INTEGER, ParentID INTEGER, TreeNodeTypeID INTEGER, "
                                "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER";
    const std::string table = "CREATE TABLE treenode(" + columns + ", rid INTEGER PRIMARY KEY)";
    struct Case
    {
        const char* name;
        std::string sql;
        int rows;
    };
    const Case cases[] = {
        {"rowids falling", table + ";" + SpreadTree(20'000, "100000 - i"), 20'000},
        {"rowids at both ends of their range",
         table + ";" +
             SpreadTree(20'000, "CASE i % 3 WHEN 0 THEN -9223372036854775807 - 1 + i "
                                "WHEN 1 THEN 9223372036854775807 - i ELSE i END"),
         20'000},
        {"a column named oid",
         "CREATE TABLE treenode(" + columns + ", rid INTEGER PRIMARY KEY, oid INTEGER);" +
             SpreadTree(20'000, "i"),
         20'000},
        {"no rowid", table + " WITHOUT ROWID;" + SpreadTree(20'000, "i"), 20'000},
        {"an index on the parent",
         table + ";CREATE INDEX ix ON treenode(treeid, ParentID);" + SpreadTree(20'000, "i"),
         20'000},
        {"small", table + ";" + SpreadTree(300, "i"), 300},
    };
    for (std::size_t v = 0; v < std::size(cases); ++v) {
        const Case& c = cases[v];
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("parts" + std::to_string(v) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey, c.sql);
        TDataBase db(path, &key);
        ExpectPerParentRows(db, TTreeNodeRows::Load(db, 1), static_cast<std::size_t>(c.rows));
    }
}

// A second reader is had only for the file the first one reads.
TEST(TreeNodeRowsTest, SecondReaderOnlyOfTheSameFile)
{
    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
    const std::string path = dir.File("first.zkv4");
    const std::string other = dir.File("other.zkv4");
    zktest::MakeVolume(path, zktest::TestKey, std::string(LooseSchema) + SpreadTree(2'000, "i"));
    zktest::MakeVolume(other, zktest::TestKey, std::string(LooseSchema) + SpreadTree(3'000, "i"));
    TDataBase db(path, &key);
    const std::unique_ptr<TDataBase> second = db.OpenAnother();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RowsOf(TTreeNodeRows::Load(*second, 1).Children(7)).size(),
              RowsOf(TTreeNodeRows::Load(db, 1).Children(7)).size());
    // The file put in its place since is another volume.
    std::filesystem::rename(other, path);
    EXPECT_EQ(db.OpenAnother(), nullptr);
}

// Damage anywhere in the table fails the whole-tree read with the error the
// one scan gives.
TEST(TreeNodeRowsTest, DamageFailsTheReadAsTheOneScanFails)
{
    zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
    for (const double at : {0.3, 0.8}) {
        SCOPED_TRACE(at);
        const std::string path = dir.File("damaged" + std::to_string(at) + ".zkv4");
        zktest::MakeVolume(path, zktest::TestKey,
                           std::string(LooseSchema) + SpreadTree(20'000, "i"));
        {
            // One page of the table overwritten, well away from either end.
            const auto size = std::filesystem::file_size(path);
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(static_cast<double>(size) * at) / 1024 * 1024);
            const std::string noise(1024, '\x5a');
            file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
        }
        TDataBase db(path, &key);
        std::string oneScan;
        try {
            db.ForEachTreeNode(1, std::nullopt, [](const TZKDBRow&) {});
        } catch (const EZKDBError& e) {
            oneScan = e.Describe();
        }
        ASSERT_FALSE(oneScan.empty());
        try {
            (void)TTreeNodeRows::Load(db, 1);
            ADD_FAILURE() << "the damaged tree was read";
        } catch (const EZKDBError& e) {
            EXPECT_EQ(e.Describe(), oneScan);
        }
    }
}
