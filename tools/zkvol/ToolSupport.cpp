#include "ToolSupport.h"

#include "Command.h"

#include "Unit_DataBase.h"
#include "VolumeKey.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every plain SQLite database starts so; a volume's first bytes are enciphered,
// or the engine's own header string when it has no cipher.
constexpr std::string_view SqliteHeader{"SQLite format 3\0", 16};

} // namespace

std::optional<std::string> NotAVolume(const std::string& path)
{
    // Non-blocking, so that a FIFO in its place cannot hang the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    const bool bFile = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool bEmpty = bFile && st.st_size == 0;
    std::array<char, SqliteHeader.size()> head{};
    ssize_t n = -1;
    if (bFile && !bEmpty) {
        do {
            n = pread(fd, head.data(), head.size(), 0);
        } while (n < 0 && errno == EINTR);
    }
    close(fd);
    if (!bFile)
        return "not a regular file, not a volume";
    if (bEmpty)
        return "an empty file, not a volume";
    if (n == static_cast<ssize_t>(head.size()) &&
        std::string_view(head.data(), head.size()) == SqliteHeader)
        return "a plain SQLite database, not a volume";
    return std::nullopt;
}

std::unique_ptr<TDataBase> OpenVolumeReadOnly(const std::string& path, bool bNoKey)
{
    if (const auto reason = NotAVolume(path))
        throw ToolError(path + ": " + *reason);
    if (bNoKey)
        return std::make_unique<TDataBase>(path, nullptr);
    const VolumeKey key = VolumeKey::FromEnvironment();
    return std::make_unique<TDataBase>(path, &key);
}

std::string EscapeField(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
