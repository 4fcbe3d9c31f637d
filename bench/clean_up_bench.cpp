// Cleaning a scan, in process: the BMP's bytes read into a raster and mapped onto the map palette,
// with and without the automatic clean between (the clean is to stay within three times the plain
// conversion; bench/compare times the same through the batch tool, whole process), and the
// decision of every row of a plan for new settings, what the editor's preview does after a change
// of the tolerance (at most 150 ms on a 6000 x 4000 scan). The scan is a drawn one with several
// kinds of trouble (tests/support/DrawnScans.h).
#include "bench/RiverPicture.h"
#include "model/codecs/BmpCodec.h"
#include "model/editing/CleanUp.h"
#include "tests/support/DrawnScans.h"
#include "tests/support/MapOracle.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tidemoor;

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({6000, 4000})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

RasterImage Scan(const benchmark::State& state) {
    using T = testing::ScanTrouble;
    return testing::DrawScan(
               std::int32_t(state.range(0)), std::int32_t(state.range(1)),
               T::Yellowed | T::Dust | T::Blocking | T::PaleWater | T::Hatching | T::Ripples, 1)
        .picture;
}

void Convert(benchmark::State& state, bool clean) {
    const std::vector<std::uint8_t> file = bench::Bmp24(Scan(state));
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

// The plan made once; each round decides every row for another tolerance, as dragging the slider
// does.
void CleanDecide(benchmark::State& state) {
    const RasterImage scan = Scan(state);
    CleanPlan plan(scan);
    CleanSettings settings = AutoCleanSettings(scan);
    int round = 0;
    for (auto _ : state) {
        settings.tolerance = 20 + (round++ % 20);
        DecidePlan(plan, scan, settings);
        benchmark::DoNotOptimize(plan.Row(0));
    }
    state.counters["plan_MiB"] = double(plan.Width()) * plan.Height() / (1024.0 * 1024.0);
}
BENCHMARK(CleanDecide)->Apply(SizeArgs);

// Finding the waves: the part of a plan that a change of the settings does not repeat.
void CleanPlanWaves(benchmark::State& state) {
    const RasterImage scan = Scan(state);
    for (auto _ : state) {
        CleanPlan plan(scan);
        benchmark::DoNotOptimize(plan.Row(0));
    }
}
BENCHMARK(CleanPlanWaves)->Apply(SizeArgs);

} // namespace

BENCHMARK_MAIN();
