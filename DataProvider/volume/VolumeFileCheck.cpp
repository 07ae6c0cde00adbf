#include "DataProvider/volume/VolumeFileCheck.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Every plain SQLite database starts so; a volume's first bytes are enciphered,
// or the engine's own header string when it has no cipher.
constexpr std::string_view SqliteHeader{"SQLite format 3\0", 16};

// The engine keeps a full path, and its journal's beside it, in 512 bytes.
constexpr std::size_t MaxEnginePathBytes = 512 - 8;

} // namespace

ENotAVolume::ENotAVolume(Kind kind, const std::string& cause)
    : EZKDBError(kind == Kind::PlainSqlite ? TZKDBErrorKind::PlainDatabase
                                           : TZKDBErrorKind::NotAVolume,
                 "Could not open volume", cause),
      eKind(kind)
{
}

EVolumeRefused::EVolumeRefused(const std::string& cause)
    : EZKDBError(TZKDBErrorKind::Refused, "Could not open volume", cause)
{
}

EForeignFileBeside::EForeignFileBeside(const std::string& message, const std::string& path,
                                       int code)
    : EZKDBError(TZKDBErrorKind::ForeignFileBeside, message,
                 "a file that is not a journal lies beside the volume: " + path, code)
{
}

std::optional<TNotAVolume> CheckNotAVolume(const std::string& path)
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
    using Kind = ENotAVolume::Kind;
    if (!bFile)
        return TNotAVolume{Kind::NotRegularFile, "not a regular file, not a volume"};
    if (bEmpty)
        return TNotAVolume{Kind::EmptyFile, "an empty file, not a volume"};
    if (n == static_cast<ssize_t>(head.size()) &&
        std::string_view(head.data(), head.size()) == SqliteHeader)
        return TNotAVolume{Kind::PlainSqlite, "a plain SQLite database, not a volume"};
    return std::nullopt;
}

std::string WhyFileDoesNotOpen(const std::string& path)
{
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    if (!ec && full.native().size() > MaxEnginePathBytes)
        return "the path is longer than " + std::to_string(MaxEnginePathBytes) + " bytes";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::generic_category().message(errno);
    close(fd);
    return {};
}

std::optional<std::string> ForeignFileBesideVolume(const std::string& volumePath)
{
    if (volumePath.empty())
        return std::nullopt;
    const std::string journal = volumePath + "-journal";
    // Not followed: the engine opens no link there either.
    struct stat st
    {
    };
    if (lstat(journal.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return std::nullopt;
    return journal;
}

std::optional<TFileIdentity> FileIdentityOf(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino)};
}
