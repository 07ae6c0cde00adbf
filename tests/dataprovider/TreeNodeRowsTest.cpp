#include "TreeNodeRows.h"
#include "TempFolder.h"
#include "Unit_DataBase.h"
#include "VolumeFixture.h"
#include "VolumeKey.h"

#include <gtest/gtest.h>

#include <algorithm>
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
