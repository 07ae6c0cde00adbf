// Node names kept side by side in blocks that never move: a name's view stays
// valid for as long as its arena lives. A whole tree's names are one arena,
// which the tree and the tree model share instead of each holding a copy.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory_resource>
#include <string_view>

class TNameArena
{
public:
    TNameArena() = default;
    TNameArena(const TNameArena&) = delete;
    TNameArena& operator=(const TNameArena&) = delete;

    std::string_view Add(std::string_view name)
    {
        if (name.empty())
            return {};
        auto* at = static_cast<char*>(memory.allocate(name.size(), 1));
        std::memcpy(at, name.data(), name.size());
        nBytes += name.size();
        return {at, name.size()};
    }

    // The bytes of all the names together.
    std::size_t Bytes() const noexcept { return nBytes; }

private:
    // Blocks grow geometrically from a small first one: a read of a few rows
    // stays small, a million rows take a few dozen blocks.
    std::pmr::monotonic_buffer_resource memory{1024};
    std::size_t nBytes = 0;
};
