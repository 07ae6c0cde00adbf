#include "BenchVolumes.h"

#include "SheetDocument.h"
#include "VolumeFormat.h"
#include "zkdb.h"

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

class Writer
{
public:
    explicit Writer(const fs::path& file) : target(file), temp(file.string() + ".part")
    {
        fs::remove(temp);
        Check(zkdb_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
        Check(zkdb_key(db, BenchKey.data(), static_cast<int>(BenchKey.size())));
        Exec("PRAGMA journal_mode=OFF");
        Exec("BEGIN");
        Exec(LooseVolumeTablesSql);
        for (const QColor colour : {QColor(0xd9a441), QColor(0xf0c674), QColor(0x5b8fd6)}) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(colour);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            zkdb_stmt* s = Prepare("INSERT INTO treenodeimagedict VALUES(NULL, ?)");
            zkdb_bind_blob(s, 1, png.constData(), static_cast<int>(png.size()), SQLITE_TRANSIENT);
            Step(s);
            zkdb_finalize(s);
        }
        node = Prepare("INSERT INTO treenode VALUES(?, ?, ?, ?, ?, ?, 1)");
        object = Prepare("INSERT INTO Object VALUES(?, ?)");
    }
    ~Writer()
    {
        zkdb_finalize(node);
        zkdb_finalize(object);
        zkdb_close(db);
    }

    void Node(int id, int parent, bool bFolder, const std::string& name, int objectId)
    {
        zkdb_bind_int(node, 1, id);
        zkdb_bind_int(node, 2, parent);
        zkdb_bind_int(node, 3, bFolder ? 1 : 2);
        zkdb_bind_int(node, 4, bFolder ? 1 : 3);
        zkdb_bind_text(node, 5, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        zkdb_bind_int(node, 6, objectId);
        Step(node);
    }
    void Object(int id, const QByteArray& data)
    {
        zkdb_bind_int(object, 1, id);
        zkdb_bind_blob(object, 2, data.constData(), static_cast<int>(data.size()), SQLITE_STATIC);
        Step(object);
    }
    void ZeroObject(int id, int size)
    {
        zkdb_bind_int(object, 1, id);
        zkdb_bind_zeroblob(object, 2, size);
        Step(object);
    }
    void Finish()
    {
        Exec("COMMIT");
        zkdb_finalize(node);
        zkdb_finalize(object);
        node = object = nullptr;
        zkdb_close(db);
        db = nullptr;
        fs::rename(temp, target);
    }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw std::runtime_error(std::string("bench volume: ") + zkdb_errmsg(db));
    }
    void Exec(const char* sql) { Check(zkdb_exec(db, sql, nullptr, nullptr, nullptr)); }
    zkdb_stmt* Prepare(const char* sql)
    {
        zkdb_stmt* s = nullptr;
        Check(zkdb_prepare_v2(db, sql, -1, &s, nullptr));
        return s;
    }
    void Step(zkdb_stmt* s)
    {
        Check(zkdb_step(s));
        zkdb_reset(s);
        zkdb_clear_bindings(s);
    }

    fs::path target;
    fs::path temp;
    sqlite3* db = nullptr;
    zkdb_stmt* node = nullptr;
    zkdb_stmt* object = nullptr;
};

} // namespace

fs::path BigVolume()
{
    const fs::path file = Folder() / "big-1g.zkv4";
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
    int id = 0;
    for (int a = 0; a < 100; ++a) {
        const int top = ++id;
        w.Node(top, 0, true, "单位工程 " + std::to_string(a), 0);
        for (int b = 0; b < 10; ++b) {
            const int mid = ++id;
            w.Node(mid, top, true, "分部工程 " + std::to_string(b), 0);
            for (int c = 0; c < 99; ++c) {
                ++id;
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
