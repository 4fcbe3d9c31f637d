// The Clean Up preview: the plan decided in bands on helper threads, while the settings change
// and the picture is edited, the same bytes as the model's whole clean decides, and the plan that
// Apply may take.
#include "DrawnScan.h"

#include "document/CleanPreview.h"
#include "document/MapDocument.h"
#include "model/core/ThreadStart.h"
#include "model/editing/CleanUp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tidemoor::document {
namespace {

using testing::DrawnScan;
using testing::ScanLayout;

// Several bands, a lake and specks: rows that differ from band to band.
const ScanLayout kLayout{
    .width = 300, .height = 230, .coast = 100, .lakeX = 180, .lakeY = 60, .lakeSide = 50};

// The queued news of the helper threads arrive through the event loop.
class CleanPreviewTest : public ::testing::Test {
protected:
    // Another suite or the main program may have made the application already. Then app_ stays
    // null and this class neither makes nor deletes one.
    static void SetUpTestSuite() {
        // QCoreApplication keeps a reference to argc and the pointer argv for as long as it lives,
        // so all three are static: locals would dangle once this function returned.
        static int argc = 1;
        static char name[] = "document_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            app_ = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    // Lets the events come until done() (a fault of the code when it never comes).
    static bool WaitFor(const std::function<bool()>& done) {
        // The limit only bounds a run that would otherwise hang. A passing test returns as soon as
        // done() is true.
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            // Signals queued from other threads are delivered here and nowhere else, because no
            // exec() runs. The short sleep leaves the helpers time to work.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more pass delivers what was already queued when done() turned true, so that a caller
        // counting signals afterwards also sees a surplus one.
        QCoreApplication::processEvents();
        return true;
    }
    static inline QCoreApplication* app_ = nullptr;
};

// Every row of the preview's plan, as the model decides the whole picture.
void ExpectPlanOf(const CleanPreview& preview, const CleanPlan& plan, const RasterImage& picture,
                  const CleanSettings& settings) {
    // The reference is decided in one go over the whole picture, with no bands, so a seam between
    // two bands would show up as a wrong row.
    CleanPlan reference(picture);
    DecidePlan(reference, picture, settings);
    ASSERT_EQ(plan.Width(), reference.Width());
    ASSERT_EQ(plan.Height(), reference.Height());
    std::int32_t rows = 0, wrong = 0;
    // The rows are counted as well as compared: a band that is not handed out never reaches the
    // callback and would otherwise pass unnoticed. Mismatches are summed, which gives one failure
    // instead of one for each row.
    preview.ReadRows(0, picture.Height(), [&](std::int32_t y, const std::uint8_t* row) {
        ++rows;
        wrong += !std::equal(row, row + plan.Width(), reference.Row(y));
    });
    EXPECT_EQ(rows, picture.Height()) << "every band is shown";
    EXPECT_EQ(wrong, 0) << "rows unlike the model's plan";
    EXPECT_EQ(preview.Counts(), CountPlan(reference));
}

TEST_F(CleanPreviewTest, DecidesTheModelsPlanInBandsAndLeavesThePictureAlone) {
    const RasterImage scan = DrawnScan(kLayout);
    MapDocument d;
    d.ImportPicture(scan);
    CleanPreview preview(d);
    int finished = 0, bands = 0;
    QObject::connect(&preview, &CleanPreview::finished, [&] { ++finished; });
    // Both handlers run on the test's thread while WaitFor pumps events, so the plain counters
    // need no lock.
    QObject::connect(&preview, &CleanPreview::rowsReady, [&](int top, int bottom) {
        EXPECT_LT(top, bottom);
        ++bands;
    });
    const CleanSettings settings = AutoCleanSettings(scan);
    preview.Start(settings);
    ASSERT_TRUE(WaitFor([&] { return finished > 0; }));
    // The shared pointer keeps the plan alive for the later CleanUp call, whatever the preview
    // does with its own reference.
    const std::shared_ptr<const CleanPlan> plan = preview.ReadyPlan(settings);
    ASSERT_NE(plan, nullptr);
    ExpectPlanOf(preview, *plan, scan, settings);
    // The division rounds up, so a last, shorter band counts too: with bands of 100 rows, 230 rows
    // would need (230 + 99) / 100 = 3. It is a lower bound, not an exact count.
    EXPECT_GE(bands, (kLayout.height + CleanPreview::kBandRows - 1) / CleanPreview::kBandRows);
    EXPECT_EQ(*d.WorkBitmap(), scan) << "the preview writes no pixel";
    EXPECT_EQ(d.UndoStack().count(), 0);
    // Only the tolerance differs from the settings the plan was decided for, and that is enough
    // for it to be withheld.
    EXPECT_EQ(preview.ReadyPlan(CleanSettings{settings.water, settings.land, 3}), nullptr)
        << "a plan for other settings";

    // Apply with the preview's plan is Apply without it.
    MapDocument alone;
    alone.ImportPicture(scan);
    alone.CleanUp(settings);
    d.CleanUp(settings, plan.get());
    EXPECT_EQ(*d.WorkBitmap(), *alone.WorkBitmap());
}

TEST_F(CleanPreviewTest, FollowsEachChangeOfTheSettingsAndOfThePicture) {
    const RasterImage scan = DrawnScan(kLayout);
    const CleanSettings found = AutoCleanSettings(scan);
    struct Case {
        // The returned settings are the ones the preview must end up with, which are not always
        // those of the first start.
        const char* name;
        // What happens right after the first start, while the bands are being decided.
        std::function<CleanSettings(MapDocument&, CleanPreview&)> change;
    };
    const Case cases[] = {
        {"the tolerance changes twice",
         [&](MapDocument&, CleanPreview& p) {
             // Two starts follow each other with no event handled between them. Only the plan for
             // 90 is waited for, so the one for 5 has to give way.
             p.Start({found.water, found.land, 5});
             p.Start({found.water, found.land, 90});
             return CleanSettings{found.water, found.land, 90};
         }},
        {"the lake is filled",
         [&](MapDocument& d, CleanPreview&) {
             EXPECT_TRUE(d.Fill({kLayout.lakeX + 5, kLayout.lakeY + 5}, CleanKind::Land, 40));
             return found;
         }},
        {"a wave is placed, which the plan keeps",
         [&](MapDocument& d, CleanPreview&) {
             // The point has x = 150, past the coast at 100, and y = 200, below the lake's last
             // row, 109, so the wave starts on land.
             d.ArmAddWave();
             EXPECT_EQ(d.ClickOnMap({150, 200}), ClickOutcome::WaveCompleted);
             return found;
         }},
        {"undone after an edit",
         [&](MapDocument& d, CleanPreview&) {
             // The bytes end as they began, but the preview has been through two changes of the
             // picture by then.
             d.Fill({3, 3}, CleanKind::Land, 40);
             d.UndoStack().undo();
             return found;
         }},
        {"another picture is imported",
         [&](MapDocument& d, CleanPreview&) {
             // The new picture is smaller in both directions, so a plan kept from the old one
             // would already fail the size checks in ExpectPlanOf.
             d.ImportPicture(DrawnScan(
                 {.width = 90, .height = 70, .coast = 30, .lakeX = 50, .lakeY = 20, .lakeSide = 15},
                 3));
             return found;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument d;
        d.ImportPicture(scan);
        CleanPreview preview(d);
        int finished = 0;
        QObject::connect(&preview, &CleanPreview::finished, [&] { ++finished; });
        // The change comes straight after this call, before any event is processed, so no queued
        // news of the first run has been handled yet.
        preview.Start(found);
        const CleanSettings wanted = c.change(d, preview);
        std::shared_ptr<const CleanPlan> plan;
        // The condition also stores the plan it finds. In most cases the wanted settings equal the
        // first ones, so a stale plan would be accepted here and caught by the comparison below.
        ASSERT_TRUE(
            WaitFor([&] { return (plan = preview.ReadyPlan(wanted)) != nullptr && finished > 0; }));
        // The reference comes from the document's present picture, not from scan, which the change
        // may have left behind.
        ExpectPlanOf(preview, *plan, *d.WorkBitmap(), wanted);
    }
}

TEST_F(CleanPreviewTest, WithoutHelperThreadsDecidesAtOnceAndStopLeavesNoTint) {
    const RasterImage scan = DrawnScan(kLayout);
    MapDocument d;
    d.ImportPicture(scan);
    const CleanSettings settings = AutoCleanSettings(scan);
    // With a limit of 0 no helper thread can start. The limit is declared before the preview and
    // so outlasts it.
    ThreadStartLimit none(0);
    CleanPreview preview(d);
    int finished = 0, replaced = 0;
    QObject::connect(&preview, &CleanPreview::finished, [&] { ++finished; });
    QObject::connect(&preview, &CleanPreview::planReplaced, [&] { ++replaced; });
    // No events are pumped in this test: what is expected below must have happened inside the
    // calls themselves.
    preview.Start(settings);
    EXPECT_EQ(finished, 1) << "decided before Start returns";
    const std::shared_ptr<const CleanPlan> plan = preview.ReadyPlan(settings);
    ASSERT_NE(plan, nullptr);
    ExpectPlanOf(preview, *plan, scan, settings);
    // Shows that a thread was really asked for and refused, so the fallback is what was tested.
    EXPECT_GT(none.Refused(), 0);

    preview.Stop();
    EXPECT_FALSE(preview.Active());
    // The count covers Start and Stop together.
    EXPECT_GE(replaced, 2);
    EXPECT_EQ(preview.ReadyPlan(settings), nullptr);
    int rows = 0;
    preview.ReadRows(0, scan.Height(), [&](std::int32_t, const std::uint8_t*) { ++rows; });
    EXPECT_EQ(rows, 0) << "no tint once stopped";
    EXPECT_FALSE(preview.Counts());
    // An edit while stopped starts nothing.
    d.Fill({3, 3}, CleanKind::Land, 40);
    EXPECT_FALSE(preview.Active());
    EXPECT_EQ(preview.ReadyPlan(settings), nullptr);
}

TEST_F(CleanPreviewTest, WithoutAPictureThereIsNothingToShow) {
    MapDocument d;
    CleanPreview preview(d);
    int finished = 0;
    QObject::connect(&preview, &CleanPreview::finished, [&] { ++finished; });
    preview.Start(CleanSettings{});
    // Nothing to decide: no plan, and no tint, ever.
    for (int k = 0; k < 20; ++k) {
        // A signal that must not come cannot be waited for, so the loop gives it a fixed time, at
        // least 20 times 2 ms.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(preview.ReadyPlan(CleanSettings{}), nullptr);
    int rows = 0;
    preview.ReadRows(0, 100, [&](std::int32_t, const std::uint8_t*) { ++rows; });
    EXPECT_EQ(rows, 0);
    // A picture imported while it is on is decided.
    const RasterImage scan = DrawnScan();
    // Start is not called again: the preview is still on from the call without a picture and takes
    // up the import by itself.
    d.ImportPicture(scan);
    ASSERT_TRUE(WaitFor([&] { return finished > 0; }));
    EXPECT_NE(preview.ReadyPlan(CleanSettings{}), nullptr);
    // Exactly one: the start without a picture announced no finish, and the import led to a single
    // one.
    EXPECT_EQ(finished, 1);
}

} // namespace
} // namespace tidemoor::document
