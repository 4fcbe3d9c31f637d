// The editor's share of the in-process figures: what it holds for a large map, and the view's
// refresh and zoom step next to a memcpy of the same raster's bytes in the same run.
#include "bench/RiverPicture.h"
#include "bench/ui/ProcessMemory.h"
#include "bench/ui/SilentShell.h"
#include "document/MapDocument.h"
#include "ui/main/MapView.h"
#include "ui/main/Unit1.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tidemoor;

using bench::NoFiles;
using bench::SilentBoxes;

using bench::StatusMiB;

// The main window after importing a picture of the given size from a BMP file, shown and
// painted, as a user sees it.
struct Editor {
    SilentBoxes boxes;
    NoFiles files;
    document::MapDocument document;
    ui::TForm1 form{document, ui::Shell{boxes, files}};

    Editor(std::int32_t width, std::int32_t height) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("tidemoor-editor-bench-" + std::to_string(::getpid()) + ".bmp"))
                                     .string();
        {
            const std::vector<std::uint8_t> file = bench::Bmp24(bench::RiverPicture(width, height));
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        }
        form.show();
        form.ImportFile(QString::fromStdString(path));
        std::filesystem::remove(path);
        QApplication::processEvents();
        Repaint();
    }
    void Repaint() { form.Image1->repaint(form.Image1->visibleRegion()); }
};

// Resident memory of the editor holding a map: first in this program, so nothing measured
// before it is still resident. One iteration; the figures are the counters.
void EditorHolding(benchmark::State& state) {
    const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
    for (auto _ : state) {
        Editor editor(w, h);
        state.counters["rss_MiB"] = StatusMiB("VmRSS:");
        state.counters["raster_MiB"] =
            double(editor.document.WorkBitmap()->Bytes().size()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(EditorHolding)
    ->Args({8000, 6000})
    ->ArgNames({"w", "h"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Args({2338, 1614})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);
}

void Memcpy(benchmark::State& state) {
    const RasterImage source =
        bench::RiverPicture(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
    std::vector<std::uint8_t> target(source.Bytes().size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.Bytes().data(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Memcpy)->Apply(SizeArgs);

// RefreshView: the view's own copy of the working picture and its display conversion, then the
// repaint of what is visible.
void RefreshView(benchmark::State& state) {
    Editor editor(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
    for (auto _ : state) {
        editor.form.RefreshView();
        editor.Repaint();
    }
}
BENCHMARK(RefreshView)->Apply(SizeArgs);

// One "+" from the imported size and the repaint (the "-" back is not timed).
void ZoomStep(benchmark::State& state) {
    Editor editor(std::int32_t(state.range(0)), std::int32_t(state.range(1)));
    for (auto _ : state) {
        editor.document.ZoomIn();
        editor.Repaint();
        state.PauseTiming();
        editor.document.ZoomOut();
        state.ResumeTiming();
    }
}
BENCHMARK(ZoomStep)->Apply(SizeArgs);

} // namespace
