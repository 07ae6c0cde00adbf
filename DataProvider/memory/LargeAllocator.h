// An allocator for the arrays that hold a whole tree: a million records fill
// tens of thousands of small pages, and faulting them in one by one costs
// more than filling them. Arrays of 2 MB and more get pages of their own,
// aligned and marked for the kernel's huge pages; smaller ones come from the
// ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace largealloc {

inline constexpr std::size_t HugePage = std::size_t(2) << 20;

inline std::size_t Rounded(std::size_t bytes) noexcept
{
    return (bytes + HugePage - 1) & ~(HugePage - 1);
}

inline void* Map(std::size_t bytes)
{
    const std::size_t length = Rounded(bytes);
    // One huge page more, so that an aligned start lies inside.
    void* raw = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + HugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only advice: without huge pages the memory works all the same.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void Unmap(void* p, std::size_t bytes) noexcept
{
    munmap(p, Rounded(bytes));
}

} // namespace largealloc

template <class T> struct TLargeAllocator
{
    using value_type = T;

    TLargeAllocator() noexcept = default;
    template <class U> TLargeAllocator(const TLargeAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > (std::numeric_limits<std::size_t>::max() - 2 * largealloc::HugePage) / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < largealloc::HugePage)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(largealloc::Map(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < largealloc::HugePage)
            std::allocator<T>().deallocate(p, n);
        else
            largealloc::Unmap(p, n * sizeof(T));
    }

    template <class U> bool operator==(const TLargeAllocator<U>& /*other*/) const noexcept
    {
        return true;
    }
};

// A vector whose storage comes from TLargeAllocator.
template <class T> using TLargeVector = std::vector<T, TLargeAllocator<T>>;
