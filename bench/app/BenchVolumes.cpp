/*
 * Builds the benchmark volumes in a folder under the system's temporary directory and returns
 * their paths. Each builder returns at once when its file exists; otherwise it fills a Writer with
 * nodes and, where needed, objects. The Writer works on a .part file and moves it to the final
 * name in Finish, which must therefore be the last call, or the next run starts over.
 */
#include "BenchVolumes.h"

#include "BenchDocument.h"
#include "SheetDocument.h"
#include "VolumeWriter.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace appbench {

namespace fs = std::filesystem;

namespace {

fs::path Folder()
{
    const fs::path folder = fs::temp_directory_path() / "zkviewer-bench";
    fs::create_directories(folder);
    return folder;
}

// The volumes go through the one volume writer, without a journal: a failed
// write leaves only the .part file, which the next run replaces.
fs::path Fresh(const fs::path& file)
{
    fs::remove(file);
    return file;
}

class Writer
{
public:
    explicit Writer(const fs::path& file)
        : target(file), temp(Fresh(file.string() + ".part")), writer(temp, BenchKey,
                                                                     {.bKeyedIds = false,
                                                                      .bTreeIndex = false,
                                                                      .pageSize = std::nullopt,
                                                                      .bJournal = false})
    {
        for (const QColor colour : {QColor(0xd9a441), QColor(0xf0c674), QColor(0x5b8fd6)}) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(colour);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            writer.AddPicture(std::nullopt, Bytes(png));
        }
    }

    // A parent of 0 puts the node at the top level. Folders are passed object id 0, as they carry
    // no table.
    void Node(int id, int parent, bool bFolder, const std::string& name, int objectId)
    {
        writer.AddNode({.id = id,
                        .parentId = parent,
                        .type = bFolder ? FolderNodeType : TableNodeType,
                        .imageId = bFolder ? 1 : 3,
                        .name = name,
                        .objectId = objectId,
                        .treeId = ProjectTreeId});
    }
    void Object(int id, const QByteArray& data) { writer.AddObject(id, Bytes(data)); }
    void ZeroObject(int id, int size) { writer.AddZeroObject(id, size); }
    void Finish()
    {
        // Commit comes before the rename, so an interrupted run leaves nothing under the final
        // name that the existence checks would take for a finished volume.
        writer.Commit();
        fs::rename(temp, target);
    }

private:
    static VolumeBytes Bytes(const QByteArray& data)
    {
        return {reinterpret_cast<const std::uint8_t*>(data.constData()),
                static_cast<std::size_t>(data.size())};
    }

    // Declaration order matters: temp is initialised before writer, so the leftover file is gone
    // and the path is set when writer is constructed from it.
    fs::path target;
    fs::path temp;
    VolumeWriter writer;
};

} // namespace

fs::path BigVolume()
{
    const fs::path file = Folder() / "big-1g.zkv4";
    // Only the name is checked, so after changing the counts below, delete the old file or it will
    // be returned unchanged.
    if (fs::exists(file))
        return file;
    std::fprintf(stderr, "writing %s (once)...\n", file.c_str());
    Writer w(file);
    constexpr int Folders = 300;
    constexpr int Documents = 1100;
    constexpr int DocumentBytes = 1024 * 1024;
    for (int f = 1; f <= Folders; ++f)
        w.Node(f, 0, true, "卷 " + std::to_string(f), 0);
    for (int d = 1; d <= Documents; ++d) {
        // Node ids continue after the folders, 301 to 1400, while object ids start at 1. The
        // remainder deals documents out in turn: document 1 goes to folder 2, document 299 to
        // folder 300, document 300 to folder 1.
        w.Node(Folders + d, 1 + d % Folders, false, "表 " + std::to_string(d), d);
        w.ZeroObject(d, DocumentBytes);
    }
    w.Finish();
    return file;
}

fs::path WideTreeVolume()
{
    const fs::path file = Folder() / "tree-100k.zkv4";
    if (fs::exists(file))
        return file;
    std::fprintf(stderr, "writing %s (once)...\n", file.c_str());
    Writer w(file);
    // One counter numbers the nodes depth first, each parent before its children: top 1, middle 2,
    // leaves 3 to 101, next middle 102. In total 100 × (1 + 10 × (1 + 99)) = 100,100.
    int id = 0;
    for (int a = 0; a < 100; ++a) {
        const int top = ++id;
        w.Node(top, 0, true, "单位工程 " + std::to_string(a), 0);
        for (int b = 0; b < 10; ++b) {
            const int mid = ++id;
            w.Node(mid, top, true, "分部工程 " + std::to_string(b), 0);
            for (int c = 0; c < 99; ++c) {
                ++id;
                // Every leaf names object 1 and none is added here, so the volume exercises the
                // tree, not table loading.
                w.Node(id, mid, false, "检验批记录 " + std::to_string(c), 1);
            }
        }
    }
    w.Finish();
    return file;
}

fs::path LargeTableVolume()
{
    const fs::path file = Folder() / "table-100k.zkv4";
    if (fs::exists(file))
        return file;
    std::fprintf(stderr, "writing %s (once)...\n", file.c_str());
    Writer w(file);
    w.Node(1, 0, false, "大表", 1);
    w.Object(1, zksheet::writeDocument(zksheet::makeBenchDocument(10000, 10)));
    w.Finish();
    return file;
}

} // namespace appbench
