// libFuzzer target of the volume reader: the input is a plain volume (no
// cipher), read the way the viewer reads one: open with the schema check, the
// picture query, the top level with its children, the tree query for a few
// parents, the whole tree walked as expand-all and printing walk it, and a
// few documents. Every failure must be a provider error with a message, never
// a fault.
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Hand expansion reads this many parents one query each.
constexpr std::size_t ParentsQueried = 8;
constexpr std::size_t DocumentsRead = 3;

void RemoveVolume();

// One file per process, rewritten for each input; on tmpfs where there is one.
// It goes when the process ends normally, as every run of libFuzzer does
// unless it faults.
const std::string& VolumePath()
{
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/volume_fuzz." + std::to_string(getpid()) + ".zkv4";
    }();
    // Registered after the path is made, so that it runs before the path goes.
    static const bool removedAtExit = std::atexit(RemoveVolume) == 0;
    (void)removedAtExit;
    return path;
}

void RemoveVolume()
{
    std::remove(VolumePath().c_str());
}

bool WriteVolume(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(VolumePath().c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void NoteDocument(const TTreeNodeRow& row, std::vector<std::int32_t>& objects)
{
    if (row.ObjectID > 0 && objects.size() < DocumentsRead)
        objects.push_back(row.ObjectID);
}

void ReadLikeTheViewer()
{
    const TDataBase db(VolumePath(), nullptr);
    db.GetNodeImages();

    // The open: the top level and, in one more query, its children.
    const auto top = db.GetTreeNodes(ProjectTreeId, 0);
    const std::vector<TTreeNodeRow> roots = ReadTreeNodeRows(*top);
    std::vector<std::int32_t> rootIds;
    for (const TTreeNodeRow& row : roots)
        rootIds.push_back(row.ID);
    const TTreeNodeRows below = TTreeNodeRows::LoadChildren(db, ProjectTreeId, rootIds);

    // Hand expansion: one query per parent, a level ahead.
    std::vector<std::int32_t> parents;
    std::vector<std::int32_t> objects;
    for (const TTreeNodeRow& root : roots) {
        NoteDocument(root, objects);
        for (const TTreeNodeRow& row : RowsOf(below.Children(root.ID))) {
            parents.push_back(row.ID);
            NoteDocument(row, objects);
        }
    }
    for (std::size_t i = 0; i < parents.size() && i < ParentsQueried; ++i) {
        const auto table = db.GetTreeNodes(ProjectTreeId, parents[i]);
        for (const TTreeNodeRow& row : ReadTreeNodeRows(*table)) {
            parents.push_back(row.ID);
            NoteDocument(row, objects);
        }
    }

    // Expand-all and printing: the whole tree, walked.
    const TTreeNodeRows tree = TTreeNodeRows::Load(db, ProjectTreeId);
    WalkTreeRows(
        tree, 0, {}, [](const TTreeRowVisit&) {}, DefaultMaxVisits(tree));

    for (const std::int32_t objectId : objects) {
        std::vector<std::uint8_t> document;
        db.ReadObjectData(objectId, [&document](std::size_t size) {
            document.resize(size);
            return std::span<std::uint8_t>(document);
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!WriteVolume(data, size))
        std::abort();
    try {
        ReadLikeTheViewer();
    } catch (const EZKDBError& e) {
        if (std::string(e.what()).empty())
            std::abort();
    }
    return 0;
}
