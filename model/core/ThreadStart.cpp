#include "model/core/ThreadStart.h"

#include <atomic>

namespace tidemoor {
namespace {

// Starts left under a ThreadStartLimit; negative: no limit.
std::atomic<int> startsLeft{-1};
std::atomic<int> startsRefused{0};

} // namespace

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
