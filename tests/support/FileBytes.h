// Whole files in and out, for tests that compare or damage bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zktest {

// Empty when the file cannot be read.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);
// A key file as the key settings accept it: readable by its owner only.
void WriteKeyFile(const std::filesystem::path& path, const std::string& text);

} // namespace zktest
