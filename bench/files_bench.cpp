// Reading and writing picture files at the size of a real water map (2338 x 1614) and at a large
// one (8000 x 6000), in process.
#include "bench/RiverPicture.h"
#include "model/codecs/BmpCodec.h"
#include "model/files/PictureFileRows.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"
#include "tests/support/MapOracle.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace tidemoor;
using tidemoor::bench::Bmp24;

// A water map: white land and water in shades of blue with a little noise, so that it holds a
// few thousand distinct colours as scanned maps do. Seeded: every run sees the same picture.
RasterImage MapPicture(std::int32_t width, std::int32_t height) {
    RasterImage r(width, height, 24);
    std::mt19937 random(7);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = r.Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const bool land = ((x / 97) * 31 + (y / 61) * 17) % 5 == 0;
            const auto noise = static_cast<std::uint8_t>(random() % 24);
            std::uint8_t* p = row + std::size_t(x) * 3;
            if (land) {
                p[0] = p[1] = p[2] = 255;
            } else {
                p[0] = static_cast<std::uint8_t>(200 + noise); // blue
                p[1] = static_cast<std::uint8_t>(60 + noise);
                p[2] = static_cast<std::uint8_t>(20 + noise / 2);
            }
        }
    }
    return r;
}

// Smooth colour everywhere: hundreds of thousands of distinct colours, the worst case for the
// per-colour cache.
RasterImage GradientPicture(std::int32_t width, std::int32_t height) {
    RasterImage r(width, height, 24);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = r.Row(y) + std::size_t(x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
        }
    return r;
}

RasterImage Picture(std::int64_t kind, std::int32_t w, std::int32_t h) {
    return kind == 0 ? MapPicture(w, h) : GradientPicture(w, h);
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("tidemoor-bench-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

void BM_ReadBmpFromMemory(benchmark::State& state) {
    const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
    const std::vector<std::uint8_t> file = Bmp24(MapPicture(w, h));
    for (auto _ : state) {
        RasterImage r;
        ReadBmp(file, r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

void BM_ImportWaterImage(benchmark::State& state) {
    const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
    const std::string path = TempPath("import.bmp");
    {
        const std::vector<std::uint8_t> file = Bmp24(MapPicture(w, h));
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        RasterImage r;
        ImportWaterImage(path, r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
    std::filesystem::remove(path);
}

// File to map file, the picture read in bands: range(2) 0 keeps the map (ExportMap with keep), 1
// writes it a band at a time without holding it, as the batch tool's conversion without steps
// does (ConvertFileToMapFile). A picture one pixel wide shows whether time follows the file's
// bytes or its rows.
void BM_ConvertFileToMap(benchmark::State& state) {
    const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
    const std::string input = TempPath("convert.bmp"), output = TempPath("converted.bmp");
    {
        const std::vector<std::uint8_t> file = Bmp24(MapPicture(w, h));
        std::FILE* f = std::fopen(input.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        if (state.range(2) == 0) {
            PictureFileRows rows(input);
            RasterImage map;
            ExportMap(rows, output, MapFormat::Bmp,
                      [&map](RasterImage&& made) -> RasterImage& { return map = std::move(made); });
            benchmark::DoNotOptimize(map.Bytes().data());
        } else
            ConvertFileToMapFile(input, output);
    }
    std::filesystem::remove(input);
    std::filesystem::remove(output);
}

// Conversion alone; range(2) chooses the picture: 0 a water map, 1 a gradient.
void BM_ConvertToMapPalette(benchmark::State& state) {
    const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
    const RasterImage source = Picture(state.range(2), w, h);
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage r = source;
        state.ResumeTiming();
        r = tidemoor::testing::MapPaletteCopy(r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * w * h);
}

void BM_ConvertEightBit(benchmark::State& state) {
    RasterImage source = MapPicture(2338, 1614);
    source =
        tidemoor::testing::MapPaletteCopy(source); // now an 8-bit raster: the reduction is skipped
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage r = source;
        state.ResumeTiming();
        r = tidemoor::testing::MapPaletteCopy(r);
        benchmark::DoNotOptimize(r.Bytes().data());
    }
}

void BM_ExportMap(benchmark::State& state) {
    const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
    const RasterImage source = MapPicture(w, h);
    const std::string path = TempPath("export.bmp");
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage r = source;
        state.ResumeTiming();
        ExportMap(r, path);
    }
    std::filesystem::remove(path);
}

BENCHMARK(BM_ReadBmpFromMemory)->Args({2338, 1614})->Unit(benchmark::kMillisecond);
// A picture one pixel wide and four million tall holds the bytes of a 2000 x 2000 one a third
// over: the pair shows what a row costs beyond its bytes.
BENCHMARK(BM_ImportWaterImage)
    ->Args({2338, 1614})
    ->Args({8000, 6000})
    ->Args({1, 1000000})
    ->Args({1, 4000000})
    ->Args({2000, 2000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFileToMap)
    ->Args({2338, 1614, 0})
    ->Args({2338, 1614, 1})
    ->Args({1, 1000000, 0})
    ->Args({1, 1000000, 1})
    ->Args({1, 4000000, 1})
    ->Args({2000, 2000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToMapPalette)
    ->Args({2338, 1614, 0})
    ->Args({2338, 1614, 1})
    ->Args({8000, 6000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertEightBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMap)->Args({2338, 1614})->Args({8000, 6000})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
