// The marker index kept up to date after a wave click, at the sample size and on a 16384 x 16384
// map that already holds 10,000 waves: an update should cost the rows the wave touches, not the
// picture nor the markers it holds, nor the size of a stray cluster it lies in.
// MarkerIndexMemory reports what the index of 100,000 markers holds. FoundWaveRemoval takes a
// found two-click wave of 500 pixels, crossed by others, out of the same maps: it should cost
// the path and the markers around it, not the picture.
//
// Cases are named Operation/WIDTHxHEIGHT/BITS.
#include "model/editing/WavePlacement.h"
#include "model/waves/MarkerIndex.h"
#include "model/waves/RemovalPlan.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tidemoor {
namespace {

constexpr int kPlacedWaves = 10000;
constexpr int kWaveLength = 40;

// Water blue everywhere, filled a row at a time.
RasterImage WaterMap(std::int32_t width, std::int32_t height) {
    RasterImage map(width, height, 24);
    std::vector<std::uint8_t> row(map.Stride(), 0);
    for (std::int32_t x = 0; x < width; ++x) {
        row[std::size_t(x) * 3] = BlueOf(clBlue);
        row[std::size_t(x) * 3 + 1] = GreenOf(clBlue);
        row[std::size_t(x) * 3 + 2] = RedOf(clBlue);
    }
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(map.Row(y), row.data(), row.size());
    return map;
}

// A quick wave of kWaveLength in a seeded random direction at a seeded random place.
WavePlan RandomWave(std::mt19937& random, std::int32_t width, std::int32_t height) {
    const WaveDirection& d = kWaveDirections[random() % kWaveDirections.size()];
    const Point at{std::int32_t(random() % std::uint32_t(width)),
                   std::int32_t(random() % std::uint32_t(height))};
    return QuickWavePlan(at, d, kWaveLength);
}

PixelBox BoxOf(const WavePlan& plan) {
    PixelBox box;
    box.Add(plan.path.start.x, plan.path.start.y);
    box.Add(plan.path.end.x, plan.path.end.y);
    return box;
}

// The map with its waves and its index built, kept for the cases that follow: making a
// 16384 x 16384 map costs more than all the updates measured on it.
struct Indexed {
    RasterImage map;
    MarkerIndex index;
};
std::map<std::pair<int, int>, std::unique_ptr<Indexed>> maps;

Indexed& IndexedMap(std::int32_t width, std::int32_t height) {
    auto& made = maps[{width, height}];
    if (!made) {
        made = std::make_unique<Indexed>();
        made->map = WaterMap(width, height);
        std::mt19937 random(11);
        for (int i = 0; i < kPlacedWaves; ++i)
            DrawWave(made->map, RandomWave(random, width, height));
        made->index.Build(made->map);
    }
    return *made;
}

// Each iteration, timed: a quick wave drawn and the index updated from its box; then, untimed,
// the pixels it drew put back and the index updated again, so every click meets the same map.
void MarkerIndexAfterAWaveClick(benchmark::State& state, std::int32_t width, std::int32_t height) {
    Indexed& m = IndexedMap(width, height);
    std::mt19937 random(5);
    std::vector<std::uint32_t> before;
    std::size_t insertedMarkers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const WavePlan plan = RandomWave(random, width, height);
        const PixelBox box = BoxOf(plan);
        before.clear();
        for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y)
            for (std::int32_t x = std::max(box.left, 0); x < std::min(box.right, width); ++x)
                before.push_back(m.map.ReadRaw(x, y));
        state.ResumeTiming();

        DrawWave(m.map, plan);
        const MarkerIndex::Splice splice = m.index.Update(m.map, box);
        benchmark::DoNotOptimize(splice);

        state.PauseTiming();
        insertedMarkers += splice.inserted;
        auto value = before.begin();
        for (std::int32_t y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y)
            for (std::int32_t x = std::max(box.left, 0); x < std::min(box.right, width); ++x)
                m.map.WriteRaw(x, y, *value++);
        m.index.Update(m.map, box);
        state.ResumeTiming();
    }
    state.counters["markers"] = double(m.index.Count());
    state.counters["inserted_per_click"] =
        benchmark::Counter(double(insertedMarkers), benchmark::Counter::kAvgIterations);
}

// A picture never cleaned with BWater whose water shades all export as markers: one stray
// cluster of 4 million. Each iteration, timed: a path red pixel drawn inside it and the index
// updated, then, untimed, the marker put back and the index updated again.
void MarkerIndexInAStrayArea(benchmark::State& state) {
    constexpr std::int32_t kSide = 2000;
    static Indexed m = [] {
        Indexed made;
        made.map = RasterImage(kSide, kSide, 24);
        for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
                made.map.WritePixel(x, y, kWaveDirections[0].markerColor);
        made.index.Build(made.map);
        return made;
    }();
    std::int32_t x = 100;
    for (auto _ : state) {
        x = x % (kSide - 200) + 1;
        const PixelBox box{x, 1000, x + 1, 1001};
        m.map.WritePixel(x, 1000, clRed);
        benchmark::DoNotOptimize(m.index.Update(m.map, box));
        state.PauseTiming();
        m.map.WritePixel(x, 1000, kWaveDirections[0].markerColor);
        m.index.Update(m.map, box);
        state.ResumeTiming();
    }
    state.counters["markers"] = double(m.index.Count());
}

// The index of a map holding 100,000 markers, one pixel each on a grid: Build timed, and the
// bytes the index holds (target: at most 8 MiB).
void MarkerIndexMemory(benchmark::State& state) {
    constexpr std::int32_t kColumns = 400, kRows = 250, kWidth = 4000, kHeight = 3000;
    RasterImage map = WaterMap(kWidth, kHeight);
    for (std::int32_t i = 0; i < kColumns * kRows; ++i)
        map.WritePixel((i % kColumns) * 10, (i / kColumns) * 12,
                       kWaveDirections[std::size_t(i) % kWaveDirections.size()].markerColor);
    MarkerIndex index;
    for (auto _ : state) {
        index.Build(map);
        benchmark::DoNotOptimize(index.Count());
    }
    state.counters["markers"] = double(index.Count());
    state.counters["memory_bytes"] = double(index.MemoryBytes());
    state.counters["memory_MiB"] = double(index.MemoryBytes()) / (1 << 20);
}

// Each iteration, untimed: a two-click wave of 500 pixels at a slant drawn among the map's waves,
// and one that crosses it; timed: the first one taken out as a found wave (the plan and the
// paint, with its crossings); untimed: the pixels put back.
void FoundWaveRemoval(benchmark::State& state, std::int32_t width, std::int32_t height) {
    Indexed& m = IndexedMap(width, height);
    const Point from{width / 2 - 250, height / 2 - 80};
    const WavePlan wave = CustomWavePlan(from, {from.x + 500, from.y + 160}, kWaveDirections[2]);
    const WavePlan crossing = QuickWavePlan({from.x + 250, from.y + 120}, kWaveDirections[0], 80);
    const PixelBox box{from.x - 1, from.y - 1, from.x + 502, from.y + 162};
    std::vector<std::uint32_t> before;
    for (std::int32_t y = box.top; y < box.bottom; ++y)
        for (std::int32_t x = box.left; x < box.right; ++x)
            before.push_back(m.map.ReadRaw(x, y));
    std::size_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DrawWave(m.map, wave);
        DrawWave(m.map, crossing);
        state.ResumeTiming();

        const RemovalPlan plan = PlanWaveRemoval(m.map, std::span(&from, 1), DoneSteps{});
        ApplyWaveRemoval(m.map, plan);
        removed += plan.removals.size();

        state.PauseTiming();
        auto value = before.begin();
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            for (std::int32_t x = box.left; x < box.right; ++x)
                m.map.WriteRaw(x, y, *value++);
        state.ResumeTiming();
    }
    state.counters["removed"] =
        benchmark::Counter(double(removed), benchmark::Counter::kAvgIterations);
}

} // namespace
} // namespace tidemoor

int main(int argc, char** argv) {
    using namespace tidemoor;
    for (const auto& [w, h] : {std::pair{2338, 1614}, std::pair{16384, 16384}}) {
        const std::string name =
            "MarkerIndex/" + std::to_string(w) + "x" + std::to_string(h) + "/24";
        benchmark::RegisterBenchmark(name.c_str(), MarkerIndexAfterAWaveClick, w, h)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const auto& [w, h] : {std::pair{2338, 1614}, std::pair{16384, 16384}}) {
        const std::string name =
            "FoundWaveRemoval/" + std::to_string(w) + "x" + std::to_string(h) + "/24";
        benchmark::RegisterBenchmark(name.c_str(), FoundWaveRemoval, w, h)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("MarkerIndexStrayArea/2000x2000/24", MarkerIndexInAStrayArea)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MarkerIndexMemory/100000", MarkerIndexMemory)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
