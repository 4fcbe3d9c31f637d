// The Clean Up preview after a change of the tolerance on a 6000 x 4000 scan: every band decided
// again on the helper threads, told to the map view, and its visible part repainted with the
// tint; the waves are found once, before. The first band's arrival is reported beside it.
#include "bench/RiverPicture.h"
#include "document/CleanPreview.h"
#include "document/MapDocument.h"
#include "model/editing/CleanUp.h"
#include "ui/main/MapView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace tidemoor;

void CleanPreviewAfterToleranceChange(benchmark::State& state) {
    const auto width = std::int32_t(state.range(0)), height = std::int32_t(state.range(1));
    document::MapDocument document;
    document.ImportPicture(bench::RiverPicture(width, height));
    document::CleanPreview preview(document);
    ui::MapView view;
    view.resize(width, height);
    view.SetPicture(document.WorkBitmap());
    view.SetTint(&preview);
    // The editor's window shows about this much of the map.
    const QRect visible(0, 0, 1024, 768);
    bool firstBand = false, finished = false;
    QObject::connect(&preview, &document::CleanPreview::rowsReady, &view, [&](int top, int bottom) {
        firstBand = true;
        view.TintRowsChanged(top, bottom);
    });
    QObject::connect(&preview, &document::CleanPreview::finished, &view, [&] { finished = true; });
    const CleanSettings found = AutoCleanSettings(*document.WorkBitmap());
    const auto settle = [&](const CleanSettings& settings) {
        firstBand = finished = false;
        preview.Start(settings);
        while (!finished)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    settle(found);
    double firstMs = 0;
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        firstBand = finished = false;
        preview.Start({found.water, found.land, found.tolerance + (++step % 2 == 0 ? 0 : 5)});
        bool seen = false;
        while (!finished) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            if (firstBand && !seen) {
                seen = true;
                firstMs += double(clock.nsecsElapsed()) / 1e6;
            }
        }
        view.repaint(visible);
    }
    state.counters["first_band_ms"] = firstMs / double(state.iterations());
}
BENCHMARK(CleanPreviewAfterToleranceChange)
    ->Args({6000, 4000})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
