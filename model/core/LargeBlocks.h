#pragma once

// Memory for big pictures. A picture's buffer is written from end to end right after it is
// allocated; in 4 KiB pages each page costs a fault on that first write, and for a picture of
// hundreds of MiB the faults cost many times the writing itself. Blocks of 2 MiB and more are
// therefore aligned to 2 MiB and marked for transparent huge pages, which takes the faults down
// by a factor of 512. Smaller blocks come from the ordinary allocator.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tidemoor {

// Blocks of this size and more get huge pages.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

template <class T> class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }

    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) = default;
};

// The bytes of a picture.
using PixelBytes = std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>>;

} // namespace tidemoor
