#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The key under which volumes are enciphered. No value is built in: it comes
// from the deployment's environment. The bytes are wiped when the object goes,
// and no message ever shows them.
class VolumeKey
{
public:
    static constexpr std::size_t Size = 16;
    static constexpr const char* EnvKey = "ZKVIEWER_VOLUME_KEY";
    static constexpr const char* EnvKeyFile = "ZKVIEWER_VOLUME_KEY_FILE";

    // Reads ZKVIEWER_VOLUME_KEY or the file named by ZKVIEWER_VOLUME_KEY_FILE.
    // Throws EZKDBError naming the setting when the key is missing or malformed.
    static VolumeKey FromEnvironment();
    // Checks that text is exactly 16 printable ASCII characters; setting names
    // where the text came from, for the error message.
    static VolumeKey FromText(std::string_view text, std::string_view setting);

    VolumeKey(const VolumeKey&) = delete;
    VolumeKey& operator=(const VolumeKey&) = delete;
    VolumeKey(VolumeKey&& other) noexcept;
    VolumeKey& operator=(VolumeKey&& other) noexcept;
    ~VolumeKey();

    const unsigned char* Data() const noexcept { return bytes.data(); }

private:
    VolumeKey() = default;
    void Wipe() noexcept;

    std::array<unsigned char, Size> bytes{};
};

// Overwrites memory in a way the compiler may not drop.
void WipeMemory(void* p, std::size_t n) noexcept;
