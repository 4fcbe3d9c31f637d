// Large pictures in huge pages. A picture's buffers are written from end to end right after they
// are allocated; in 4 KiB pages every page costs a fault, and faults are most of the time a batch
// conversion takes. Blocks of 2 MiB and more are therefore aligned to 2 MiB and marked for
// transparent huge pages before their first use. Everything still comes from malloc, so free
// releases it whichever way it was allocated.
// The rasters' pixel buffers get this from the model's own allocator (model/core/LargeBlocks.h), in
// the editor too. The global operator new is replaced, in this program only, for the model's
// other big buffers, which are ordinary std::vectors (run-length data is read whole, for one).
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

void* Allocate(std::size_t size) {
    if (size == 0)
        size = 1;
    if (size >= kHugePage) {
        const std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
        if (rounded >= size) {
            if (void* p = std::aligned_alloc(kHugePage, rounded)) {
                (void)::madvise(p, rounded, MADV_HUGEPAGE); // only advice: fine if refused
                return p;
            }
        }
    }
    for (;;) {
        if (void* p = std::malloc(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The nothrow forms too (std::stable_sort's buffer is one): a set replaced in part would pair
// another allocator's new with this free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
