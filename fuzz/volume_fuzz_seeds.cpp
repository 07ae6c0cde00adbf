// Writes the hostile-schema seeds of the volume fuzz target to a folder: plain
// volumes whose tables carry SQL of their own (views, triggers, indexes on
// expressions, generated columns) or differ from what the queries expect
// (missing columns, no types, repeated ids, parent cycles), and volumes whose
// rows all point at one overflow chain (pictures, names, documents), so that
// reading them costs far more than the file's size.
//   volume_fuzz_seeds OUT_DIR
#include <zkdb.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const Tables =
    "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
    "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);"
    "INSERT INTO Object VALUES(1, zeroblob(700)), (2, X'00112233');"
    "INSERT INTO treenodeimagedict VALUES(1, X'89504E470D0A1A0A'), (2, NULL);";
const char* const TreeNode =
    "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER, SortNo INTEGER);";
const char* const Rows =
    "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1, 3), (2, 0, 1, 1, 'b', 0, 1, 1),"
    "(3, 1, 2, 3, 'c', 1, 1, 2), (4, 1, 2, 3, 'd', 2, 1, 1), (5, 2, 1, 1, 'e', 0, 1, 0);";

struct Seed
{
    const char* name;
    std::string sql;
};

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

// Rows with equal-sized values spilling to overflow pages; the crafting then
// points every such row of `table` at the first one's chain.
struct SharedChainSeed
{
    const char* name;
    const char* table;
    std::string sql;
};

std::string Counter(int rows)
{
    return "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
           std::to_string(rows) + ") ";
}

const SharedChainSeed SharedChainSeeds[] = {
    {"shared-pictures", "treenodeimagedict",
     std::string(TreeNode) + Rows +
         "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
         "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);" +
         Counter(60) +
         "INSERT INTO treenodeimagedict SELECT i, X'89504E470D0A1A0A' || zeroblob(3000) FROM r;"},
    {"shared-names", "treenode",
     std::string(TreeNode) + Tables + Counter(200) +
         "INSERT INTO treenode SELECT i, 0, 1, 1, printf('%.*c', 1500, 'n'), 0, 1, i FROM r;"},
    {"shared-documents", "Object",
     std::string(TreeNode) +
         "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
         "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);" +
         Counter(60) + "INSERT INTO Object SELECT i, zeroblob(2500) FROM r;" + Counter(60) +
         "INSERT INTO treenode SELECT i, 0, 2, 1, 'd' || i, i, 1, i FROM r;"},
};

std::uint32_t Be(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b.at(at + std::size_t(i));
    return v;
}

// A b-tree varint at `at`; advances it.
std::uint64_t Varint(const std::vector<std::uint8_t>& b, std::size_t& at)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t byte = b.at(at++);
        v = (v << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return v;
    }
    return (v << 8) | b.at(at++);
}

// Points the overflow pointer of every leaf cell of the table b-tree at
// rootPage whose payload is as long as the first spilling one at that cell's
// chain. Returns how many cells now share it.
int ShareOverflowChains(const std::string& path, std::uint32_t rootPage)
{
    std::vector<std::uint8_t> b;
    {
        std::ifstream in(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t pageSize = Be(b, 16, 2) == 1 ? 65536 : Be(b, 16, 2);
    const std::size_t usable = pageSize - b.at(20);
    const std::size_t maxLocal = usable - 35;
    const std::size_t minLocal = (usable - 12) * 32 / 255 - 23;
    std::uint32_t chain = 0;
    std::uint64_t chainPayload = 0;
    int shared = 0;
    std::vector<std::uint32_t> pages{rootPage};
    while (!pages.empty()) {
        const std::uint32_t page = pages.back();
        pages.pop_back();
        const std::size_t base = std::size_t(page - 1) * pageSize;
        const std::size_t header = base + (page == 1 ? 100 : 0);
        const std::uint8_t type = b.at(header);
        const std::uint32_t cells = Be(b, header + 3, 2);
        if (type == 0x05) {
            pages.push_back(Be(b, header + 8, 4));
            for (std::uint32_t i = 0; i < cells; ++i)
                pages.push_back(Be(b, base + Be(b, header + 12 + 2 * i, 2), 4));
            continue;
        }
        if (type != 0x0d)
            continue;
        for (std::uint32_t i = 0; i < cells; ++i) {
            std::size_t at = base + Be(b, header + 8 + 2 * i, 2);
            const std::uint64_t payload = Varint(b, at);
            Varint(b, at);
            if (payload <= maxLocal)
                continue;
            std::size_t local = minLocal + (payload - minLocal) % (usable - 4);
            if (local > maxLocal)
                local = minLocal;
            const std::size_t pointer = at + local;
            if (chain == 0) {
                chain = Be(b, pointer, 4);
                chainPayload = payload;
            } else if (payload == chainPayload) {
                for (int k = 0; k < 4; ++k)
                    b.at(pointer + std::size_t(k)) = std::uint8_t(chain >> (24 - 8 * k));
            }
            ++shared;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return out ? shared : 0;
}

std::uint32_t RootPage(sqlite3* db, const char* table)
{
    zkdb_stmt* st = nullptr;
    std::uint32_t root = 0;
    if (zkdb_prepare_v2(db, "SELECT rootpage FROM zkdb_master WHERE name = ?1", -1, &st, nullptr) ==
        SQLITE_OK) {
        zkdb_bind_text(st, 1, table, -1, SQLITE_STATIC);
        if (zkdb_step(st) == SQLITE_ROW)
            root = std::uint32_t(zkdb_column_int64(st, 0));
    }
    zkdb_finalize(st);
    return root;
}

bool Write(const std::string& path, const std::string& sql, const char* sharedTable = nullptr)
{
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (zkdb_open(path.c_str(), &db) != SQLITE_OK) {
        zkdb_close(db);
        return false;
    }
    char* error = nullptr;
    const int rc = zkdb_exec(db, ("PRAGMA page_size=512;" + sql).c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error ? error : zkdb_errmsg(db));
    zkdb_free(error);
    const std::uint32_t root = sharedTable ? RootPage(db, sharedTable) : 0;
    zkdb_close(db);
    if (rc != SQLITE_OK)
        return false;
    if (sharedTable && (root == 0 || ShareOverflowChains(path, root) < 2)) {
        std::fprintf(stderr, "%s: no overflow chain to share\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: volume_fuzz_seeds OUT_DIR\n");
        return 2;
    }
    bool ok = true;
    for (const Seed& seed : Seeds)
        ok = Write(std::string(argv[1]) + "/" + seed.name + ".zkv4", seed.sql) && ok;
    for (const SharedChainSeed& seed : SharedChainSeeds)
        ok = Write(std::string(argv[1]) + "/" + seed.name + ".zkv4", seed.sql, seed.table) && ok;
    return ok ? 0 : 1;
}
