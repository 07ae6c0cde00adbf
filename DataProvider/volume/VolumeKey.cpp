/*
 * Obtains the 16-byte volume key from one of two environment settings, either directly as text or
 * by way of a file, and wipes the copies it makes itself. FromEnvironment picks the source, the
 * file route checks and reads the file into a self-wiping buffer, and both routes end in FromText,
 * which alone decides whether the text is a valid key. Each failure leaves as an EVolumeKeyError
 * that names the setting and not the text that was refused.
 */
#include "DataProvider/volume/VolumeKey.h"

#include "DataProvider/volume/VolumeErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

void WipeMemory(void* p, std::size_t n) noexcept
{
    explicit_bzero(p, n);
}

namespace {

bool IsPrintableAscii(std::string_view text)
{
    // Accepts 0x20 (space) through 0x7e (tilde), so tabs, line ends, NUL and bytes of multi-byte
    // characters are refused.
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e)
            return false;
    }
    return true;
}

struct FileCloser
{
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// Wipes a read buffer on every way out.
template <std::size_t N> struct WipedBuffer
{
    std::array<char, N> data{};
    ~WipedBuffer() { WipeMemory(data.data(), data.size()); }
};

struct FdCloser
{
    int fd;
    // Closes the descriptor on every way out of the reader, including the throws.
    ~FdCloser() { close(fd); }
};

std::string ModeText(mode_t mode)
{
    // The mask leaves at most four octal digits, so the text and its terminator fit in 8 bytes;
    // 0640 gives "0640".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Read with plain system calls, so that no stdio buffer keeps a copy of the
// key, and refused like an ssh private key when others may get at it.
VolumeKey KeyFromFile(const char* path)
{
    const std::string setting = VolumeKey::EnvKeyFile;
    if (*path == '\0')
        throw EVolumeKeyError(setting + " is set but empty");
    const auto cannotRead = [&](int error) {
        return EVolumeKeyError(setting + ": cannot read the key file",
                               std::string(path) + ": " + std::strerror(error));
    };
    // Non-blocking, so that a FIFO in its place cannot hang the open.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw cannotRead(errno);
    const FdCloser closer{fd};
    struct stat st
    {
    };
    // Checks the open descriptor and not the path, so the file judged here is the one read below
    // even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0)
        throw cannotRead(errno);
    if (!S_ISREG(st.st_mode))
        throw EVolumeKeyError(setting + ": the key file is not a regular file", path);
    // Any group or other bit is enough to refuse: 0640 & 0077 leaves 0040, while 0600 and 0400
    // leave nothing.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw EVolumeKeyError(setting + ": the key file may be read by others",
                              std::string(path) + " has mode " + ModeText(st.st_mode) +
                                  "; make it private with: chmod 600 " + path,
                              TZKDBErrorKind::KeyFileExposed)
            .WithKeyFile(path);
    // Anything longer than a key, a CR and an LF is wrong anyway; read one byte
    // more so that such a file is rejected rather than cut short.
    WipedBuffer<VolumeKey::Size + 3> buffer;
    std::size_t n = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it repeats
    // until end of file or a full buffer.
    while (n < buffer.data.size()) {
        const ssize_t got = read(fd, buffer.data.data() + n, buffer.data.size() - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw cannotRead(errno);
        if (got == 0)
            break;
        n += static_cast<std::size_t>(got);
    }
    // At most one line end is dropped: 16 characters plus CR LF are 18 bytes and leave 16. A full
    // buffer of 19 bytes still leaves at least 17, which FromText refuses.
    std::string_view text(buffer.data.data(), n);
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    return VolumeKey::FromText(text, setting);
}

} // namespace

EVolumeKeyError::EVolumeKeyError(const std::string& message, std::string cause, TZKDBErrorKind kind)
    : EZKDBError(kind, message, std::move(cause))
{
}

EVolumeKeyError& EVolumeKeyError::WithKeyFile(std::string path)
{
    // Returns the object itself, so the call can be chained within a throw expression.
    strKeyFile = std::move(path);
    return *this;
}

VolumeKey VolumeKey::FromText(std::string_view text, std::string_view setting)
{
    // The exact length check also keeps the memcpy below within both buffers.
    if (text.size() != Size || !IsPrintableAscii(text))
        throw EVolumeKeyError(std::string(setting) +
                              " must hold exactly 16 printable ASCII characters");
    VolumeKey key;
    std::memcpy(key.bytes.data(), text.data(), Size);
    return key;
}

VolumeKey VolumeKey::FromEnvironment()
{
    const char* direct = std::getenv(EnvKey);
    const char* file = std::getenv(EnvKeyFile);
    // A variable that is set but empty still counts as set here; an empty key then fails the
    // length check in FromText.
    if (direct && file)
        throw EVolumeKeyError(std::string("both ") + EnvKey + " and " + EnvKeyFile +
                              " are set; set only one");
    if (direct)
        return FromText(direct, EnvKey);
    if (file)
        return KeyFromFile(file);
    throw EVolumeKeyError(std::string("no volume key: set ") + EnvKey + " or " + EnvKeyFile);
}

// Moving an array of bytes only copies them, so the source has to be wiped explicitly to leave one
// key behind.
VolumeKey::VolumeKey(VolumeKey&& other) noexcept : bytes(other.bytes)
{
    other.Wipe();
}

VolumeKey& VolumeKey::operator=(VolumeKey&& other) noexcept
{
    // Without this test, assigning a key to itself would wipe it.
    if (this != &other) {
        bytes = other.bytes;
        other.Wipe();
    }
    return *this;
}

VolumeKey::~VolumeKey()
{
    Wipe();
}

void VolumeKey::Wipe() noexcept
{
    WipeMemory(bytes.data(), bytes.size());
}
