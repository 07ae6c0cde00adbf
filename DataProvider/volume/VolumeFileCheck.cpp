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

// A volume is whole pages of at least this size.
constexpr long long SmallestPage = 512;

// Enough of a file's start to tell the kinds below apart.
constexpr std::size_t HeadBytes = 64;

struct TMagic
{
    std::string_view bytes;
    std::size_t offset;
    ENotAVolume::Kind kind;
    const char* reason;
};

// Signatures of at least four bytes: a volume's enciphered start matches one
// by chance about once in four thousand million keys.
constexpr TMagic Magics[] = {
    {SqliteHeader, 0, ENotAVolume::Kind::PlainSqlite, "a plain SQLite database"},
    {{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8},
     0,
     ENotAVolume::Kind::OfficeDocument,
     "an Office document (compound file)"},
    {"PK\x03\x04", 0, ENotAVolume::Kind::ZipArchive, "a ZIP archive"},
    {"PK\x05\x06", 0, ENotAVolume::Kind::ZipArchive, "a ZIP archive"},
    {"%PDF-", 0, ENotAVolume::Kind::PdfDocument, "a PDF document"},
    {"\x89PNG\r\n\x1A\n", 0, ENotAVolume::Kind::Image, "a PNG image"},
    {"\xFF\xD8\xFF\xE0", 0, ENotAVolume::Kind::Image, "a JPEG image"},
    {"\xFF\xD8\xFF\xE1", 0, ENotAVolume::Kind::Image, "a JPEG image"},
    {"\xFF\xD8\xFF\xDB", 0, ENotAVolume::Kind::Image, "a JPEG image"},
    {"\xFF\xD8\xFF\xEE", 0, ENotAVolume::Kind::Image, "a JPEG image"},
    {"GIF87a", 0, ENotAVolume::Kind::Image, "a GIF image"},
    {"GIF89a", 0, ENotAVolume::Kind::Image, "a GIF image"},
    {{"II*\0", 4}, 0, ENotAVolume::Kind::Image, "a TIFF image"},
    {{"MM\0*", 4}, 0, ENotAVolume::Kind::Image, "a TIFF image"},
    {"WEBP", 8, ENotAVolume::Kind::Image, "a WebP image"},
};

// What the first bytes say the file is, if they say it.
std::optional<TNotAVolume> KindByMagic(std::string_view head, long long size)
{
    for (const TMagic& magic : Magics)
        if (head.size() >= magic.offset + magic.bytes.size() &&
            head.substr(magic.offset, magic.bytes.size()) == magic.bytes) {
            std::string reason = magic.reason;
            // Word, Excel and PowerPoint files are ZIP archives that list their
            // content types first.
            constexpr std::string_view ContentTypes = "[Content_Types].xml";
            if (magic.kind == ENotAVolume::Kind::ZipArchive &&
                head.size() >= 30 + ContentTypes.size() &&
                head.substr(30, ContentTypes.size()) == ContentTypes)
                return TNotAVolume{ENotAVolume::Kind::OfficeDocument,
                                   "an Office document (ZIP), not a volume"};
            if (magic.offset == 8 && head.substr(0, 4) != "RIFF")
                continue;
            return TNotAVolume{magic.kind, reason + ", not a volume"};
        }
    // A BMP file names its own size right after its two letters.
    if (head.size() >= 6 && head.substr(0, 2) == "BM") {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
        const long long stated =
            byte(2) | (byte(3) << 8) | (byte(4) << 16) | (static_cast<long long>(byte(5)) << 24);
        if (stated == size)
            return TNotAVolume{ENotAVolume::Kind::Image, "a BMP image, not a volume"};
    }
    return std::nullopt;
}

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
    const long long size = bFile ? static_cast<long long>(st.st_size) : 0;
    std::array<char, HeadBytes> head{};
    ssize_t n = -1;
    if (bFile && size > 0) {
        do {
            n = pread(fd, head.data(), head.size(), 0);
        } while (n < 0 && errno == EINTR);
    }
    close(fd);
    using Kind = ENotAVolume::Kind;
    if (!bFile)
        return TNotAVolume{Kind::NotRegularFile, "not a regular file, not a volume"};
    if (size == 0)
        return TNotAVolume{Kind::EmptyFile, "an empty file, not a volume"};
    if (n > 0)
        if (auto known = KindByMagic(std::string_view(head.data(), std::size_t(n)), size))
            return known;
    if (size < SmallestPage)
        return TNotAVolume{Kind::ShorterThanPage,
                           std::to_string(size) + " bytes, shorter than a page, not a volume"};
    // Every page size is a multiple of the smallest.
    if (size % SmallestPage != 0)
        return TNotAVolume{Kind::PartialPage,
                           std::to_string(size) +
                               " bytes, not a whole number of pages, not a volume"};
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
