#include "VolumeFixture.h"

#include "VolumeFormat.h"
#include "zkdb.h"

#include <cstring>
#include <stdexcept>

namespace zktest {

namespace {

void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " +
                                 (db ? zkdb_errmsg(db) : "out of memory"));
}

struct Statement
{
    zkdb_stmt* stmt = nullptr;
    sqlite3* db = nullptr;
    Statement(sqlite3* connection, const char* sql) : db(connection)
    {
        Check(db, zkdb_prepare_v2(db, sql, -1, &stmt, nullptr), sql);
    }
    ~Statement() { zkdb_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void Blob(int index, const void* data, std::size_t size)
    {
        // An empty blob is bound as one, not as NULL.
        static const char none = 0;
        Check(db,
              zkdb_bind_blob(stmt, index, size ? data : &none, static_cast<int>(size),
                             SQLITE_TRANSIENT),
              "bind");
    }
    void Run()
    {
        Check(db, zkdb_step(stmt), "step");
        zkdb_reset(stmt);
        zkdb_clear_bindings(stmt);
    }
};

} // namespace

Connection::Connection(const std::filesystem::path& file, const char* key, bool bCreate)
{
    const int flags = SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0);
    const int rc = zkdb_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? zkdb_errmsg(db) : "out of memory";
        zkdb_close(db);
        throw std::runtime_error(message);
    }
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
        const std::string message = error ? error : zkdb_errmsg(db);
        zkdb_free(error);
        throw std::runtime_error(message);
    }
}

void WriteVolume(const std::filesystem::path& file, const VolumeSpec& spec, const char* key)
{
    Connection c(file, key);
    sqlite3* db = c.Handle();
    c.Exec("BEGIN");
    c.Exec(LooseVolumeTablesSql);
    if (spec.bIndex)
        c.Exec(TreeIndexSql);

    Statement image(
        db, (std::string("INSERT INTO ") + NodeImageTable + "(ID, Image) VALUES(?, ?)").c_str());
    for (const ImageRow& row : spec.images) {
        zkdb_bind_int(image.stmt, 1, row.id);
        if (row.image)
            image.Blob(2, row.image->data(), row.image->size());
        image.Run();
    }
    Statement node(db, (std::string("INSERT INTO ") + TreeNodeTable +
                        "(ID, ParentID, TreeNodeTypeID, ImageID, NodeName, ObjectID, treeid) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?)")
                           .c_str());
    for (const NodeRow& row : spec.nodes) {
        zkdb_bind_int(node.stmt, 1, row.id);
        zkdb_bind_int(node.stmt, 2, row.parentId);
        zkdb_bind_int(node.stmt, 3, row.type);
        zkdb_bind_int(node.stmt, 4, row.imageId);
        if (row.name)
            zkdb_bind_text(node.stmt, 5, row.name->c_str(), static_cast<int>(row.name->size()),
                           SQLITE_TRANSIENT);
        zkdb_bind_int(node.stmt, 6, row.objectId);
        zkdb_bind_int(node.stmt, 7, row.treeId);
        node.Run();
    }
    Statement object(
        db, (std::string("INSERT INTO ") + ObjectTable + "(id, Data) VALUES(?, ?)").c_str());
    for (const ObjectRow& row : spec.objects) {
        zkdb_bind_int(object.stmt, 1, row.id);
        if (row.data)
            object.Blob(2, row.data->constData(), static_cast<std::size_t>(row.data->size()));
        object.Run();
    }
    c.Exec("COMMIT");
}

void MakeVolume(const std::filesystem::path& file, const char* key, const std::string& sql)
{
    Connection(file, key).Exec(sql);
}

void ExecOnVolume(const std::filesystem::path& file, const std::string& sql, const char* key)
{
    Connection(file, key, false).Exec(sql);
}

} // namespace zktest
