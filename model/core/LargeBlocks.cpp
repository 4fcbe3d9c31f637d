#include "model/core/LargeBlocks.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace tidemoor {

void* AllocateLargeBlock(std::size_t bytes) {
    if (bytes >= kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
        void* block = rounded >= bytes ? std::aligned_alloc(kHugePage, rounded) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        (void)::madvise(block, rounded, MADV_HUGEPAGE); // only advice: fine if refused
        return block;
    }
    return ::operator new(bytes);
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
    if (bytes >= kHugePage)
        std::free(block);
    else
        ::operator delete(block); // unsized: clang enables sized deallocation only on request
}

} // namespace tidemoor
