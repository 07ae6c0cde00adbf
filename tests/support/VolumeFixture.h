// Small volumes for tests, written through the engine: from a description of
// their rows in the tables the viewer reads, or from SQL of their own for
// shapes the builder never makes.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace zktest {

// The key test volumes are enciphered with. Where a function takes a key, a
// null key makes a plain file.
inline constexpr const char* TestKey = "zkviewer-test-k1";

using Bytes = std::vector<std::uint8_t>;

struct NodeRow
{
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t type = 2;
    std::int32_t imageId = 3;
    std::optional<std::string> name; // nullopt: NULL
    std::int32_t objectId = 0;
    std::int32_t treeId = 1;
};

struct ImageRow
{
    std::int32_t id = 0;
    std::optional<Bytes> image; // nullopt: NULL
};

struct ObjectRow
{
    std::int32_t id = 0;
    std::optional<QByteArray> data; // nullopt: NULL
};

// The rows of a volume. The tables have no keys on the node and picture ids,
// so that a volume may repeat an id or order pictures apart from their ids.
struct VolumeSpec
{
    std::vector<ImageRow> images;
    std::vector<NodeRow> nodes;
    std::vector<ObjectRow> objects;
    bool bIndex = true; // an index on (treeid, parentid), as the builder makes
};

// Writes a new volume file with these rows.
void WriteVolume(const std::filesystem::path& file, const VolumeSpec& spec,
                 const char* key = TestKey);

// Makes a volume file by running sql.
// Throws std::runtime_error with the engine's message on failure.
void MakeVolume(const std::filesystem::path& file, const char* key, const std::string& sql);

// Runs SQL on a volume through a connection of its own, as another program
// changing the file under the viewer would.
void ExecOnVolume(const std::filesystem::path& file, const std::string& sql,
                  const char* key = TestKey);

// An open read-write connection, closed on destruction, for tests that need
// one (locks, statements left behind).
class Connection
{
public:
    // bCreate false: the file must exist already.
    Connection(const std::filesystem::path& file, const char* key, bool bCreate = true);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const noexcept { return db; }
    // Throws std::runtime_error with the engine's message on failure.
    void Exec(const std::string& sql);

private:
    sqlite3* db = nullptr;
};

} // namespace zktest
