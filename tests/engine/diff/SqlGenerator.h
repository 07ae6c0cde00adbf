// A grammar of SQL scripts driven by a string of bytes: each byte picks the
// next production, so that a fuzzer mutates scripts by mutating bytes and a
// byte string replays as the same script. Names reserved by an engine are
// written with a mark in place of the prefix and rendered per engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace enginediff {

// Stands for the reserved-name prefix in lower case ("sqlite_", "zkdb_").
constexpr char kPrefixMark = '\x01';
// Stands for it in upper case.
constexpr char kUpperPrefixMark = '\x02';

struct Script
{
    int pageSize = 1024;
    // Settings that must come before the first table, then the statements.
    std::vector<std::string> statements;
};

Script GenerateScript(const std::uint8_t* data, std::size_t size);

// The statement with the marks replaced by the given lower-case prefix.
std::string RenderPrefix(const std::string& sql, const std::string& prefix);

} // namespace enginediff
