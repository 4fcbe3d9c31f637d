// The overview's cost on the sample size and on a 16384 x 16384 map: the first overview of a
// 256 x 256 area (one sample per overview pixel, whatever the map's size) with the memory it adds,
// and the overview brought up to date after one wave, which samples again only what the wave
// changed.
#include "bench/RiverPicture.h"
#include "bench/ui/ProcessMemory.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "ui/overview/OverviewImage.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tidemoor {
namespace {

// One noisy river map per size, kept for both cases.
const RasterImage& MapOf(std::int32_t width, std::int32_t height) {
    static std::map<std::pair<int, int>, std::unique_ptr<RasterImage>> maps;
    auto& map = maps[{width, height}];
    if (!map)
        map = std::make_unique<RasterImage>(bench::RiverPicture(width, height));
    return *map;
}

void FirstOverview(benchmark::State& state, std::int32_t width, std::int32_t height) {
    const RasterImage& picture = MapOf(width, height);
    double extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = bench::StatusMiB("VmRSS:");
        state.ResumeTiming();
        ui::OverviewImage overview;
        overview.Build(&picture, QSize(256, 256));
        benchmark::DoNotOptimize(overview.Image().constBits());
        state.PauseTiming();
        extra = bench::StatusMiB("VmRSS:") - before;
        state.ResumeTiming();
    }
    state.counters["extra_mib"] = extra;
}

void OverviewAfterWave(benchmark::State& state, std::int32_t width, std::int32_t height) {
    RasterImage picture = MapOf(width, height);
    ui::OverviewImage overview;
    overview.Build(&picture, QSize(256, 256));
    int i = 0;
    for (auto _ : state) {
        // A quick wave of 40 pixels, a different one each time.
        const Point at{(i * 37) % (width - 50), (i * 53) % (height - 50)};
        ++i;
        const WavePlan plan = QuickWavePlan(at, kWaveDirections[2], 40);
        DrawWave(picture, plan);
        overview.Update(picture, QRect(at.x, at.y, 41, 41));
        benchmark::DoNotOptimize(overview.Image().constBits());
    }
}

const bool registered = [] {
    for (const auto& [w, h] : {std::pair{2338, 1614}, std::pair{16384, 16384}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h) + "/24";
        benchmark::RegisterBenchmark(("Overview/" + size).c_str(), [w = w, h = h](
                                                                       benchmark::State& state) {
            FirstOverview(state, w, h);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("OverviewAfterWave/" + size).c_str(),
            [w = w, h = h](benchmark::State& state) { OverviewAfterWave(state, w, h); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace
} // namespace tidemoor
