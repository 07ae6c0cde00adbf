/*
 * Opens volumes through the engine and fills them, either from a VolumeSpec by way of VolumeWriter
 * or by running SQL. Connection owns one database handle from its constructor to its destructor
 * and reports errors as std::runtime_error. MakeVolume and ExecOnVolume differ only in whether a
 * missing file is created.
 */
#include "VolumeFixture.h"

#include "VolumeWriter.h"
#include "zkdb.h"

#include <cstring>
#include <stdexcept>

namespace zktest {

Connection::Connection(const std::filesystem::path& file, const char* key, bool bCreate)
{
    const int flags = SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0);
    const int rc = zkdb_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // it is null only when memory ran out.
        const std::string message = db ? zkdb_errmsg(db) : "out of memory";
        zkdb_close(db);
        throw std::runtime_error(message);
    }
    // The key is given before any SQL runs. The destructor does not run when a constructor throws,
    // so the handle is closed here.
    if (key && zkdb_key(db, key, static_cast<int>(std::strlen(key))) != SQLITE_OK) {
        const std::string message = zkdb_errmsg(db);
        zkdb_close(db);
        throw std::runtime_error(message);
    }
}

Connection::~Connection()
{
    zkdb_close(db);
}

void Connection::Exec(const std::string& sql)
{
    char* error = nullptr;
    if (zkdb_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before its buffer is freed.
        const std::string message = error ? error : zkdb_errmsg(db);
        zkdb_free(error);
        throw std::runtime_error(message);
    }
}

void WriteVolume(const std::filesystem::path& file, const VolumeSpec& spec, const char* key)
{
    VolumeWriter writer(file, key ? std::string_view(key) : std::string_view(),
                        {.bKeyedIds = false,
                         .bTreeIndex = spec.bIndex,
                         .pageSize = std::nullopt,
                         .bJournal = true});
    // A missing image is passed on as no value, and an empty one as zero bytes, so the two stay
    // distinct in the volume.
    for (const ImageRow& row : spec.images)
        writer.AddPicture(row.id,
                          row.image ? std::optional<VolumeBytes>(*row.image) : std::nullopt);
    for (const NodeRow& row : spec.nodes)
        writer.AddNode(
            {row.id, row.parentId, row.type, row.imageId, row.name, row.objectId, row.treeId});
    for (const ObjectRow& row : spec.objects) {
        std::optional<VolumeBytes> data;
        // The same distinction for documents: data stays unset only for a row without any.
        if (row.data)
            data = VolumeBytes(reinterpret_cast<const std::uint8_t*>(row.data->constData()),
                               static_cast<std::size_t>(row.data->size()));
        writer.AddObject(row.id, data);
    }
    // Comes after the last row, as the writer is told to finish only here.
    writer.Commit();
}

void MakeVolume(const std::filesystem::path& file, const char* key, const std::string& sql)
{
    // The temporary connection is closed at the end of the statement, so the file is free again
    // when this returns.
    Connection(file, key).Exec(sql);
}

void ExecOnVolume(const std::filesystem::path& file, const std::string& sql, const char* key)
{
    Connection(file, key, false).Exec(sql);
}

} // namespace zktest
