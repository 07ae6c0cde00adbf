// An array of plain records that grows without copying: small, it lives on the
// heap; from 2 MB on, in a mapping of its own that the kernel moves to a larger
// place page table by page table, so its pages are neither copied nor touched
// again. A million-row tree grows into one such array.
#pragma once

#include "DataProvider/memory/LargeAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

template <class T> class TGrowingArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TGrowingArray() = default;
    TGrowingArray(const TGrowingArray&) = delete;
    TGrowingArray& operator=(const TGrowingArray&) = delete;
    TGrowingArray(TGrowingArray&& other) noexcept { *this = std::move(other); }
    TGrowingArray& operator=(TGrowingArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            pData = std::exchange(other.pData, nullptr);
            nSize = std::exchange(other.nSize, 0);
            nCapacity = std::exchange(other.nCapacity, 0);
        }
        return *this;
    }
    ~TGrowingArray() { Free(); }

    T& emplace_back()
    {
        if (nSize == nCapacity)
            Grow(nSize + 1);
        return *new (pData + nSize++) T{};
    }
    void push_back(const T& value) { emplace_back() = value; }
    // Grows by value-initialised records, or drops the last ones.
    void resize(std::size_t size)
    {
        if (size > nCapacity)
            Grow(size);
        for (std::size_t i = nSize; i < size; ++i)
            new (pData + i) T{};
        nSize = size;
    }

    std::size_t size() const noexcept { return nSize; }
    bool empty() const noexcept { return nSize == 0; }
    T* data() noexcept { return pData; }
    const T* data() const noexcept { return pData; }
    T& operator[](std::size_t i) noexcept { return pData[i]; }
    const T& operator[](std::size_t i) const noexcept { return pData[i]; }
    T* begin() noexcept { return pData; }
    T* end() noexcept { return pData + nSize; }
    const T* begin() const noexcept { return pData; }
    const T* end() const noexcept { return pData + nSize; }
    operator std::span<const T>() const noexcept { return {pData, nSize}; }

private:
    static constexpr std::size_t MappedBytes = largealloc::HugePage;

    static bool Mapped(std::size_t capacity) noexcept
    {
        return capacity * sizeof(T) >= MappedBytes;
    }

    void Grow(std::size_t needed)
    {
        if (needed > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T))
            throw std::bad_array_new_length();
        std::size_t capacity = nCapacity == 0 ? 16 : nCapacity * 2;
        while (capacity < needed)
            capacity *= 2;
        const std::size_t bytes = capacity * sizeof(T);
        if (!Mapped(capacity)) {
            void* grown = std::realloc(pData, bytes);
            if (!grown)
                throw std::bad_alloc();
            pData = static_cast<T*>(grown);
        } else if (!Mapped(nCapacity)) {
            auto* mapped = static_cast<T*>(largealloc::Map(bytes));
            if (nSize > 0)
                std::memcpy(static_cast<void*>(mapped), pData, nSize * sizeof(T));
            std::free(pData);
            pData = mapped;
        } else {
            // The old pages move to the new place as they are.
            void* moved = mremap(pData, largealloc::Rounded(nCapacity * sizeof(T)),
                                 largealloc::Rounded(bytes), MREMAP_MAYMOVE);
            if (moved == MAP_FAILED)
                throw std::bad_alloc();
            madvise(moved, largealloc::Rounded(bytes), MADV_HUGEPAGE);
            pData = static_cast<T*>(moved);
        }
        nCapacity = capacity;
    }

    void Free() noexcept
    {
        if (Mapped(nCapacity))
            largealloc::Unmap(pData, nCapacity * sizeof(T));
        else
            std::free(pData);
        pData = nullptr;
        nSize = nCapacity = 0;
    }

    T* pData = nullptr;
    std::size_t nSize = 0;
    std::size_t nCapacity = 0;
};
