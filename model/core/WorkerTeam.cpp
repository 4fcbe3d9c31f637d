/*
 * Shares the parts of one job between the calling thread and helpers that sleep between jobs. Run
 * posts the job under the mutex, wakes the helpers, does part 0, then takes further parts through
 * RunParts as they do. The fields describe a single job, so calls of Run on one team must not
 * overlap or nest.
 */
#include "model/core/WorkerTeam.h"

#include "model/core/ThreadStart.h"

namespace tidemoor {

WorkerTeam::WorkerTeam(int helpers) {
    for (int k = 0; k < helpers; ++k) {
        std::thread helper = StartThread([this, k] { Help(k + 1); });
        // Stopping at the first refusal keeps the worker numbers without gaps.
        if (!helper.joinable())
            break;
        threads_.push_back(std::move(helper));
    }
}

WorkerTeam::~WorkerTeam() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so a helper about to sleep cannot miss it.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerTeam::Help(int worker) {
    std::unique_lock lock(mutex_);
    // A helper that first gets the lock after a job was posted sleeps through that job; the other
    // threads finish it.
    std::uint64_t seen = job_;
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
        if (stopping_)
            return;
        seen = job_;
        RunParts(lock, worker);
    }
}

void WorkerTeam::RunParts(std::unique_lock<std::mutex>& lock, int worker) {
    while (next_ < parts_) {
        const std::int32_t part = next_++;
        const Work& work = *work_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            work(part, worker);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure)
            failures_[std::size_t(part)] = failure;
        // Counted only after the work and its failure are recorded: until then Run cannot return
        // and work stays valid.
        if (++ended_ == parts_)
            done_.notify_all();
    }
}

void WorkerTeam::Run(std::int32_t parts, const Work& work) {
    if (parts <= 0)
        return;
    std::unique_lock lock(mutex_);
    work_ = &work;
    parts_ = parts;
    next_ = 1; // part 0 is the caller's own
    ended_ = 0;
    failures_.assign(std::size_t(parts), nullptr);
    ++job_;
    if (parts > 1 && !threads_.empty()) {
        lock.unlock();
        wake_.notify_all();
        lock.lock();
    }
    lock.unlock();
    std::exception_ptr first;
    try {
        work(0, 0);
    } catch (...) {
        // Held back, because leaving now would end the job while helpers may still be using work.
        first = std::current_exception();
    }
    lock.lock();
    failures_[0] = first;
    ++ended_;
    RunParts(lock, 0);
    done_.wait(lock, [&] { return ended_ == parts_; });
    // Nothing of this job is left for a helper that wakes late.
    parts_ = next_ = ended_ = 0;
    work_ = nullptr;
    const std::vector<std::exception_ptr> failures = std::move(failures_);
    failures_.clear();
    lock.unlock();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace tidemoor
