// What Export Copy costs next to Export on a 16384 x 16384 24-bit picture (768 MiB of rows): the
// time of each, taking turns, and the memory each takes beyond what the process held before it
// (the kernel's peak, VmHWM, against the resident size, VmRSS, just before). A copy of the picture
// would show as 768 MiB; the map itself, held whole, as 256 MiB.
#include "bench/RiverPicture.h"
#include "bench/ui/ProcessMemory.h"
#include "document/ExportCopy.h"
#include "document/MapDocument.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tidemoor {
namespace {

struct Cost {
    double ms = 0;
    double extraMiB = 0;
};

Cost Measure(const std::function<void()>& job) {
    const double before = bench::StatusMiB("VmRSS:");
    bench::RestartPeakRecord();
    const auto start = std::chrono::steady_clock::now();
    job();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {took.count(), bench::StatusMiB("VmHWM:") - before};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void ExportCopyCost(benchmark::State& state, MapFormat format) {
    constexpr std::int32_t kSide = 16384;
    constexpr int kTurns = 3;
    std::string folder =
        (std::filesystem::temp_directory_path() / "tidemoor-export-copy-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the maps");
    const std::string path = folder + "/map";
    const RasterImage picture = bench::RiverPicture(kSide, kSide);
    document::MapDocument document;
    std::vector<double> copyMs, exportMs, copyMiB, exportMiB;
    for (auto _ : state) {
        for (int turn = 0; turn < kTurns; ++turn) {
            // Export ends the working picture: each turn imports it afresh, outside the figures.
            document.ImportPicture(picture);
            const Cost copy = Measure([&] { document::ExportCopy(document, path, format); });
            const Cost exported = Measure([&] { document.Export(path, format); });
            copyMs.push_back(copy.ms);
            copyMiB.push_back(copy.extraMiB);
            exportMs.push_back(exported.ms);
            exportMiB.push_back(exported.extraMiB);
        }
        state.SetIterationTime(Median(copyMs) / 1000);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    state.counters["export_ms"] = Median(exportMs);
    state.counters["time_ratio"] = Median(copyMs) / Median(exportMs);
    state.counters["copy_extra_mib"] = *std::max_element(copyMiB.begin(), copyMiB.end());
    state.counters["export_extra_mib"] = *std::max_element(exportMiB.begin(), exportMiB.end());
    state.counters["raster_mib"] = double(picture.Bytes().size()) / (1024 * 1024);
}

BENCHMARK_CAPTURE(ExportCopyCost, bmp, MapFormat::Bmp)
    ->Name("ExportCopy/16384x16384/24/bmp")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportCopyCost, png, MapFormat::Png)
    ->Name("ExportCopy/16384x16384/24/png")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tidemoor
