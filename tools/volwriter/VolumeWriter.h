// The one way volumes are written: zkvol build, the tests' fixtures and the
// benchmarks all make their volumes through it, so that they agree on the
// tables, the cipher and the transaction.
#pragma once

#include "DataProvider/volume/VolumeFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct zkdb_stmt;

// How a new volume's tables are laid out.
struct VolumeLayout
{
    // Node and picture ids as keys, as zkvol build writes them; without keys a
    // volume may repeat an id or order pictures apart from their ids.
    bool bKeyedIds = true;
    // The index on (treeid, ParentID) that makes one parent's children a lookup.
    bool bTreeIndex = true;
    // The engine's default when none.
    std::optional<int> pageSize;
    // Without a journal, for large volumes that are thrown away when a write fails.
    bool bJournal = true;
};

// One row of treenode.
struct VolumeNode
{
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t type = TableNodeType;
    std::int32_t imageId = 3;
    std::optional<std::string> name; // none: NULL
    std::int32_t objectId = 0;
    std::int32_t treeId = ProjectTreeId;
};

using VolumeBytes = std::span<const std::uint8_t>;

// Writes a new volume in one transaction: the tables on construction, then
// the rows, then Commit. Left without Commit, nothing of the rows stays.
// Failures throw EZKDBError with the engine's message.
class VolumeWriter
{
public:
    // key: the cipher's key bytes; empty writes a plain file.
    VolumeWriter(const std::filesystem::path& file, std::string_view key,
                 const VolumeLayout& layout = {});
    ~VolumeWriter();
    VolumeWriter(const VolumeWriter&) = delete;
    VolumeWriter& operator=(const VolumeWriter&) = delete;

    // A picture of the dictionary; none for a NULL id or a NULL picture.
    void AddPicture(std::optional<std::int32_t> id, std::optional<VolumeBytes> png);
    void AddNode(const VolumeNode& node);
    // A table document; an empty one is stored as an empty blob, none as NULL.
    void AddObject(std::int32_t id, std::optional<VolumeBytes> data);
    // A document of size zero bytes, written without holding it in memory.
    void AddZeroObject(std::int32_t id, int size);
    // SQL of the caller's own in the same transaction, for shapes the layout
    // does not name (a partial index, say).
    void Exec(const std::string& sql);
    void Commit();

private:
    zkdb_stmt* Prepare(const std::string& sql);
    void Run(zkdb_stmt* stmt);
    void Bind(zkdb_stmt* stmt, int index, std::optional<VolumeBytes> bytes);
    void Close() noexcept;

    sqlite3* db = nullptr;
    zkdb_stmt* picture = nullptr;
    zkdb_stmt* node = nullptr;
    zkdb_stmt* object = nullptr;
};
