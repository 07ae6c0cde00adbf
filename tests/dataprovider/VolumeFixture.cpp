#include "VolumeFixture.h"

#include <zkdb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fixture {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zkviewer-test-XXXXXX");
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Connection::Connection(const std::string& path, const char* key)
{
    const int rc =
        zkdb_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error(db ? zkdb_errmsg(db) : "out of memory");
    if (key && zkdb_key(db, key, static_cast<int>(std::strlen(key))) != SQLITE_OK)
        throw std::runtime_error(zkdb_errmsg(db));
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

void MakeVolume(const std::string& path, const char* key, const std::string& sql)
{
    Connection(path, key).Exec(sql);
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& text)
{
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void WriteKeyFile(const std::string& path, const std::string& text)
{
    WriteFile(path, text);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
}

} // namespace fixture
