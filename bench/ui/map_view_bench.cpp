// What a wave click costs the view on a map of the sample's size: the copy of the working
// picture, its display conversion and the repaint of the visible part.
#include "bench/ui/ProcessMemory.h"
#include "bench/ui/SilentShell.h"
#include "document/MapDocument.h"
#include "model/core/Color.h"
#include "ui/main/MapView.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using namespace tidemoor;

using bench::NoFiles;
using bench::SilentBoxes;

constexpr int kWidth = 2338;
constexpr int kHeight = 1614;

// White land with a band of water, in the file's own formats: 24-bit and 8-bit indexed.
RasterImage SampleMap(int bits) {
    RasterImage map = bits == 8 ? RasterImage(kWidth, kHeight, 8, {clWhite, clBlue, clRed})
                                : RasterImage(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            map.WritePixel(x, y, x > 1600 && x < 1800 ? clBlue : clWhite);
    return map;
}

void WaveClickRefresh(benchmark::State& state) {
    SilentBoxes boxes;
    NoFiles files;
    document::MapDocument document;
    ui::TForm1 form(document, ui::Shell{boxes, files});
    form.show();
    document.ImportPicture(SampleMap(int(state.range(0))));
    QApplication::processEvents();
    int x = 0;
    for (auto _ : state) {
        document.ArmAddWave();
        form.Image1MouseDown(Qt::LeftButton, QPoint(20 + x++ % 400, 100));
        form.Image1->repaint(form.Image1->visibleRegion());
    }
    state.SetLabel(std::to_string(state.range(0)) + "-bit");
}
BENCHMARK(WaveClickRefresh)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

// The process's peak resident size in MiB, from the kernel's own record.
double PeakResidentMiB() {
    return bench::StatusMiB("VmHWM:");
}

// A main window showing the sample-sized map at its imported size.
struct ZoomBench {
    SilentBoxes boxes;
    NoFiles files;
    document::MapDocument document;
    ui::TForm1 form{document, ui::Shell{boxes, files}};

    ZoomBench() {
        form.show();
        document.ImportPicture(SampleMap(24));
        QApplication::processEvents();
    }
    void Repaint() { form.Image1->repaint(form.Image1->visibleRegion()); }
};

// One "+" from level n - 1 to n, with the repaint of what is visible.
void ZoomInStep(benchmark::State& state) {
    ZoomBench b;
    for (int i = 1; i < state.range(0); ++i)
        b.document.ZoomIn();
    for (auto _ : state) {
        b.document.ZoomIn();
        b.Repaint();
        state.PauseTiming();
        b.document.ZoomOut();
        state.ResumeTiming();
    }
}
BENCHMARK(ZoomInStep)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

// One "-" from level n to n - 1 (it copies the working picture back from the view), repainted.
void ZoomOutStep(benchmark::State& state) {
    ZoomBench b;
    for (int i = 1; i < state.range(0); ++i)
        b.document.ZoomIn();
    for (auto _ : state) {
        state.PauseTiming();
        b.document.ZoomIn();
        state.ResumeTiming();
        b.document.ZoomOut();
        b.Repaint();
    }
}
BENCHMARK(ZoomOutStep)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

// Wheel scrolling at a zoom level: a 25-pixel step down the map and the repaint. Run one level
// per process (--benchmark_filter=ZoomedScroll/30) to compare the peak memory of the levels.
void ZoomedScroll(benchmark::State& state) {
    ZoomBench b;
    for (int i = 0; i < state.range(0); ++i)
        b.document.ZoomIn();
    QScrollBar* bar = b.form.ClientArea->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        b.form.FormMouseWheelDown();
        b.Repaint();
    }
    state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(ZoomedScroll)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace
