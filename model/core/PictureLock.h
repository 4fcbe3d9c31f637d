#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tidemoor {

// The lock between the edits of the working picture and a thread that reads the picture while
// editing goes on (the journal's base writer). An edit holds it while it changes pixels, the
// reader while it copies one band of them, so an edit waits at most for one band's copy and
// never for the disk. It also counts the changes, so that the reader knows which of them the
// bytes it copied may hold. Lockable, for std::lock_guard and std::unique_lock.
class PictureLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    // For a reader that must be able to give up while an edit holds the lock.
    bool try_lock() { return mutex_.try_lock(); }

    // A change of the picture's pixels is whole; called with the lock held, before it is let go.
    void Changed() { changes_.fetch_add(1, std::memory_order_relaxed); }
    // How many changes were made: read under the lock by the reader, or by the editing thread.
    std::uint64_t Changes() const { return changes_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::atomic<std::uint64_t> changes_{0};
};

} // namespace tidemoor
