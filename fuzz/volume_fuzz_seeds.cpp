// Writes the hostile-schema seeds of the volume fuzz target to a folder: plain
// volumes whose tables carry SQL of their own (views, triggers, indexes on
// expressions, generated columns) or differ from what the queries expect
// (missing columns, no types, repeated ids, parent cycles, a chain 20,000
// deep), and volumes whose rows all point at one overflow chain (pictures,
// names, documents), so that reading them costs far more than the file's size.
//   volume_fuzz_seeds OUT_DIR
#include "VolumeCrafting.h"

#include <zkdb.h>

#include <QByteArray>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Object 1 holds 700 bytes, more than the 512-byte page that Write sets, so its value spills into
// overflow pages. Picture 2 is NULL, which gives the readers a row without a picture.
const char* const Tables =
    "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
    "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);"
    "INSERT INTO Object VALUES(1, zeroblob(700)), (2, X'00112233');"
    "INSERT INTO treenodeimagedict VALUES(1, X'89504E470D0A1A0A'), (2, NULL);";
// Rows inserts without naming columns, so the order and number of columns here must match its
// values.
const char* const TreeNode =
    "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER, SortNo INTEGER);";
// Nodes 1 and 2 are at the top, 3 and 4 lie under 1, and 5 under 2. SortNo runs against ID among
// siblings: node 2 sorts before 1, and 4 before 3. Nodes 3 and 4 name picture 3, which Tables does
// not hold, and point at objects 1 and 2.
const char* const Rows =
    "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1, 3), (2, 0, 1, 1, 'b', 0, 1, 1),"
    "(3, 1, 2, 3, 'c', 1, 1, 2), (4, 1, 2, 3, 'd', 2, 1, 1), (5, 2, 1, 1, 'e', 0, 1, 0);";

// One volume: the name becomes the file name, and the SQL is run in order by Write.
struct Seed
{
    const char* name;
    std::string sql;
};

// The order of statements matters. The trigger is created after Rows, so making the seed does not
// fire it; views and virtual columns are only stored, so their endless or huge results arise when
// a reader asks for them. In padded-partial-index the parent is i / 20 in whole numbers: rows 1 to
// 19 are at the top, 20 to 39 under node 1, and 2000 under node 100. In cycles, nodes 1 and 2 are
// each other's parents and cannot be reached from 0, while one row with ID 4 names itself as its
// parent.
const Seed Seeds[] = {
    {"window-view", std::string(Tables) +
                        "CREATE TABLE a(b);INSERT INTO a VALUES(1),(2);"
                        "CREATE VIEW treenode AS SELECT b AS ID, 0 AS ParentID, 1 AS "
                        "TreeNodeTypeID, 1 AS ImageID, (SELECT b FROM a GROUP BY b HAVING (NULL "
                        "AND b IN ((SELECT COUNT() OVER(ORDER BY b) = lead(b) OVER(ORDER BY "
                        "3.1 * SUM(DISTINCT CASE WHEN b LIKE 'SM PACK' THEN b * b ELSE 0 END) "
                        "/ b))))) AS NodeName, 0 AS ObjectID, 1 AS treeid FROM a;"},
    {"endless-view", std::string(Tables) +
                         "CREATE VIEW treenode AS WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM r) SELECT i AS ID, 0 AS ParentID, 1 AS "
                         "TreeNodeTypeID, 1 AS ImageID, 'n' AS NodeName, 0 AS ObjectID, 1 AS "
                         "treeid FROM r;"},
    {"triggers", std::string(Tables) + TreeNode + Rows +
                     "CREATE TRIGGER t AFTER INSERT ON treenode BEGIN "
                     "SELECT printf('%.*c', 900000000, 'x'); END;"},
    {"expression-index",
     std::string(Tables) + TreeNode + Rows + "CREATE INDEX e ON treenode(ParentID, abs(SortNo));"},
    {"sort-index",
     std::string(Tables) + TreeNode + Rows + "CREATE INDEX s ON treenode(ParentID, SortNo DESC);"},
    {"partial-index", std::string(Tables) + TreeNode + Rows +
                          "CREATE INDEX p ON treenode(treeid, ParentID) WHERE SortNo > 0;"},
    {"generated-virtual",
     std::string(Tables) +
         "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, TreeNodeTypeID INTEGER,"
         " ImageID INTEGER, ObjectID INTEGER, treeid INTEGER, NodeName TEXT GENERATED ALWAYS AS "
         "(printf('%.*c', 900000000, 'x')) VIRTUAL);"
         "INSERT INTO treenode(ID, ParentID, TreeNodeTypeID, ImageID, ObjectID, treeid) "
         "VALUES(1, 0, 1, 1, 0, 1);"},
    {"generated-stored",
     std::string(TreeNode) + Rows +
         "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB AS (zeroblob(600)) STORED);"
         "INSERT INTO Object(id) VALUES(1);"
         "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);"},
    {"missing-column",
     std::string(Tables) +
         "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID, NodeName, treeid);"
         "INSERT INTO treenode VALUES(1, 0, 'a', 1);"},
    {"without-rowid",
     std::string(Tables) +
         "CREATE TABLE treenode(ID INTEGER, ParentID INTEGER, TreeNodeTypeID INTEGER, ImageID "
         "INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER, SortNo INTEGER, PRIMARY "
         "KEY(ParentID, SortNo, ID)) WITHOUT ROWID;" +
         Rows},
    {"typeless-columns",
     std::string(Tables) +
         "CREATE TABLE treenode(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, ObjectID, "
         "treeid COLLATE NOCASE);INSERT INTO treenode VALUES(1, 0, 1, 1, X'6162', 1, '1'),"
         "('2', 0.0, 1, 1, 'b', 2.5, 1), (3, 4294967296, NULL, 1, 'c', 1, 1);"},
    // A partial index that every per-parent query can use, in a file padded
    // by a large document: the tree is read parent by parent.
    {"padded-partial-index",
     std::string(Tables) + TreeNode +
         "CREATE INDEX byParent ON treenode(treeid, ParentID, SortNo) WHERE treeid = 1;"
         "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000) "
         "INSERT INTO treenode SELECT i, i / 20, 2, 1, 'n' || i, 0, 1, (i * 7919) % 101 FROM r;"
         "INSERT INTO Object VALUES(3, zeroblob(400000));"},
    // Far deeper than any walk may go by calling itself once a level.
    {"deep-chain", std::string(Tables) + TreeNode +
                       "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE "
                       "i < 20000) INSERT INTO treenode SELECT i, i - 1, 1, 1, 'n', 0, 1, 0 "
                       "FROM r;"},
    {"analyzed", std::string(Tables) + TreeNode + Rows +
                     "CREATE INDEX s ON treenode(ParentID, SortNo); ANALYZE;"},
    {"object-view", std::string(TreeNode) + Rows +
                        "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);"
                        "CREATE VIEW Object AS SELECT 1 AS id, zeroblob(1000) AS Data;"},
    {"cycles",
     std::string(Tables) +
         "CREATE TABLE treenode(ID INTEGER, ParentID INTEGER, TreeNodeTypeID INTEGER, ImageID "
         "INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER);"
         "INSERT INTO treenode VALUES(1, 2, 1, 1, 'a', 0, 1), (2, 1, 1, 1, 'b', 0, 1),"
         "(3, 0, 1, 1, 'c', 0, 1), (4, 3, 1, 1, 'd', 1, 1), (4, 4, 1, 1, 'e', 2, 1),"
         "(3, 4, 1, 1, 'f', 1, 1), (6, 0, 1, 1, 'g', 2, 1), (6, 6, 1, 1, 'h', 2, 1);"},
    {"check-default-collate",
     std::string(Tables) +
         "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER CHECK(ParentID >= 0), "
         "TreeNodeTypeID INTEGER DEFAULT (random()), ImageID INTEGER, NodeName TEXT COLLATE "
         "RTRIM, ObjectID INTEGER REFERENCES Object(id), treeid INTEGER NOT NULL DEFAULT 1);" +
         "INSERT INTO treenode(ID, ParentID, ImageID, NodeName, ObjectID) VALUES(1, 0, 1, 'a  ', "
         "1), (2, 1, 2, 'b', 2);"},
};

// Rows that all read one stored value, crafted by the test support: small
// files that read as many times their size, some past the provider's read
// budget (64 MB and four times the file).
struct SharedChainSeed
{
    // Becomes the file name, as in Seed.
    const char* name;
    // Picks the writer that WriteShared calls; a new kind needs a case there too.
    enum Kind
    {
        Pictures,
        Names,
        Documents
    } kind;
    int rows;
    // Size of the single stored value. Reading every row costs about rows times this many bytes,
    // while the file holds the value once.
    std::size_t valueBytes;
};

// The ordinary seeds stay small when read: 60 pictures of 3,000 bytes come to 180,000 bytes. Those
// past the budget come to 1,100 x 64,000 = 70.4 million and 1,300 x 60,000 = 78 million bytes,
// both above 64 MB. Changing either number of a pair can move a seed to the other side of the
// limit.
const SharedChainSeed SharedChainSeeds[] = {
    {"shared-pictures", SharedChainSeed::Pictures, 60, 3000},
    {"shared-pictures-past-budget", SharedChainSeed::Pictures, 1100, 64000},
    {"shared-names", SharedChainSeed::Names, 200, 1500},
    {"shared-names-past-budget", SharedChainSeed::Names, 1300, 60000},
    {"shared-documents", SharedChainSeed::Documents, 60, 2500},
};

// The crafting helpers report failure by exception; it is printed and turned into false here, so
// that main can go on with the remaining seeds.
bool WriteShared(const std::string& path, const SharedChainSeed& seed)
{
    std::remove(path.c_str());
    try {
        switch (seed.kind) {
        case SharedChainSeed::Pictures:
            zktest::WriteSharedPicturesVolume(path, seed.rows, seed.valueBytes);
            break;
        case SharedChainSeed::Names:
            zktest::WriteSharedNamesVolume(path, seed.rows, seed.valueBytes);
            break;
        case SharedChainSeed::Documents:
            // This writer takes the value itself rather than its size, so a run of 'd' of the
            // wanted length is built.
            zktest::WriteSharedDocumentsVolume(path, seed.rows,
                                               QByteArray(qsizetype(seed.valueBytes), 'd'));
            break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
    return true;
}

bool Write(const std::string& path, const std::string& sql)
{
    // A file left by an earlier run would already hold the tables, and the CREATE statements would
    // fail.
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (zkdb_open(path.c_str(), &db) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be released; closing a null one does
        // nothing.
        zkdb_close(db);
        return false;
    }
    char* error = nullptr;
    // The page size must come before the first CREATE, since it is fixed once the database has
    // content. Small pages make even short values overflow. With no transaction around the script
    // each statement commits by itself, so a failing script leaves a file with what came before
    // the failure.
    const int rc = zkdb_exec(db, ("PRAGMA page_size=512;" + sql).c_str(), nullptr, nullptr, &error);
    // The message has to be read before the close, which frees the connection it may belong to.
    if (rc != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error ? error : zkdb_errmsg(db));
    zkdb_free(error);
    zkdb_close(db);
    return rc == SQLITE_OK;
}

} // namespace

// The folder must exist already, as nothing here creates it. The exit code is 2 for a wrong call,
// 1 if at least one seed failed and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: volume_fuzz_seeds OUT_DIR\n");
        return 2;
    }
    bool ok = true;
    // The write stands to the left of && so that it still runs after an earlier failure; with ok
    // first, one bad seed would skip all the later ones.
    for (const Seed& seed : Seeds)
        ok = Write(std::string(argv[1]) + "/" + seed.name + ".zkv4", seed.sql) && ok;
    for (const SharedChainSeed& seed : SharedChainSeeds)
        ok = WriteShared(std::string(argv[1]) + "/" + seed.name + ".zkv4", seed) && ok;
    return ok ? 0 : 1;
}
