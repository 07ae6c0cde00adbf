// Writes a volume of NODES nodes: folders of up to FANOUT children (10 by
// default) filled breadth first, every tenth leaf a table, rows inserted in
// shuffled order so that no parent's children lie together in the file.
// INDEX: "none" (the default), "own" (zkvol build's index) or "partial" (an
// index on the same columns for tree 1 only, which every per-parent query
// can use). Enciphered under the key in ZKVIEWER_VOLUME_KEY.
//
//   make_tree_volume FILE NODES [INDEX [FANOUT]]
#include "VolumeFixture.h"
#include "VolumeFormat.h"

#include <zkdb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const char* key = std::getenv("ZKVIEWER_VOLUME_KEY");
    const std::string index = argc > 3 ? argv[3] : "none";
    const int fanout = argc > 4 ? std::atoi(argv[4]) : 10;
    if (argc < 3 || argc > 5 || !key || fanout < 1 ||
        (index != "none" && index != "own" && index != "partial")) {
        std::fprintf(stderr, "usage: ZKVIEWER_VOLUME_KEY=... make_tree_volume FILE NODES "
                             "[none|own|partial [FANOUT]]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int count = std::atoi(argv[2]);
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    {
        zktest::Connection db(part, key);
        db.Exec("PRAGMA journal_mode=OFF");
        db.Exec(LooseVolumeTablesSql);
        db.Exec("BEGIN");
        std::vector<int> ids(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            ids[static_cast<std::size_t>(i)] = i + 1;
        std::mt19937 random(2024);
        std::shuffle(ids.begin(), ids.end(), random);
        zkdb_stmt* stmt = nullptr;
        zkdb_prepare_v2(db.Handle(), "INSERT INTO treenode VALUES(?, ?, ?, ?, ?, ?, 1)", -1, &stmt,
                        nullptr);
        for (const int id : ids) {
            const bool bFolder = static_cast<long long>(id) * fanout < count;
            const std::string name = "节点 " + std::to_string(id);
            zkdb_bind_int(stmt, 1, id);
            zkdb_bind_int(stmt, 2, id <= fanout ? 0 : (id - 1) / fanout);
            zkdb_bind_int(stmt, 3, bFolder ? 1 : 2);
            zkdb_bind_int(stmt, 4, bFolder ? 1 : 3);
            zkdb_bind_text(stmt, 5, name.c_str(), -1, SQLITE_TRANSIENT);
            zkdb_bind_int(stmt, 6, !bFolder && id % 10 == 0 ? id : 0);
            if (zkdb_step(stmt) != SQLITE_DONE) {
                std::fprintf(stderr, "make_tree_volume: %s\n", zkdb_errmsg(db.Handle()));
                return 1;
            }
            zkdb_reset(stmt);
        }
        zkdb_finalize(stmt);
        if (index == "own")
            db.Exec(TreeIndexSql);
        else if (index == "partial")
            db.Exec("CREATE INDEX treenode_tree1 ON treenode(treeid, ParentID) WHERE treeid = 1;");
        db.Exec("COMMIT");
    }
    std::filesystem::rename(part, path);
    return 0;
}
