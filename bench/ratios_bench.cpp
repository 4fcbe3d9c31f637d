// The model's jobs on a whole picture, each next to a memcpy of the same raster's bytes in the
// same run, so the report can give each as a multiple of a plain copy: a figure that carries
// from one machine to another better than milliseconds do.
#include "bench/RiverPicture.h"
#include "model/codecs/BmpCodec.h"
#include "model/editing/BlueWater.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"
#include "tests/support/MapOracle.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace tidemoor;

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({2338, 1614})->Args({8000, 6000})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

RasterImage Picture(const benchmark::State& state) {
    return bench::RiverPicture(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
}

// The yardstick: the raster's bytes into a buffer that is already mapped.
void Memcpy(benchmark::State& state) {
    const RasterImage source = Picture(state);
    std::vector<std::uint8_t> target(source.Bytes().size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.Bytes().data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(target.size()));
}
BENCHMARK(Memcpy)->Apply(SizeArgs);

// Import from memory: the BMP file's bytes into a new raster, as the import reads them.
void Import(benchmark::State& state) {
    const std::vector<std::uint8_t> file = bench::Bmp24(Picture(state));
    for (auto _ : state) {
        RasterImage r;
        ReadBmp(file, r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
}
BENCHMARK(Import)->Apply(SizeArgs);

// The blue-water pass over the noisy picture (a fresh copy each time, not timed).
void BlueWater(benchmark::State& state) {
    const RasterImage source = Picture(state);
    NoProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage r = source;
        state.ResumeTiming();
        ApplyBlueWater(r, progress);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
}
BENCHMARK(BlueWater)->Apply(SizeArgs);

// The export's mapping onto the map palette (a fresh copy each time, not timed).
void ExportMapping(benchmark::State& state) {
    const RasterImage source = Picture(state);
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage r = source;
        state.ResumeTiming();
        r = tidemoor::testing::MapPaletteCopy(r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
}
BENCHMARK(ExportMapping)->Apply(SizeArgs);

// The look for stray markers over the picture's map (mapped once, not timed): the noisy water
// makes hundreds of thousands of them, in clusters of every shape.
void StrayMarkers(benchmark::State& state) {
    const RasterImage map = tidemoor::testing::MapPaletteCopy(Picture(state));
    for (auto _ : state) {
        StrayMarkerScan scan(map.Width());
        for (std::int32_t y = 0; y < map.Height(); ++y)
            scan.AddRow(map.Row(y));
        scan.Finish();
        benchmark::DoNotOptimize(scan.Stray());
    }
}
BENCHMARK(StrayMarkers)->Apply(SizeArgs);

} // namespace

BENCHMARK_MAIN();
