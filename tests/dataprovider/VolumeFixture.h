// Small volumes for tests, made with the engine directly.
#pragma once

#include <string>

struct sqlite3;

namespace fixture {

// The key test volumes are enciphered with.
inline constexpr const char* TestKey = "test-key-0123456";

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

} // namespace fixture
