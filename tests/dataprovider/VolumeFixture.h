// Small volumes for tests, made with the engine directly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace fixture {

// The key test volumes are enciphered with.
inline constexpr const char* TestKey = "test-key-0123456";

// A fresh folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const noexcept { return path; }
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// Makes a database file at path by running sql; key null makes it plain.
// Throws std::runtime_error with the engine's message on failure.
void MakeVolume(const std::string& path, const char* key, const std::string& sql);

// An open read-write connection, closed on destruction, for tests that need
// one (locks, statements left behind).
class Connection
{
public:
    Connection(const std::string& path, const char* key);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const noexcept { return db; }
    void Exec(const std::string& sql);

private:
    sqlite3* db = nullptr;
};

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
// A key file as the key settings accept it: readable by its owner only.
void WriteKeyFile(const std::string& path, const std::string& text);

} // namespace fixture
