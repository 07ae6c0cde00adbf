// The reserved prefix in names the engine makes and tests.
#include "EngineFixture.h"

using namespace enginetest;

// Runs the cases in order on one connection, so an object made by a succeeding case stays for the
// later ones. The closing query then shows that the refused statements left nothing behind.
TEST(SchemaNames, ReservedNamesAreRefused)
{
    TempFolder dir;
    Db d(dir.File("v.zkv4"));
    // AUTOINCREMENT brings zkdb_sequence into being and ANALYZE brings zkdb_stat1, the two engine
    // tables that the later cases try to drop, alter, index or put a trigger on.
    ASSERT_EQ(d.exec("CREATE TABLE t(a INTEGER PRIMARY KEY AUTOINCREMENT, b); ANALYZE"), SQLITE_OK);
    struct Case
    {
        const char* sql;
        const char* message; // null: succeeds
    } cases[] = {
        {"CREATE TABLE zkdb_x(a)", "object name reserved for internal use: zkdb_x"},
        {"CREATE TABLE ZKDB_Y(a)", "object name reserved for internal use: ZKDB_Y"},
        {"CREATE VIEW zkdb_v AS SELECT 1", "object name reserved for internal use: zkdb_v"},
        {"CREATE INDEX zkdb_i ON t(b)", "object name reserved for internal use: zkdb_i"},
        {"CREATE TRIGGER zkdb_tr AFTER INSERT ON t BEGIN SELECT 1; END",
         "object name reserved for internal use: zkdb_tr"},
        {"ALTER TABLE t RENAME TO zkdb_t", "object name reserved for internal use: zkdb_t"},
        {"CREATE TABLE zkdbx(a)", nullptr},
        {"CREATE TABLE sqlite_x(a)", nullptr},
        {"DROP TABLE zkdb_stat1", "table zkdb_stat1 may not be dropped"},
        {"DROP TABLE zkdb_sequence", "table zkdb_sequence may not be dropped"},
        {"ALTER TABLE zkdb_stat1 RENAME TO s", "table zkdb_stat1 may not be altered"},
        {"CREATE INDEX i1 ON zkdb_stat1(tbl)", "table zkdb_stat1 may not be indexed"},
        {"CREATE TRIGGER tr AFTER INSERT ON zkdb_sequence BEGIN SELECT 1; END",
         "cannot create trigger on system table"},
    };
    for (const auto& c : cases) {
        int rc = d.exec(c.sql);
        if (c.message) {
            EXPECT_EQ(rc, SQLITE_ERROR) << c.sql;
            EXPECT_EQ(d.message, c.message) << c.sql;
        } else {
            EXPECT_EQ(rc, SQLITE_OK) << c.sql << ": " << d.message;
        }
    }
    // LIKE ignores ASCII case and the schema table lists views, indexes and triggers too, so
    // ZKDB_Y or zkdb_i would show up here had it been created. The name zkdbx is allowed since it
    // lacks the underscore, and sorts last because '_' comes before 'x'.
    auto names = d.column("SELECT name FROM zkdb_master WHERE name LIKE 'zkdb%' ORDER BY name");
    EXPECT_EQ(names, (std::vector<std::string>{"zkdb_sequence", "zkdb_stat1", "zkdbx"}));
}

// The number at the end of an automatic index name follows the order of the constraints: a UNIQUE
// gets 1, UNIQUE(b, c) gets 2. A rename must replace the table's part of the name and keep that
// number.
TEST(SchemaNames, AutomaticIndexesKeepTheirNumbersThroughRename)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    {
        Db d(vol);
        ASSERT_EQ(d.exec("CREATE TABLE old(a UNIQUE, b, c, UNIQUE(b, c));"
                         "INSERT INTO old VALUES(1,2,3),(4,5,6);"),
                  SQLITE_OK);
        EXPECT_EQ(d.column("SELECT name FROM zkdb_master WHERE type='index' ORDER BY name"),
                  (std::vector<std::string>{"zkdb_autoindex_old_1", "zkdb_autoindex_old_2"}));
        // An automatic index has no CREATE statement of its own, so its sql column is null; that
        // tells it from an index made by a user.
        EXPECT_EQ(d.one("SELECT count(*) FROM zkdb_master WHERE type='index' AND sql IS NULL"),
                  "2");
        ASSERT_EQ(d.exec("ALTER TABLE old RENAME TO renamed_table"), SQLITE_OK) << d.message;
        EXPECT_EQ(d.column("SELECT name FROM zkdb_master WHERE type='index' ORDER BY name"),
                  (std::vector<std::string>{"zkdb_autoindex_renamed_table_1",
                                            "zkdb_autoindex_renamed_table_2"}));
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    }
    // A fresh connection matches the stored automatic indexes by name again.
    Db d(vol);
    EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    // Only a repeats a stored value, the 1 of row (1,2,3), while the pair 9,9 is new. The refusal
    // therefore has to come from the first index.
    EXPECT_EQ(d.exec("INSERT INTO renamed_table VALUES(1,9,9)"), SQLITE_CONSTRAINT);
    // Looks up row (4,5,6) by the columns of the second index.
    EXPECT_EQ(d.one("SELECT a FROM renamed_table WHERE b=5 AND c=6"), "4");
}

TEST(SchemaNames, SequenceTableFollowsRename)
{
    TempFolder dir;
    Db d(dir.File("v.zkv4"));
    // The NULL key is filled in with 1, so the sequence table holds t with 1 before the rename and
    // must hold u with 1 after it.
    ASSERT_EQ(d.exec("CREATE TABLE t(a INTEGER PRIMARY KEY AUTOINCREMENT); INSERT INTO t "
                     "VALUES(NULL); ALTER TABLE t RENAME TO u"),
              SQLITE_OK);
    EXPECT_EQ(d.one("SELECT name || ':' || seq FROM zkdb_sequence"), "u:1");
    // The rename must not leave any entry in the temporary schema either.
    EXPECT_EQ(d.one("SELECT name FROM zkdb_temp_master"), "<none>");
}
