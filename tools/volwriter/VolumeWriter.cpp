#include "VolumeWriter.h"

#include "DataProvider/connection/ZkdbError.h"

#include <zkdb.h>

#include <cassert>

namespace {

[[noreturn]] void Raise(sqlite3* db, const char* message, int rc)
{
    throw EZKDBError(message, db ? zkdb_errmsg(db) : "out of memory", rc);
}

} // namespace

VolumeWriter::VolumeWriter(const std::filesystem::path& file, std::string_view key,
                           const VolumeLayout& layout)
{
    const int rc =
        zkdb_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the connection, so the exception is built before Close gives the
        // connection up.
        const EZKDBError error("Could not open volume", db ? zkdb_errmsg(db) : "out of memory", rc);
        Close();
        throw error;
    }
    try {
        // The order matters: the key comes before any statement that touches the file, the page
        // size before the first table is made, and the journal mode before BEGIN, since it cannot
        // be switched inside a transaction.
        if (!key.empty()) {
            if (const int keyed = zkdb_key(db, key.data(), static_cast<int>(key.size()));
                keyed != SQLITE_OK)
                Raise(db, "Could not open volume", keyed);
        }
        if (layout.pageSize)
            Exec("PRAGMA page_size=" + std::to_string(*layout.pageSize));
        if (!layout.bJournal)
            Exec("PRAGMA journal_mode=OFF");
        Exec("BEGIN");
        Exec(layout.bKeyedIds ? VolumeTablesSql : LooseVolumeTablesSql);
        if (layout.bTreeIndex)
            Exec(TreeIndexSql);
        picture =
            Prepare(std::string("INSERT INTO ") + NodeImageTable + "(ID, Image) VALUES(?, ?)");
        node = Prepare(std::string("INSERT INTO ") + TreeNodeTable +
                       "(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, ObjectID, treeid) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?)");
        object = Prepare(std::string("INSERT INTO ") + ObjectTable + "(id, Data) VALUES(?, ?)");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        Close();
        throw;
    }
}

VolumeWriter::~VolumeWriter()
{
    Close();
}

void VolumeWriter::Close() noexcept
{
    // Statements go first, because a connection that still has some refuses to close.
    zkdb_finalize(picture);
    zkdb_finalize(node);
    zkdb_finalize(object);
    picture = node = object = nullptr;
    // An open transaction is rolled back as the connection closes.
    zkdb_close(db);
    db = nullptr;
}

void VolumeWriter::Exec(const std::string& sql)
{
    if (const int rc = zkdb_exec(db, sql.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
        Raise(db, "Error executing SQL", rc);
}

zkdb_stmt* VolumeWriter::Prepare(const std::string& sql)
{
    zkdb_stmt* stmt = nullptr;
    if (const int rc = zkdb_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr); rc != SQLITE_OK)
        Raise(db, "Error executing SQL", rc);
    return stmt;
}

void VolumeWriter::Run(zkdb_stmt* stmt)
{
    const int rc = zkdb_step(stmt);
    // The statement is made ready for the next row even when the step failed. Clearing the
    // bindings matters because Bind and AddNode leave a missing value unbound, which would
    // otherwise repeat the value of the row before.
    zkdb_reset(stmt);
    zkdb_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        Raise(db, "Error executing SQL", rc);
}

void VolumeWriter::Bind(zkdb_stmt* stmt, int index, std::optional<VolumeBytes> bytes)
{
    if (!bytes)
        return; // a parameter left unbound is NULL
    // An empty value is bound as an empty blob, not as NULL.
    static const std::uint8_t none = 0;
    const int rc = zkdb_bind_blob(stmt, index, bytes->empty() ? &none : bytes->data(),
                                  static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        Raise(db, "Error executing SQL", rc);
}

void VolumeWriter::AddPicture(std::optional<std::int32_t> id, std::optional<VolumeBytes> png)
{
    assert(picture && "rows go in between construction and Commit");
    if (id)
        zkdb_bind_int(picture, 1, *id);
    Bind(picture, 2, png);
    Run(picture);
}

void VolumeWriter::AddNode(const VolumeNode& row)
{
    assert(node && "rows go in between construction and Commit");
    zkdb_bind_int(node, 1, row.id);
    zkdb_bind_int(node, 2, row.parentId);
    zkdb_bind_int(node, 3, row.type);
    zkdb_bind_int(node, 4, row.imageId);
    if (row.name)
        zkdb_bind_text(node, 5, row.name->c_str(), static_cast<int>(row.name->size()),
                       SQLITE_TRANSIENT);
    zkdb_bind_int(node, 6, row.objectId);
    zkdb_bind_int(node, 7, row.treeId);
    Run(node);
}

void VolumeWriter::AddObject(std::int32_t id, std::optional<VolumeBytes> data)
{
    assert(object && "rows go in between construction and Commit");
    zkdb_bind_int(object, 1, id);
    Bind(object, 2, data);
    Run(object);
}

void VolumeWriter::AddZeroObject(std::int32_t id, int size)
{
    assert(object && "rows go in between construction and Commit");
    zkdb_bind_int(object, 1, id);
    // Only the length is bound, and the engine supplies the zero bytes as it writes.
    zkdb_bind_zeroblob(object, 2, size);
    Run(object);
}

void VolumeWriter::Commit()
{
    // The statements are gone before COMMIT, so an Add call after this point trips its assert. If
    // COMMIT throws, the connection is still open and the destructor closes it.
    zkdb_finalize(picture);
    zkdb_finalize(node);
    zkdb_finalize(object);
    picture = node = object = nullptr;
    Exec("COMMIT");
    Close();
}
