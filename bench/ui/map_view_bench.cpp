// What a wave click costs the view on a map of the sample's size: the copy of the working
// picture, its display conversion and the repaint of the visible part.
#include "model/Color.h"
#include "ui/main/MapView.h"
#include "ui/main/Unit1.h"

#include <QApplication>
#include <QScrollArea>

#include <benchmark/benchmark.h>

namespace {

using namespace tidemoor;

class SilentBoxes final : public ui::MessageBoxes {
public:
    void ShowMessage(const QString&) override {}
    void ShowErrorBox(const QString&) override {}
};

class NoFiles final : public ui::FileDialogs {
public:
    std::optional<QString> OpenPicturePath() override { return std::nullopt; }
    std::optional<QString> SavePicturePath() override { return std::nullopt; }
};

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
    ui::TForm1 form(ui::Shell{boxes, files});
    form.show();
    form.WorkBitmap = SampleMap(int(state.range(0)));
    form.Image1->resize(kWidth, kHeight);
    form.RefreshView();
    QApplication::processEvents();
    int x = 0;
    for (auto _ : state) {
        form.Placement.AddWaveArmed = true;
        form.Image1MouseDown(Qt::LeftButton, QPoint(20 + x++ % 400, 100));
        form.Image1->repaint(form.Image1->visibleRegion());
    }
    state.SetLabel(std::to_string(state.range(0)) + "-bit");
}
BENCHMARK(WaveClickRefresh)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
