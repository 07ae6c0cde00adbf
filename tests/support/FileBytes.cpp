/*
 * Reads and writes whole files as raw bytes for tests; the text and key file writers both go
 * through the byte writer.
 */
#include "FileBytes.h"

#include <fstream>
#include <iterator>

namespace zktest {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line ends unchanged.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void WriteKeyFile(const std::filesystem::path& path, const std::string& text)
{
    WriteFile(path, text);
    // Replaces all permission bits, so group and others lose access. It comes after the write
    // because the file has to exist.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
}

} // namespace zktest
