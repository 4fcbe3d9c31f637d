// Cleaning a scan against the plain conversion of the same file, in the same run: the BMP's
// bytes read into a raster and mapped onto the map palette, with and without the automatic
// clean between. The clean is to stay within three times the plain conversion.
#include "bench/RiverPicture.h"
#include "model/codecs/BmpCodec.h"
#include "model/editing/CleanUp.h"
#include "tests/support/MapOracle.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tidemoor;

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({6000, 4000})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

void Convert(benchmark::State& state, bool clean) {
    const std::vector<std::uint8_t> file = bench::Bmp24(
        bench::RiverPicture(std::int32_t(state.range(0)), std::int32_t(state.range(1))));
    for (auto _ : state) {
        RasterImage r;
        ReadBmp(file, r);
        if (clean)
            CleanUp(r, AutoCleanSettings(r));
        r = tidemoor::testing::MapPaletteCopy(r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
}

void PlainConversion(benchmark::State& state) {
    Convert(state, false);
}
BENCHMARK(PlainConversion)->Apply(SizeArgs);

void CleanConversion(benchmark::State& state) {
    Convert(state, true);
}
BENCHMARK(CleanConversion)->Apply(SizeArgs);

} // namespace

BENCHMARK_MAIN();
