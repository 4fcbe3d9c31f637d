#include "model/core/ThreadStart.h"

#include <algorithm>
#include <atomic>

namespace tidemoor {
namespace {

// Starts left under a ThreadStartLimit; negative: no limit.
std::atomic<int> startsLeft{-1};
std::atomic<int> startsRefused{0};

} // namespace

std::int32_t ThreadsFor(std::int64_t pixels, std::int64_t pixelsPerThread, std::int64_t most) {
    // Asked once: the answer is read from a file each time.
    static const std::int64_t cores = std::max(1U, std::thread::hardware_concurrency());
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        pixels / pixelsPerThread, 1, std::min(cores, std::max<std::int64_t>(most, 1))));
}

bool ThreadStartAllowed() {
    int left = startsLeft.load();
    while (left >= 0) {
        if (left == 0) {
            ++startsRefused;
            return false;
        }
        if (startsLeft.compare_exchange_weak(left, left - 1))
            return true;
    }
    return true;
}

ThreadStartLimit::ThreadStartLimit(int allowed) {
    startsRefused.store(0);
    startsLeft.store(allowed < 0 ? 0 : allowed);
}

int ThreadStartLimit::Refused() const {
    return startsRefused.load();
}

ThreadStartLimit::~ThreadStartLimit() {
    startsLeft.store(-1);
}

} // namespace tidemoor
