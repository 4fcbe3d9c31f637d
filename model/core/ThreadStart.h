#pragma once

#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tidemoor {

// Whether another helper thread may start now: false while a ThreadStartLimit has none left.
bool ThreadStartAllowed();

// How many threads pay for work on this many pixels: one for every pixelsPerThread of them, no
// more than the cores nor most, and at least one.
std::int32_t ThreadsFor(std::int64_t pixels, std::int64_t pixelsPerThread, std::int64_t most);

// A helper thread running work, or a thread that is not joinable when the system cannot start one
// (a limit on threads, no memory for its stack). Every helper thread starts here, so that none of
// them can end the program with a std::system_error: the caller does the work itself or fails
// with a message.
template <typename Work> std::thread StartThread(Work&& work) {
    if (!ThreadStartAllowed())
        return {};
    try {
        return std::thread(std::forward<Work>(work));
    } catch (const std::system_error&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// For tests: while one exists, the next `allowed` starts succeed and every later one fails, as it
// does when the system has no thread to give.
class ThreadStartLimit {
public:
    explicit ThreadStartLimit(int allowed);
    ~ThreadStartLimit();
    // How many starts it has refused.
    int Refused() const;
    ThreadStartLimit(const ThreadStartLimit&) = delete;
    ThreadStartLimit& operator=(const ThreadStartLimit&) = delete;
};

} // namespace tidemoor
