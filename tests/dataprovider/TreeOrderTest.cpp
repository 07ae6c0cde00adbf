// The whole tree read at once must give each parent the children, and the
// order, that the per-parent query gives it, whatever indexes the volume has.
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/ProjectTreeReader.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const char* const OtherTables =
    "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
    "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);";

// Siblings whose ids, names, sort numbers and rows all order them differently.
const char* const Nodes =
    "INSERT INTO treenode(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, ObjectID, treeid, "
    "SortNo) VALUES"
    "(5, 0, 1, 1, 'b', 0, 1, 2), (2, 0, 1, 1, 'C', 0, 1, 3), (9, 0, 1, 1, 'a', 0, 1, 1),"
    "(4, 9, 2, 1, 'z', 0, 1, 2), (7, 9, 2, 1, 'Y', 0, 1, 1), (3, 9, 2, 1, 'x', 0, 1, 2),"
    "(8, 5, 2, 1, 'q', 0, 1, 9), (6, 5, 2, 1, 'P', 0, 1, 8), (1, 5, 2, 1, 'r', 0, 2, 7),"
    "(11, 2, 2, 1, 'm', 0, 1, NULL), (10, 2, 2, 1, 'n', 0, 1, 'text'),"
    "(12, 9, 2, 1, 'w', 0, 1, 0);";

std::string Table(const std::string& parentType, const std::string& more = "",
                  const std::string& options = "")
{
    return "CREATE TABLE treenode(ID INTEGER, ParentID " + parentType +
           ", TreeNodeTypeID INTEGER, ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, "
           "treeid INTEGER, SortNo" +
           more + ")" + options + ";";
}

std::vector<std::string> Names(std::span<const TTreeNodeRow> rows)
{
    std::vector<std::string> names;
    for (const TTreeNodeRow& row : rows)
        names.push_back(row.NodeName);
    return names;
}

std::vector<std::string> Names(std::span<const TTreeNodeEntry> entries)
{
    return Names(RowsOf(entries));
}

// The low byte of the schema format number in the file header.
constexpr std::size_t SchemaFormatByte = 47;

// Every parent a walk of per-parent queries asks for, and the others given,
// with what each gets.
void ExpectSameAsPerParent(const TDataBase& db, const TTreeNodeRows& tree,
                           std::vector<std::int32_t> others = {})
{
    std::vector<std::int32_t> pending = std::move(others);
    pending.push_back(0);
    std::set<std::int32_t> asked(pending.begin(), pending.end());
    std::size_t found = 0;
    while (!pending.empty()) {
        const std::int32_t parent = pending.back();
        pending.pop_back();
        const auto table = db.GetTreeNodes(1, parent);
        const std::vector<TTreeNodeRow> expected = ReadTreeNodeRows(*table);
        EXPECT_EQ(Names(tree.Children(parent)), Names(expected)) << "parent " << parent;
        found += expected.size();
        for (const TTreeNodeRow& row : expected)
            if (asked.insert(row.ID).second)
                pending.push_back(row.ID);
    }
    EXPECT_EQ(tree.Size(), found);
}

// The children of a few named parents, as their per-parent queries give them.
void ExpectNamedParentsAsPerParent(const TDataBase& db, const std::vector<std::int32_t>& parents)
{
    const TTreeNodeRows some = TTreeNodeRows::LoadChildren(db, 1, parents);
    std::size_t found = 0;
    for (const std::int32_t parent : parents) {
        const auto table = db.GetTreeNodes(1, parent);
        const std::vector<TTreeNodeRow> expected = ReadTreeNodeRows(*table);
        EXPECT_EQ(Names(some.Children(parent)), Names(expected)) << "parent " << parent;
        found += expected.size();
    }
    EXPECT_EQ(some.Size(), found);
}

TEST(TreeOrderTest, WholeTreeKeepsThePerParentOrderUnderAnyIndex)
{
    struct Case
    {
        const char* name;
        std::string schema;
        std::vector<std::string> underNine; // the children of node 9, per-parent order
        bool bOneQuery = true;              // or parent by parent, where no query gives that order
    };
    const std::string plain = Table("INTEGER");
    const std::vector<std::string> byRow{"z", "Y", "x", "w"};
    const std::vector<std::string> bySortNo{"w", "Y", "z", "x"};
    const Case cases[] = {
        {"no index", plain, byRow},
        {"tree and parent", plain + "CREATE INDEX i ON treenode(treeid, ParentID);", byRow},
        {"parent and sort number", plain + "CREATE INDEX i ON treenode(ParentID, SortNo);",
         bySortNo},
        {"sort number descending",
         plain + "CREATE INDEX i ON treenode(ParentID, SortNo DESC);",
         {"z", "x", "Y", "w"}},
        {"tree and sort number", plain + "CREATE INDEX i ON treenode(treeid, SortNo);", bySortNo},
        {"names without case",
         plain + "CREATE INDEX i ON treenode(ParentID, NodeName COLLATE NOCASE);",
         {"w", "x", "Y", "z"}},
        {"unique constraint",
         Table("INTEGER", ", UNIQUE(ParentID, NodeName)"),
         {"Y", "w", "x", "z"}},
        {"expression",
         plain + "CREATE INDEX i ON treenode(ParentID, -SortNo);",
         {"z", "x", "Y", "w"},
         false},
        {"partial", plain + "CREATE INDEX i ON treenode(ParentID, SortNo) WHERE treeid = 1;",
         bySortNo, false},
        {"partial on one parent",
         plain + "CREATE INDEX i ON treenode(ParentID, SortNo) WHERE ParentID = 9;", bySortNo,
         false},
        {"partial on either of two parents",
         plain + "CREATE INDEX i ON treenode(ParentID, SortNo) WHERE ParentID = 5 OR ParentID = 9;",
         bySortNo, false},
        // The engine matches the parent as written, so node 9 is not named.
        {"partial on a parent spelled otherwise",
         plain + "CREATE INDEX i ON treenode(ParentID, SortNo) WHERE ParentID = -(-9);", byRow,
         false},
        {"partial on a parent that is not there",
         plain + "CREATE INDEX i ON treenode(ParentID, NodeName) WHERE ParentID IN (9.5, 4);",
         byRow, false},
        {"partial on the tree and one parent",
         plain + "CREATE INDEX i ON treenode(ParentID, SortNo) WHERE treeid = 1;"
                 "CREATE INDEX j ON treenode(ParentID, NodeName) WHERE ParentID = 2;",
         bySortNo, false},
        {"analysed",
         plain + "CREATE INDEX i ON treenode(ParentID, SortNo DESC);"
                 "CREATE INDEX j ON treenode(treeid, NodeName);",
         {}},
        {"without rowid",
         Table("INTEGER", ", PRIMARY KEY(ParentID, NodeName, ID)", " WITHOUT ROWID"),
         {"Y", "w", "x", "z"}},
        {"rowid names taken",
         Table("INTEGER", ", rowid, oid, _rowid_") +
             "CREATE INDEX i ON treenode(ParentID, SortNo);",
         bySortNo, false},
    };
    zktest::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        std::string sql = c.schema + OtherTables + Nodes;
        if (std::string(c.name) == "analysed")
            sql += "ANALYZE;";
        if (std::string(c.name) == "sort number descending") {
            // Only the newer schema format keeps an index descending.
            zktest::MakeVolume(path, nullptr, "CREATE TABLE unused(x);");
            auto bytes = zktest::ReadFile(path);
            bytes.at(SchemaFormatByte) = 4;
            zktest::WriteFile(path, bytes);
        }
        zktest::MakeVolume(path, nullptr, sql);
        const TDataBase db(path, nullptr);
        const TProjectTreeReader::TPlan plan = TProjectTreeReader(db).Plan();
        EXPECT_EQ(plan.eWhole != TDataBase::TWholeTreeQuery::ParentByParent &&
                      plan.ownOrderParents.empty(),
                  c.bOneQuery);
        const TTreeNodeRows tree = TTreeNodeRows::Load(db, 1);
        EXPECT_EQ(tree.Size(), 11u);
        if (!c.underNine.empty()) {
            EXPECT_EQ(Names(tree.Children(9)), c.underNine);
        }
        ExpectSameAsPerParent(db, tree);
        ExpectNamedParentsAsPerParent(db, {9, 2, 5});
    }
}

// A parent id is found by the per-parent query as the engine compares it with
// a 32-bit number: by the column's affinity and collation, never by its low bits.
TEST(TreeOrderTest, ParentIdsAreMatchedAsThePerParentQueryMatchesThem)
{
    struct Case
    {
        const char* name;
        std::string schema;
        const char* parents; // node 20 and up, each under the parent given
        std::vector<std::string> underNine;
    };
    const Case cases[] = {
        {"untyped",
         Table(""),
         "9.0), (21, 4294967305), (22, '9'), (23, 9.5), (24, x'09'",
         {"z", "Y", "x", "w", "20"}},
        {"integer",
         Table("INTEGER"),
         "9.0), (21, 4294967305), (22, '9'), (23, ' 9'), (24, 9",
         {"z", "Y", "x", "w", "20", "22", "23", "24"}},
        {"text",
         Table("TEXT"),
         "'9'), (21, '09'), (22, '9 '), (23, 9.0), (24, 9",
         {"z", "Y", "x", "w", "20", "24"}},
        {"text ignoring trailing blanks",
         Table("TEXT COLLATE RTRIM"),
         "'9 '), (21, '09'), (22, '9  '), (23, 4294967305), (24, '-0'",
         {"z", "Y", "x", "w", "20", "22"}},
        {"beyond 32 bits",
         Table("INTEGER"),
         "-2147483648), (21, 2147483648), (22, -4294967287), (23, 9), (24, 2147483647",
         {"z", "Y", "x", "w", "23"}},
    };
    zktest::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        zktest::MakeVolume(path, nullptr,
                           c.schema + OtherTables + Nodes +
                               "INSERT INTO treenode(ID, ParentID) VALUES(20, " +
                               std::string(c.parents) + ");" +
                               "UPDATE treenode SET NodeName = ID, treeid = 1 WHERE ID >= 20;");
        const TDataBase db(path, nullptr);
        const TTreeNodeRows tree = TTreeNodeRows::Load(db, 1);
        EXPECT_EQ(Names(tree.Children(9)), c.underNine);
        ExpectSameAsPerParent(db, tree, {-2147483647 - 1, 2147483647});
        ExpectNamedParentsAsPerParent(db, {9, 0, -2147483647 - 1});
    }
}

// Wide trees whose per-parent queries a partial or an expression index
// serves: read in one query, or parent by parent with one statement, each
// parent as its own query gives it.
TEST(TreeOrderTest, LargeTreesUnderAnyIndexReadAsThePerParentQueriesGiveThem)
{
    struct Case
    {
        const char* name;
        const char* index;
    };
    const Case cases[] = {
        // No per-parent query can use it: one scan of the table.
        {"partial index on names", "CREATE INDEX named ON treenode(NodeName) WHERE NodeName > '';"},
        // Every per-parent query uses it.
        {"partial index on the tree",
         "CREATE INDEX byParent ON treenode(treeid, ParentID, SortNo) WHERE treeid = 1;"},
        // An order that no query of ours can spell: one lookup per parent.
        {"expression index", "CREATE INDEX byParent ON treenode(ParentID, -SortNo);"},
    };
    zktest::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".zkv4");
        zktest::MakeVolume(path, nullptr,
                           Table("INTEGER") + OtherTables + c.index +
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 20000) INSERT INTO treenode(ID, ParentID, NodeName, "
                               "treeid, SortNo) SELECT i, i / 100, 'n' || i, 1, (i * 7919) % 101 "
                               "FROM n;");
        const TDataBase db(path, nullptr);
        const TTreeNodeRows tree = TTreeNodeRows::Load(db, 1);
        EXPECT_EQ(tree.Size(), 20000u);
        for (const std::int32_t parent : {0, 1, 57, 199}) {
            const auto table = db.GetTreeNodes(1, parent);
            EXPECT_EQ(Names(tree.Children(parent)), Names(ReadTreeNodeRows(*table)))
                << "parent " << parent;
        }
        ExpectNamedParentsAsPerParent(db, {0, 1, 57, 199, 20001});
    }
}

} // namespace
