#pragma once

#include "model/core/RasterImage.h"
#include "model/map/StrayMarkers.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tidemoor {

// A few band buffers of map rows on their way to a StrayMarkerScan that runs on a thread of its
// own, so that the look for stray markers stays off the path of what makes the rows: the maker
// fills a free band (Next), hands its first rows over (Pass) and goes on with the next band while
// the scan takes them; it waits only when every band of the ring still waits for the scan. Passed
// rows are scanned in the order they were passed, each once, and a band is only given out again
// once the scan is done with it; until the next Next the maker may still read it. Where no thread
// can be started, Pass scans the rows itself.
class StrayScanRing {
public:
    // bands (at least 1) buffers of bandRows rows of width map indices each (8 bits, map palette).
    StrayScanRing(std::int32_t width, std::int32_t bandRows, int bands);
    // Stops the scan, whatever it has not taken yet left unscanned.
    ~StrayScanRing();
    StrayScanRing(const StrayScanRing&) = delete;
    StrayScanRing& operator=(const StrayScanRing&) = delete;

    // A band the scan is done with, for the next rows; waits for one. Throws what the scan threw.
    RasterImage& Next();
    // The first rows of the band Next gave (rows at most its height) follow the rows passed before.
    void Pass(std::int32_t rows);
    // Waits until every row passed is scanned; the counts of the rows as one map. Throws what the
    // scan threw. Nothing is passed after it.
    DirectionCounts Finish();

private:
    struct Passed {
        std::size_t band;
        std::int32_t rows;
    };
    void ScanBand(const Passed& passed);
    void Run();
    void Stop();

    StrayMarkerScan scan_;
    std::vector<RasterImage> bands_;
    std::size_t current_ = 0; // the band Next gave last
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> free_;
    std::deque<Passed> waiting_;
    bool closed_ = false;   // no more rows come: the scan ends when it has taken all
    bool stopping_ = false; // the scan ends now
    std::exception_ptr failure_;
    std::thread thread_; // not running: Pass scans at once
};

} // namespace tidemoor
