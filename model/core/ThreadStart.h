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

// Runs work(0) to work(count - 1) side by side: each but the first on a helper thread, and on
// the calling thread the first and then those whose thread could not start, so what they make
// must not depend on where they run. work must not throw. Returns when every one is done.
template <typename Work> void RunShares(std::int32_t count, Work& work) {
    std::vector<std::thread> helpers;
    std::vector<std::int32_t> here{0};
    for (std::int32_t index = 1; index < count; ++index) {
        std::thread helper = StartThread([&work, index] { work(index); });
        if (helper.joinable())
            helpers.push_back(std::move(helper));
        else
            here.push_back(index);
    }
    for (std::int32_t index : here)
        work(index);
    for (std::thread& t : helpers)
        t.join();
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
