// The open dialog's preview of a 24-bit BMP file at the size of a real water map and at the
// largest the editor takes whole, from a file on disk (warm in the page cache after it is
// written). The preview's cost must follow the pane, not the file: its time, and extra_mib, the
// peak resident memory the case adds over what the process held when it started.
#include "model/codecs/BmpCodec.h"
#include "model/files/PictureImport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tidemoor;

constexpr std::int32_t kPaneSide = 160; // the open dialog's pane

// A field from /proc/self/status in bytes (the kernel gives kB).
std::uint64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// Starts the kernel's peak record (VmHWM) afresh, so that earlier cases do not count.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Water in stripes of blue with a little variation on white land, written a row at a time so
// that making the file never holds it whole.
std::string WriteFile(std::int32_t width, std::int32_t height) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("tidemoor-preview-" + std::to_string(::getpid()) + "-" +
                         std::to_string(width) + "x" + std::to_string(height) + ".bmp"))
                           .string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return {};
    const std::vector<std::uint8_t> head =
        BmpHead({.width = width, .height = height, .bitsPerPixel = 24}, {}, true);
    std::fwrite(head.data(), 1, head.size(), f);
    std::vector<std::uint8_t> row(RasterImage::StrideFor(width, 24), 0);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = row.data() + std::size_t(x) * 3;
            const bool land = ((x / 97) * 31 + (y / 61) * 17) % 5 == 0;
            p[0] = land ? 255 : std::uint8_t(180 + (x ^ y) % 64);
            p[1] = land ? 255 : std::uint8_t(40 + (x + y) % 100);
            p[2] = land ? 255 : std::uint8_t((x * 7 + y) % 60);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
    return path;
}

void Preview(benchmark::State& state, std::int32_t width, std::int32_t height) {
    const std::string path = WriteFile(width, height);
    if (path.empty()) {
        state.SkipWithError("cannot write the picture file");
        return;
    }
    ResetPeak();
    const std::uint64_t before = StatusBytes("VmRSS");
    for (auto _ : state) {
        const PicturePreview preview = PreviewPictureFile(path, kPaneSide);
        benchmark::DoNotOptimize(preview.thumbnail.Bytes().data());
    }
    const std::uint64_t peak = StatusBytes("VmHWM");
    state.counters["extra_mib"] = double(peak > before ? peak - before : 0) / (1024.0 * 1024.0);
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv) {
    for (const auto& [w, h] : {std::pair{2338, 1614}, std::pair{16384, 16384}}) {
        const std::string name = "Preview/" + std::to_string(w) + "x" + std::to_string(h) + "/24";
        benchmark::RegisterBenchmark(name.c_str(), Preview, w, h)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
