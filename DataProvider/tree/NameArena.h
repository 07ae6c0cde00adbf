// Node names kept side by side in blocks that never move: a name's view stays
// valid for as long as its arena lives. A whole tree's names are one arena,
// which the tree and the tree model share instead of each holding a copy.
#pragma once

#include "DataProvider/memory/LargeAllocator.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <string_view>
#include <vector>

namespace largealloc {

// Blocks of 2 MB and more in mappings of their own, marked for huge pages:
// a million names fill a few such blocks instead of thousands of small pages.
class TLargeBlocks final : public std::pmr::memory_resource
{
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (bytes >= HugePage && alignment <= HugePage)
            return Map(bytes);
        return ::operator new(bytes, std::align_val_t(alignment));
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override
    {
        if (bytes >= HugePage && alignment <= HugePage)
            Unmap(p, bytes);
        else
            ::operator delete(p, std::align_val_t(alignment));
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }
};

inline std::pmr::memory_resource* LargeBlocks() noexcept
{
    static TLargeBlocks blocks;
    return &blocks;
}

} // namespace largealloc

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
        return {at, name.size()};
    }

    // The names of another arena live as long as this one: a tree read in
    // parts keeps one arena for all.
    void Keep(std::shared_ptr<const TNameArena> other) { vKept.push_back(std::move(other)); }

private:
    std::vector<std::shared_ptr<const TNameArena>> vKept;
    // Blocks grow geometrically from a small first one: a read of a few rows
    // stays small, a million rows take a few dozen blocks.
    std::pmr::monotonic_buffer_resource memory{1024, largealloc::LargeBlocks()};
};
