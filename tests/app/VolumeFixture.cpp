/*
 * Writes small keyed database files and builds the pictures, sheet documents and rows they hold.
 * WriteVolume creates the tables and inserts the rows of a VolumeSpec in one transaction;
 * ExecOnVolume later changes such a file and must be given the same key. SampleVolume fills a spec
 * with the help of PngBytes and SheetDocument. A failed call that goes through Check throws, and
 * the Connection and Statement destructors then release the handles.
 */
#include "VolumeFixture.h"

#include "SheetDocument.h"
#include "VolumeFormat.h"
#include "zkdb.h"

#include <QBuffer>
#include <QImage>

#include <stdexcept>

namespace apptest {

namespace {

// Declare it before any Statement on it: destruction runs in reverse, and the engine will not
// close a connection that still has unfinalised statements.
struct Connection
{
    sqlite3* db = nullptr;
    ~Connection() { zkdb_close(db); }
};

// SQLITE_DONE passes because a finished insert returns it from step. A returned row counts as a
// failure, so this suits statements without results.
void Check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + zkdb_errmsg(db));
}

void Exec(sqlite3* db, const std::string& sql)
{
    Check(db, zkdb_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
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
    void Blob(int index, const void* data, std::size_t size)
    {
        // Binding a null pointer stores NULL even with size 0, and an empty vector's data() may be
        // null. Pointing at a dummy byte stores a zero-length blob instead, which keeps "empty"
        // apart from NULL.
        static const char none = 0;
        Check(db,
              zkdb_bind_blob(stmt, index, size ? data : &none, static_cast<int>(size),
                             SQLITE_TRANSIENT),
              "bind");
    }
    // Reset alone keeps the old bindings. Clearing them makes a parameter that the next row leaves
    // unbound NULL, not the previous row's value.
    void Run()
    {
        Check(db, zkdb_step(stmt), "step");
        zkdb_reset(stmt);
        zkdb_clear_bindings(stmt);
    }
};

} // namespace

void WriteVolume(const std::filesystem::path& file, const VolumeSpec& spec, const std::string& key)
{
    Connection c;
    Check(c.db,
          zkdb_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          "open");
    // The key has to be set before the first statement touches the file.
    Check(c.db, zkdb_key(c.db, key.data(), static_cast<int>(key.size())), "key");
    // One transaction for tables and rows: if something throws before COMMIT, closing the
    // connection rolls it all back.
    Exec(c.db, "BEGIN");
    Exec(c.db, LooseVolumeTablesSql);
    if (spec.bIndex)
        Exec(c.db, TreeIndexSql);

    Statement image(c.db, "INSERT INTO treenodeimagedict(ID, Image) VALUES(?, ?)");
    for (const ImageRow& row : spec.images) {
        zkdb_bind_int(image.stmt, 1, row.id);
        // A nullopt image is left unbound and so stored as NULL; names and object data below work
        // the same way.
        if (row.image)
            image.Blob(2, row.image->data(), row.image->size());
        image.Run();
    }
    // No column list, so the seven bindings must follow the table's column order.
    Statement node(c.db, "INSERT INTO treenode VALUES(?, ?, ?, ?, ?, ?, ?)");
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
    Statement object(c.db, "INSERT INTO Object(id, Data) VALUES(?, ?)");
    for (const ObjectRow& row : spec.objects) {
        zkdb_bind_int(object.stmt, 1, row.id);
        if (row.data)
            object.Blob(2, row.data->constData(), static_cast<std::size_t>(row.data->size()));
        object.Run();
    }
    Exec(c.db, "COMMIT");
}

// Opens without the create flag, so a missing file throws. No transaction is begun here; unless
// sql begins one, each of its statements commits by itself.
void ExecOnVolume(const std::filesystem::path& file, const std::string& sql, const std::string& key)
{
    Connection c;
    Check(c.db, zkdb_open_v2(file.c_str(), &c.db, SQLITE_OPEN_READWRITE, nullptr), "open");
    Check(c.db, zkdb_key(c.db, key.data(), static_cast<int>(key.size())), "key");
    Exec(c.db, sql);
}

Bytes PngBytes(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// Each sheet is 4 columns by 6 rows, with its name as text in a cell at the default position and
// 42 at column 1, row 1, set both as text and as number.
QByteArray SheetDocument(const std::vector<QString>& sheetNames)
{
    zksheet::Document doc;
    for (const QString& name : sheetNames) {
        zksheet::Sheet sheet;
        sheet.name = name;
        sheet.cols = 4;
        sheet.rows = 6;
        sheet.showTopLabel = false;
        sheet.showSideLabel = true;
        zksheet::Cell title;
        title.text = name;
        title.input = zksheet::kInputOverlayText;
        sheet.setCell(title);
        zksheet::Cell value;
        value.col = 1;
        value.row = 1;
        value.text = QStringLiteral("42");
        value.number = 42;
        sheet.setCell(value);
        doc.sheets.push_back(std::move(sheet));
    }
    return zksheet::writeDocument(doc);
}

VolumeSpec SampleVolume()
{
    VolumeSpec v;
    v.images = {
        {10, PngBytes(Qt::red)},
        {20, PngBytes(Qt::green)},
        {30, PngBytes(Qt::blue)},
        {40, Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'}},
        {50, std::nullopt},
        {60, Bytes{}},
        {70, PngBytes(Qt::yellow, 32, 32)},
    };
    // Fields are id, parent, type, picture position, name, object id and tree, which defaults to
    // 1. So {5, 3, 2, 3, ..., 1} is node 5 under node 3, of type 2, with the third picture and
    // object 1.
    v.nodes = {
        {1, 0, 1, 1, "一号楼", 0},     {2, 0, 1, 1, "竣工资料", 0},   {3, 1, 1, 1, "基础", 0},
        {4, 1, 1, 1, "空目录", 0},     {5, 3, 2, 3, "开工报告", 1},   {6, 3, 2, 3, "验槽记录", 2},
        {7, 2, 2, 3, std::nullopt, 3}, {8, 2, 2, 3, "封面", 4},       {9, 0, 1, 1, "顶层空", 0},
        {10, 0, 2, 3, "三页表", 5},    {11, 0, 1, 1, "别的树", 0, 2}, {12, 0, 2, 4, "坏图", 0},
        {13, 0, 2, 7, "大图", 0},      {14, 0, 2, 3, "两页表", 6},    {15, 0, 2, 3, "负号", -1},
        {16, 0, 2, 0, "无图", 0},
    };
    // Id 3 is left out on purpose of node 7, which refers to it. Id 2 is stored as NULL, while id
    // 4 holds an empty array and becomes a zero-length blob.
    v.objects = {
        {1, SheetDocument({QStringLiteral("开工报告")})},
        {2, std::nullopt},
        {4, QByteArray()},
        {5,
         SheetDocument({QStringLiteral("封面"), QStringLiteral("正文"), QStringLiteral("附表")})},
        {6, SheetDocument({QStringLiteral("甲"), QStringLiteral("乙")})},
    };
    return v;
}

} // namespace apptest
