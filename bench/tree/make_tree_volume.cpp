// Writes a volume of NODES nodes: folders of up to FANOUT children (10 by
// default) filled breadth first, every tenth leaf a table, rows inserted in
// shuffled order so that no parent's children lie together in the file.
// INDEX: "none" (the default), "own" (zkvol build's index) or "partial" (an
// index on the same columns for tree 1 only, which every per-parent query
// can use). Enciphered under the key in ZKVIEWER_VOLUME_KEY.
//
//   make_tree_volume FILE NODES [INDEX [FANOUT]]
#include "DataProvider/volume/VolumeFormat.h"
#include "VolumeWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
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
    try {
        VolumeWriter writer(
            part, key,
            {.bKeyedIds = false, .bTreeIndex = false, .pageSize = std::nullopt, .bJournal = false});
        std::vector<int> ids(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            ids[static_cast<std::size_t>(i)] = i + 1;
        std::mt19937 random(2024);
        std::shuffle(ids.begin(), ids.end(), random);
        for (const int id : ids) {
            const bool bFolder = static_cast<long long>(id) * fanout < count;
            writer.AddNode({.id = id,
                            .parentId = id <= fanout ? 0 : (id - 1) / fanout,
                            .type = bFolder ? FolderNodeType : TableNodeType,
                            .imageId = bFolder ? 1 : 3,
                            .name = "节点 " + std::to_string(id),
                            .objectId = !bFolder && id % 10 == 0 ? id : 0,
                            .treeId = ProjectTreeId});
        }
        // The index after the rows, as a volume from elsewhere may have it.
        if (index == "own")
            writer.Exec(TreeIndexSql);
        else if (index == "partial")
            writer.Exec(
                "CREATE INDEX treenode_tree1 ON treenode(treeid, ParentID) WHERE treeid = 1;");
        writer.Commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_tree_volume: %s\n", e.what());
        return 1;
    }
    std::filesystem::rename(part, path);
    return 0;
}
