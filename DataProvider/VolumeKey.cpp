/*
 * Takes the volume key from one of two environment variables, holding either the key's text or the
 * path of a file with it. Both routes end in FromText, which checks the text, and a failure throws
 * EZKDBError naming the setting but not the key. Key objects and the file's read buffer are wiped
 * through WipeMemory when they end, and a moved-from key at once.
 */
#include "VolumeKey.h"

#include "ZkdbError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

void WipeMemory(void* p, std::size_t n) noexcept
{
    // A plain memset of memory about to die may be optimised away; explicit_bzero is not.
    explicit_bzero(p, n);
}

namespace {

bool IsPrintableAscii(std::string_view text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e)
            return false;
    }
    return true;
}

struct FileCloser
{
    // unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// Wipes a read buffer on every way out.
template <std::size_t N> struct WipedBuffer
{
    std::array<char, N> data{};
    ~WipedBuffer() { WipeMemory(data.data(), data.size()); }
};

VolumeKey KeyFromFile(const char* path)
{
    const std::string setting = VolumeKey::EnvKeyFile;
    if (*path == '\0')
        throw EZKDBError(setting + " is set but empty");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        throw EZKDBError(setting + ": cannot read the key file",
                         std::string(path) + ": " + std::strerror(errno));
    // Anything longer than a key, a CR and an LF is wrong anyway; read one byte
    // more so that such a file is rejected rather than cut short.
    WipedBuffer<VolumeKey::Size + 3> buffer;
    // With a Size of 16 the buffer holds 19 bytes. A key with CR and LF reads as 18 and is
    // stripped to 16; a read that fills all 19 keeps at least 17 and FromText rejects it.
    const std::size_t n = std::fread(buffer.data.data(), 1, buffer.data.size(), file.get());
    if (std::ferror(file.get()))
        throw EZKDBError(setting + ": cannot read the key file",
                         std::string(path) + ": " + std::strerror(errno));
    std::string_view text(buffer.data.data(), n);
    // CR LF is tried first, since removing the LF alone would leave the CR counted as part of the
    // key. Only one line ending is removed.
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    return VolumeKey::FromText(text, setting);
}

} // namespace

VolumeKey VolumeKey::FromText(std::string_view text, std::string_view setting)
{
    if (text.size() != Size || !IsPrintableAscii(text))
        throw EZKDBError(std::string(setting) + " must hold exactly 16 printable ASCII characters");
    VolumeKey key;
    std::memcpy(key.bytes.data(), text.data(), Size);
    return key;
}

VolumeKey VolumeKey::FromEnvironment()
{
    const char* direct = std::getenv(EnvKey);
    const char* file = std::getenv(EnvKeyFile);
    // A variable that is set but empty counts as set here.
    if (direct && file)
        throw EZKDBError(std::string("both ") + EnvKey + " and " + EnvKeyFile +
                         " are set; set only one");
    if (direct)
        return FromText(direct, EnvKey);
    if (file)
        return KeyFromFile(file);
    throw EZKDBError(std::string("no volume key: set ") + EnvKey + " or " + EnvKeyFile);
}

VolumeKey::VolumeKey(VolumeKey&& other) noexcept : bytes(other.bytes)
{
    // The array's bytes are copied, not moved, so the source must be wiped to leave one holder of
    // the key.
    other.Wipe();
}

VolumeKey& VolumeKey::operator=(VolumeKey&& other) noexcept
{
    // Without this test a self-assignment would wipe the key it should keep.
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
