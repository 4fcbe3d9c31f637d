// The Clean Up preview's tint over the view: each view pixel shows the outcome of the picture
// pixel the view's scale gives it, at any zoom and for any exposed part, and bands not yet
// decided stay clear.
#include "DrawnScan.h"

#include "document/CleanPreview.h"
#include "document/MapDocument.h"
#include "model/core/ThreadStart.h"
#include "model/editing/CleanUp.h"
#include "ui/main/MapView.h"
#include "ui/view/PlanTint.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace tidemoor::ui {
namespace {

// The veil of each outcome, premultiplied: land in white, water in water blue, waves clear.
QRgb Veil(CleanPlan::Outcome outcome) {
    switch (outcome) {
    case CleanPlan::Land:
        return qRgba(128, 128, 128, 128);
    case CleanPlan::Water:
        return qRgba(0, 0, 128, 128);
    case CleanPlan::Wave:
        break;
    }
    return 0;
}

TEST(PlanTint, EachViewPixelShowsTheOutcomeOfThePixelTheScaleGivesIt) {
    // Taller than two bands, with a wave whose pixels stay clear.
    const testing::ScanLayout layout{
        .width = 70, .height = 80, .coast = 25, .lakeX = 40, .lakeY = 45, .lakeSide = 20};
    document::MapDocument d;
    d.ImportPicture(testing::DrawnScan(layout));
    d.ArmAddWave();
    ASSERT_EQ(d.ClickOnMap({30, 10}), ClickOutcome::WaveCompleted);
    const ThreadStartLimit none(0); // decided at once, on this thread
    document::CleanPreview preview(d);
    const CleanSettings settings = AutoCleanSettings(*d.WorkBitmap());
    preview.Start(settings);
    const std::shared_ptr<const CleanPlan> plan = preview.ReadyPlan(settings);
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->At(30, 10), CleanPlan::Wave);

    struct Case {
        const char* name;
        QSize shown;
        QRect exposed;
    };
    const Case cases[] = {
        {"one view pixel a pixel, all of it", {70, 80}, {0, 0, 70, 80}},
        {"one view pixel a pixel, a part across two bands", {70, 80}, {5, 20, 30, 30}},
        {"zoomed in, each pixel a block of 3 x 3", {210, 240}, {0, 0, 210, 240}},
        {"zoomed in by an uneven step, a part", {91, 104}, {13, 37, 50, 60}},
        {"zoomed out, rows and columns passed over", {35, 40}, {0, 0, 35, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewScale scale(QSize(70, 80), c.shown);
        const QImage tint = PlanTint(preview, c.exposed, scale);
        ASSERT_EQ(tint.size(), c.exposed.size());
        int wrong = 0;
        for (int j = 0; j < c.exposed.height(); ++j)
            for (int i = 0; i < c.exposed.width(); ++i) {
                const int x = scale.PictureX(c.exposed.left() + i);
                const int y = scale.PictureY(c.exposed.top() + j);
                wrong += tint.pixel(i, j) != Veil(plan->At(x, y));
            }
        EXPECT_EQ(wrong, 0);
    }

    // Stopped: nothing decided, nothing tinted.
    preview.Stop();
    const QImage clear = PlanTint(preview, {0, 0, 70, 80}, ViewScale());
    for (int j = 0; j < clear.height(); ++j)
        for (int i = 0; i < clear.width(); ++i)
            ASSERT_EQ(qAlpha(clear.pixel(i, j)), 0) << i << "," << j;
}

// A plan decided anew (new settings, a new picture) repaints the whole tint, zoomed in as well:
// what the window system shows is then what a fresh rendering of the view shows.
TEST(PlanTint, AWholeNewPlanRepaintsTheTintAtAnyZoom) {
    const testing::ScanLayout layout{
        .width = 70, .height = 80, .coast = 25, .lakeX = 40, .lakeY = 45, .lakeSide = 20};
    document::MapDocument d;
    d.ImportPicture(testing::DrawnScan(layout));
    const ThreadStartLimit none(0);
    document::CleanPreview preview(d);
    CleanSettings settings = AutoCleanSettings(*d.WorkBitmap());
    preview.Start(settings);
    for (const QSize shown : {QSize(70, 80), QSize(77, 88), QSize(140, 160), QSize(210, 240)}) {
        SCOPED_TRACE(std::to_string(shown.width()) + "x" + std::to_string(shown.height()));
        MapView view;
        view.resize(shown);
        view.SetPicture(d.ShownPicture());
        view.SetTint(&preview);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        // Everything land: a plan unlike the one on screen.
        settings.land = settings.water;
        settings.water = clBlack;
        settings.tolerance = 441;
        preview.Start(settings);
        view.TintRowsChanged(0, INT_MAX);
        QApplication::processEvents();
        const QImage screen = view.screen()
                                  ->grabWindow(view.winId(), 0, 0, view.width(), view.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(screen == fresh);
        settings = AutoCleanSettings(*d.WorkBitmap());
        preview.Start(settings);
    }
}

} // namespace
} // namespace tidemoor::ui
