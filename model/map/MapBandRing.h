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

// A few bands of map rows on their way from the thread that fills them to a thread of the ring's
// own that takes them (writes them out, looks at them), so that the taking stays off the path of
// the filling: the filler fills a free band (Next), hands its first rows over (Pass) and goes on
// with the next band while the ring's thread takes them; it waits only when every band still
// waits to be taken. Bands are taken in the order they were passed, each once, and a band is only
// given out again once it has been taken. A ring of one band, and one whose thread cannot be
// started, has Pass take the band itself. The bands are the rows of one raster, allocated once and
// reused band after band: fresh memory costs the kernel a clearing of every page, so the ring
// stays as small as its bands.
class MapBandRing {
public:
    // Called on the ring's thread with the raster of the bands, the first row of a band in it,
    // how many of its rows were passed and where Pass said they go.
    using Taker = std::function<void(const RasterImage& rows, std::int32_t top, std::int32_t count,
                                     std::int32_t first)>;

    // bands (at least 1) bands of bandRows rows of width map indices each (8 bits, map palette;
    // each row's padding zero); width 0: no rows of the ring's own, for a filler that keeps its
    // bands elsewhere and passes only where they go.
    MapBandRing(std::int32_t width, std::int32_t bandRows, int bands, Taker take);
    // Stops the thread; bands not taken yet are left.
    ~MapBandRing();
    MapBandRing(const MapBandRing&) = delete;
    MapBandRing& operator=(const MapBandRing&) = delete;

    // The raster that holds the bands, once Next has given a band.
    RasterImage& Rows() { return rows_; }
    // The first row in Rows() of a band that has been taken, for the next rows; waits for one.
    // Throws what take threw.
    std::int32_t Next();
    // The first count rows of the band Next gave (at most bandRows), first telling where they go.
    void Pass(std::int32_t count, std::int32_t first);
    // Waits until every band passed has been taken. Throws what take threw. Nothing is passed
    // after it.
    void Finish();

private:
    struct Passed {
        std::int32_t top;
        std::int32_t count;
        std::int32_t first;
    };
    // Makes the bands' raster, then takes the bands passed.
    void Run(std::int32_t width, std::int32_t rows);

    Taker take_;
    std::int32_t bandRows_;
    RasterImage rows_;
    std::int32_t current_ = 0; // the band Next gave last
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::int32_t> free_;
    std::deque<Passed> waiting_;
    bool ready_ = false;    // rows_ is made
    bool closed_ = false;   // nothing more comes: the thread ends when it has taken all
    bool stopping_ = false; // the thread ends now
    std::exception_ptr failure_;
    std::thread thread_; // not running: Pass takes each band itself
};

} // namespace tidemoor
