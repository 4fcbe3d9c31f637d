#pragma once

#include "model/core/RasterImage.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tidemoor {

// A few band buffers of map rows on their way from the thread that fills them to a thread of the
// ring's own that takes them (writes them out, looks at them), so that the taking stays off the
// path of the filling: the filler fills a free band (Next), hands its first rows over (Pass) and
// goes on with the next band while the ring's thread takes them; it waits only when every band
// still waits to be taken. Bands are taken in the order they were passed, each once, and a band
// is only given out again once it has been taken. Where no thread can be started, Pass takes the
// band itself.
class MapBandRing {
public:
    // Called on the ring's thread with the first rows of a band and what Pass was told of them.
    using Taker =
        std::function<void(const RasterImage& band, std::int32_t rows, std::int32_t first)>;

    // bands (at least 1) buffers of bandRows rows of width map indices each (8 bits, map palette;
    // each row's padding zero).
    MapBandRing(std::int32_t width, std::int32_t bandRows, int bands, Taker take);
    // Stops the thread; bands not taken yet are left.
    ~MapBandRing();
    MapBandRing(const MapBandRing&) = delete;
    MapBandRing& operator=(const MapBandRing&) = delete;

    // A band that has been taken, for the next rows; waits for one. Throws what take threw.
    RasterImage& Next();
    // The first rows of the band Next gave (at most its height), first telling where they go.
    void Pass(std::int32_t rows, std::int32_t first);
    // Waits until every band passed has been taken. Throws what take threw. Nothing is passed
    // after it.
    void Finish();

private:
    struct Passed {
        std::size_t band;
        std::int32_t rows;
        std::int32_t first;
    };
    void Run();

    Taker take_;
    std::vector<RasterImage> bands_;
    std::size_t current_ = 0; // the band Next gave last
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> free_;
    std::deque<Passed> waiting_;
    bool closed_ = false;   // nothing more comes: the thread ends when it has taken all
    bool stopping_ = false; // the thread ends now
    std::exception_ptr failure_;
    std::thread thread_; // not running: Pass takes each band itself
};

} // namespace tidemoor
