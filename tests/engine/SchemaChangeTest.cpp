// Schema changes on a writable copy of a volume: ALTER TABLE and ANALYZE go
// through names the engine makes from its own prefix.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

// A volume with the viewer's tables, plus tables whose names are what the
// copy's name looks like when a wrong count of prefix characters is skipped.
void makeSchemaVolume(const std::string& path)
{
    Db d(path);
    ASSERT_EQ(d.exec("CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, NodeName "
                     "TEXT, UNIQUE(ParentID, NodeName));"
                     "CREATE TABLE Object(ID INTEGER PRIMARY KEY, Data BLOB);"
                     "CREATE TABLE eenode(ID INTEGER PRIMARY KEY);"
                     "CREATE TABLE ject(ID INTEGER PRIMARY KEY);"
                     "CREATE TABLE 树节点(a UNIQUE, b UNIQUE);"
                     "CREATE TABLE seq(a INTEGER PRIMARY KEY AUTOINCREMENT, b);"
                     "INSERT INTO treenode VALUES(1, 0, 'root'), (2, 1, 'child');"
                     "INSERT INTO Object VALUES(1, x'0102');"
                     "INSERT INTO 树节点 VALUES(1, 2), (3, 4);"
                     "INSERT INTO seq(b) VALUES('x');"),
              SQLITE_OK)
        << d.message;
}

std::string sqlOf(Db& d, const std::string& name)
{
    return d.one("SELECT sql FROM zkdb_master WHERE name = '" + name + "'");
}

} // namespace

TEST(SchemaChange, AlterTableOnAWritableCopy)
{
    struct Case
    {
        const char* statement;
        const char* check;    // a query on the changed schema
        const char* expected; // its first value, also after a reopen
    } cases[] = {
        {"ALTER TABLE treenode ADD COLUMN x", "SELECT sql FROM zkdb_master WHERE name='treenode'",
         "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, NodeName TEXT, x, "
         "UNIQUE(ParentID, NodeName))"},
        {"ALTER TABLE Object ADD COLUMN Kind INTEGER DEFAULT 7",
         "SELECT group_concat(ID || ':' || Kind) FROM Object", "1:7"},
        {"ALTER TABLE 树节点 ADD COLUMN c TEXT", "SELECT count(c) FROM 树节点", "0"},
        {"ALTER TABLE treenode RENAME TO nodes",
         "SELECT group_concat(name, ' ') FROM zkdb_master WHERE tbl_name='nodes'",
         "nodes zkdb_autoindex_nodes_1"},
        {"ALTER TABLE 树节点 RENAME TO 节点表",
         "SELECT group_concat(name, ' ') FROM zkdb_master WHERE tbl_name='节点表'",
         "节点表 zkdb_autoindex_节点表_1 zkdb_autoindex_节点表_2"},
        {"ALTER TABLE seq RENAME TO seq2", "SELECT name || ':' || seq FROM zkdb_sequence",
         "seq2:1"},
        {"ALTER TABLE treenode RENAME COLUMN NodeName TO Name",
         "SELECT Name FROM treenode WHERE ID=2", "child"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        TempFolder dir;
        const std::string vol = dir.File("copy.zkv4");
        makeSchemaVolume(vol);
        {
            Db d(vol);
            const std::string eenode = sqlOf(d, "eenode");
            const std::string ject = sqlOf(d, "ject");
            ASSERT_EQ(d.exec(c.statement), SQLITE_OK) << d.message;
            EXPECT_EQ(d.one(c.check), c.expected);
            EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
            // Tables that only share the end of the altered table's name are left alone.
            EXPECT_EQ(sqlOf(d, "eenode"), eenode);
            EXPECT_EQ(sqlOf(d, "ject"), ject);
        }
        Db d(vol);
        EXPECT_EQ(d.one(c.check), c.expected);
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(d.one("SELECT count(*) FROM zkdb_master WHERE name LIKE 'zkdb_altertab%'"), "0");
    }
}

TEST(SchemaChange, AnalyzeLeavesTheEnginesOwnTablesOut)
{
    TempFolder dir;
    const std::string vol = dir.File("copy.zkv4");
    makeSchemaVolume(vol);
    {
        Db d(vol);
        for (const char* statement : {"ANALYZE", "ANALYZE zkdb_sequence", "ANALYZE zkdb_master",
                                      "ANALYZE zkdb_stat1", "ANALYZE main"}) {
            ASSERT_EQ(d.exec(statement), SQLITE_OK) << statement << ": " << d.message;
        }
        // Empty tables without an index get no row; zkdb_sequence has one row.
        EXPECT_EQ(d.column("SELECT DISTINCT tbl FROM zkdb_stat1 ORDER BY tbl"),
                  (std::vector<std::string>{"Object", "seq", "treenode", "树节点"}));
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    }
    Db d(vol);
    EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(d.one("SELECT count(*) FROM zkdb_stat1 WHERE tbl LIKE 'zkdb%'"), "0");
    EXPECT_EQ(d.one("SELECT NodeName FROM treenode WHERE ParentID=1"), "child");
}
