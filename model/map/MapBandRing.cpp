/*
 * Passes bands of rows from a filling thread to a taking one. A band's first row goes from free_
 * through Next to the filler, through Pass into waiting_, and back to free_ once take_ returns.
 * mutex_ guards both lists and the flags while the thread runs, and changed_ wakes either side.
 * The filler calls Next, then Pass, for each band and Finish last; an exception on the ring's
 * thread is kept in failure_ and rethrown by Next or Finish.
 */
#include "model/map/MapBandRing.h"

#include "model/core/ThreadStart.h"
#include "model/map/PaletteMapping.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tidemoor {

MapBandRing::MapBandRing(std::int32_t width, std::int32_t bandRows, int bands, Taker take)
    : take_(std::move(take)), bandRows_(std::max(bandRows, 1)) {
    const std::int32_t rows = bandRows_ * std::max(bands, 1);
    // Three bands of 100 rows start at rows 0, 100 and 200; Next takes from the back, so 200 goes
    // out first.
    for (int k = 0; k < std::max(bands, 1); ++k)
        free_.push_back(k * bandRows_);
    // A single band has nothing to overlap with; and where no thread starts, Pass takes each band
    // as it comes. The ring's thread clears the bands' fresh pages while the filler reads its
    // first rows.
    if (bands > 1)
        thread_ = StartThread([this, width, rows] { Run(width, rows); });
    if (!thread_.joinable()) {
        if (width > 0)
            rows_ = MapCanvas(width, rows);
        ready_ = true;
    }
}

MapBandRing::~MapBandRing() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void MapBandRing::Run(std::int32_t width, std::int32_t rows) {
    RasterImage made;
    std::exception_ptr failed;
    try {
        if (width > 0)
            made = MapCanvas(width, rows);
    } catch (...) {
        failed = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    rows_ = std::move(made);
    ready_ = true;
    failure_ = failed;
    changed_.notify_all();
    if (failed)
        return;
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || closed_ || !waiting_.empty(); });
        if (stopping_ || waiting_.empty())
            return; // stopped, or closed with every band taken
        const Passed passed = waiting_.front();
        waiting_.pop_front();
        // While take_ runs unlocked the band is in neither list, so the filler can go on with
        // another but cannot be given this one.
        lock.unlock();
        try {
            take_(rows_, passed.top, passed.count, passed.first);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        lock.lock();
        free_.push_back(passed.top);
        changed_.notify_all();
    }
}

std::int32_t MapBandRing::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || (ready_ && !free_.empty()); });
    if (failure_)
        std::rethrow_exception(failure_);
    current_ = free_.back();
    free_.pop_back();
    return current_;
}

void MapBandRing::Pass(std::int32_t count, std::int32_t first) {
    // With bands of 100 rows a count of 120 becomes 100, so the taker is not sent into the next
    // band's rows.
    const Passed passed{current_, std::clamp(count, 0, bandRows_), first};
    if (!thread_.joinable()) {
        take_(rows_, passed.top, passed.count, passed.first);
        free_.push_back(passed.top);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(passed);
    }
    changed_.notify_all();
}

void MapBandRing::Finish() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // After the join no other thread writes failure_, so it is read without the lock.
    if (failure_)
        std::rethrow_exception(failure_);
}

} // namespace tidemoor
