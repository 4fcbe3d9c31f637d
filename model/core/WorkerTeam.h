#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tidemoor {

// A few helper threads, started once (ThreadStart.h) and kept, that run the parts of one job side
// by side with the calling thread, job after job: a job split into parts of well under a
// millisecond costs a wake-up per part, not a thread start. Part 0 of every job runs on the
// calling thread; the others go to whichever thread is free first, the caller included, so a
// job is done even when no helper could start or the helpers are slow to be scheduled. Each part
// runs on one thread.
class WorkerTeam {
public:
    // Starts up to helpers threads (fewer when the system refuses them).
    explicit WorkerTeam(int helpers);
    // Ends the helpers; no job may be running.
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    // The helpers running.
    int Helpers() const { return static_cast<int>(threads_.size()); }
    // work(part, worker): worker is 0 on the calling thread and 1 .. Helpers() on the helpers, so
    // that what a thread keeps warm (a cache of its own) can go with the thread, not the part.
    using Work = std::function<void(std::int32_t part, int worker)>;
    // Runs work for the parts 0 .. parts - 1 and returns when every part has ended; a part that
    // threw is rethrown then (the lowest part's failure when several threw).
    void Run(std::int32_t parts, const Work& work);

private:
    void Help(int worker);
    // Runs parts while any is left; the lock is held between them.
    void RunParts(std::unique_lock<std::mutex>& lock, int worker);

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const Work* work_ = nullptr;
    std::int32_t parts_ = 0, next_ = 0, ended_ = 0;
    std::uint64_t job_ = 0; // counts the jobs, for a helper to see a new one
    bool stopping_ = false;
    std::vector<std::exception_ptr> failures_;
    std::vector<std::thread> threads_;
};

} // namespace tidemoor
