#include "model/editing/BlueWater.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tidemoor::RasterImage;

// A 24-bit map the size of the sample map: white land and a winding band of water in noisy
// bluish shades, so that the pass reads every pixel and rewrites about a tenth of them. With
// allWater, every pixel is noisy water: the worst case, where no stretch can be skipped.
RasterImage MakeMap(bool allWater = false) {
    constexpr int kWidth = 2338;
    constexpr int kHeight = 1614;
    RasterImage raster(kWidth, kHeight, 24);
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y) {
        const int centre = 1900 + int(250.0 * std::sin(y / 260.0));
        std::uint8_t* p = raster.Row(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            const bool water = allWater || (x > centre - 100 && x < centre + 100);
            const std::uint32_t noise = rng();
            p[0] = water ? std::uint8_t(150 + noise % 100) : 0xFF;       // blue
            p[1] = water ? std::uint8_t(40 + (noise >> 8) % 150) : 0xFF; // green
            p[2] = water ? std::uint8_t((noise >> 16) % 120) : 0xFF;     // red
        }
    }
    return raster;
}

void BM_MemcpyRasterBytes(benchmark::State& state) {
    const RasterImage source = MakeMap();
    std::vector<std::uint8_t> target(source.Bytes().size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.Bytes().data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(target.size()));
}
BENCHMARK(BM_MemcpyRasterBytes)->Unit(benchmark::kMillisecond);

// The pass gives the same result when run again and rewrites the same pixels, so one raster
// serves every iteration; the first run turns the noisy water pure.
void BM_BlueWater24(benchmark::State& state) {
    RasterImage raster = MakeMap();
    tidemoor::NoProgress progress;
    for (auto _ : state) {
        tidemoor::ApplyBlueWater(raster, progress);
        benchmark::DoNotOptimize(raster.Bytes().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raster.Bytes().size()));
}
BENCHMARK(BM_BlueWater24)->Unit(benchmark::kMillisecond);

// The first pass over the noisy water, with a fresh copy each time (the copy is not timed).
void BM_BlueWater24FirstPass(benchmark::State& state) {
    const RasterImage source = MakeMap(state.range(0) != 0);
    tidemoor::NoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage raster = source;
        state.ResumeTiming();
        tidemoor::ApplyBlueWater(raster, progress);
        benchmark::DoNotOptimize(raster.Bytes().data());
    }
}
BENCHMARK(BM_BlueWater24FirstPass)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"allWater"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
