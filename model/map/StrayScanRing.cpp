/*
 * Moves bands of map rows between the caller and one scanning thread. A band's index goes from
 * free_ to current_ in Next, to waiting_ in Pass, and back to free_ once Run has scanned it. The
 * mutex guards both lists, the flags and the failure, and changed_ signals each change to them.
 * Each Next is to be followed by one Pass, and Finish comes last.
 */
#include "model/map/StrayScanRing.h"

#include "model/map/PaletteMapping.h"

#include <algorithm>
#include <system_error>

namespace tidemoor {

StrayScanRing::StrayScanRing(std::int32_t width, std::int32_t bandRows, int bands) : scan_(width) {
    bands_.reserve(std::size_t(std::max(bands, 1)));
    for (int k = 0; k < std::max(bands, 1); ++k) {
        bands_.push_back(MapCanvas(width, bandRows));
        free_.push_back(bands_.size() - 1);
    }
    // Started only once the bands exist: bands_ does not grow afterwards, so references into it
    // stay valid on both threads.
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Pass scans each band as it comes.
    }
}

StrayScanRing::~StrayScanRing() {
    Stop();
}

void StrayScanRing::Stop() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StrayScanRing::ScanBand(const Passed& passed) {
    const RasterImage& band = bands_[passed.band];
    for (std::int32_t y = 0; y < passed.rows; ++y)
        scan_.AddRow(band.Row(y));
}

void StrayScanRing::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || closed_ || !waiting_.empty(); });
        // closed_ alone does not end the loop: with two bands waiting, both are still scanned
        // first.
        if (stopping_ || waiting_.empty())
            return; // stopped, or closed with every band taken
        const Passed passed = waiting_.front();
        waiting_.pop_front();
        // Scanning runs unlocked so that the caller can go on; the band is in neither list
        // meanwhile, so Next cannot give it out.
        lock.unlock();
        try {
            ScanBand(passed);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            // Wakes a caller waiting in Next, which would otherwise wait for a band that never
            // comes back.
            changed_.notify_all();
            return;
        }
        lock.lock();
        free_.push_back(passed.band);
        changed_.notify_all();
    }
}

RasterImage& StrayScanRing::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || !free_.empty(); });
    if (failure_)
        std::rethrow_exception(failure_);
    current_ = free_.back();
    free_.pop_back();
    return bands_[current_];
}

void StrayScanRing::Pass(std::int32_t rows) {
    // For a band 64 rows high, 70 counts as 64 and -1 as 0.
    const Passed passed{current_, std::clamp(rows, 0, bands_[current_].Height())};
    if (!thread_.joinable()) {
        ScanBand(passed);
        free_.push_back(passed.band);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(passed);
    }
    changed_.notify_all();
}

DirectionCounts StrayScanRing::Finish() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // After the join no other thread touches failure_ or scan_, so neither needs the lock.
    if (failure_)
        std::rethrow_exception(failure_);
    scan_.Finish();
    return scan_.Stray();
}

} // namespace tidemoor
