// The clean's plan: the same bytes whatever the banding and the threads, CleanUp equal to the plan
// decided and applied, the waves it keeps (exact colours only, stray clusters cleaned, path red of
// any angle), its counts, and what ApplyPlan refuses.
#include "DrawnScans.h"
#include "model/core/ThreadStart.h"
#include "model/editing/CleanUp.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/SegmentPixels.h"
#include "model/editing/WavePlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tidemoor {
namespace {

using testing::DrawScan;
using T = testing::ScanTrouble;
using testing::ScanTroubles;

std::vector<std::uint8_t> PlanBytes(const CleanPlan& plan) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t y = 0; y < plan.Height(); ++y)
        bytes.insert(bytes.end(), plan.Row(y), plan.Row(y) + plan.Width());
    return bytes;
}

// Decides plan in bands of rows rows, in a shuffled order.
void DecideInBands(CleanPlan& plan, const RasterImage& picture, const CleanSettings& s,
                   std::int32_t rows, unsigned seed) {
    std::vector<std::int32_t> tops;
    for (std::int32_t top = 0; top < plan.Height(); top += rows)
        tops.push_back(top);
    std::shuffle(tops.begin(), tops.end(), std::mt19937(seed));
    for (const std::int32_t top : tops)
        plan.Decide(picture, s, top, top + rows);
}

// Small scans of several kinds, with waves, specks and thin features near every band's edge.
std::vector<RasterImage> Scans() {
    return {
        DrawScan(97, 71, T::Yellowed | T::Dust | T::Blocking | T::Hatching | T::Ripples, 4).picture,
        DrawScan(64, 130, ScanTroubles(T::HeavyNoise), 5).picture,
        DrawScan(150, 40, T::PaleWater | T::Dust | T::Tinted, 6).picture};
}

TEST(CleanPlan, AnyBandingGivesTheBytesOfCleanUp) {
    for (const RasterImage& scan : Scans()) {
        const CleanSettings s = AutoCleanSettings(scan);
        CleanPlan whole(scan);
        whole.Decide(scan, s, 0, scan.Height());
        const std::vector<std::uint8_t> expected = PlanBytes(whole);
        for (const std::int32_t rows : {1, 2, 3, 5, 8, 13, 64}) {
            CleanPlan banded(scan);
            DecideInBands(banded, scan, s, rows, unsigned(rows));
            EXPECT_EQ(PlanBytes(banded), expected) << "bands of " << rows << " rows";
        }
        // Deciding again for other settings and then back leaves no trace of the first.
        CleanPlan again(scan);
        again.Decide(scan, CleanSettings{s.land, s.water, 200}, 0, scan.Height());
        again.Decide(scan, s, 0, scan.Height());
        EXPECT_EQ(PlanBytes(again), expected);
        // Rows outside the picture are left alone; an empty band decides nothing.
        CleanPlan clipped(scan);
        clipped.Decide(scan, s, -40, 7);
        clipped.Decide(scan, s, 7, 7);
        clipped.Decide(scan, s, 7, scan.Height() + 40);
        EXPECT_EQ(PlanBytes(clipped), expected);

        RasterImage applied = scan, cleaned = scan;
        ApplyPlan(applied, whole);
        CleanUp(cleaned, s);
        EXPECT_EQ(cleaned, applied);
        EXPECT_NE(cleaned, scan);
    }
}

// Two threads deciding disjoint bands at once (ThreadSanitizer watches this), and CleanUp with no
// helper thread to start: the same bytes.
TEST(CleanPlan, ThreadsOrNoneGiveTheSameBytes) {
    // Big enough for CleanUp to share its rows between threads.
    const RasterImage scan = DrawScan(1600, 1400, T::OffWhite | T::Dust | T::Ripples, 8).picture;
    const CleanSettings s = AutoCleanSettings(scan);
    CleanPlan one(scan);
    one.Decide(scan, s, 0, scan.Height());
    CleanPlan two(scan);
    std::thread other = StartThread([&] {
        for (std::int32_t top = 1; top < scan.Height(); top += 2 * 9)
            two.Decide(scan, s, top, top + 9);
    });
    ASSERT_TRUE(other.joinable());
    for (std::int32_t top = 1 + 9; top < scan.Height(); top += 2 * 9)
        two.Decide(scan, s, top, top + 9);
    two.Decide(scan, s, 0, 1);
    other.join();
    EXPECT_EQ(PlanBytes(two), PlanBytes(one));

    RasterImage threaded = scan, alone = scan;
    CleanUp(threaded, s);
    {
        ThreadStartLimit none(0);
        CleanUp(alone, s);
        EXPECT_GT(none.Refused(), 0);
    }
    EXPECT_EQ(alone, threaded);
}

// A fixture of every case of the wave rule, on clean water so that only the rule decides.
TEST(CleanPlan, KeepsMarkersOutsideStrayClustersAndThePathRedConnectedToThem) {
    RasterImage r(40, 24, 24);
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WritePixel(x, y, MakeColor(90, 150, 212));
    const WaveDirection& east = kWaveDirections[3];
    const WaveDirection& south = kWaveDirections[4];
    // A two-click wave at a shallow angle and a one-click wave; a spur of path red that touches
    // the first wave's path only at a corner belongs to it.
    DrawWave(r, CustomWavePlan({2, 2}, {17, 6}, east));
    DrawWave(r, QuickWavePlan({30, 2}, south, 6));
    r.WritePixel(8, 2, clRed); // (7, 3) is on the path: diagonal to it
    // Path red no kept marker reaches; a near-red and a near-marker colour beside a marker.
    DrawSegment(r, {2, 12}, {12, 12}, clRed);
    r.WritePixel(31, 2, 0x0000FE);
    r.WritePixel(29, 2, 0x00FEFF);
    // A solid 3 x 3 square of mixed marker colours with path red leaving it: all cleaned.
    for (std::int32_t y = 16; y < 19; ++y)
        for (std::int32_t x = 20; x < 23; ++x)
            r.WritePixel(x, y, kWaveDirections[std::size_t((x + y) % 8)].markerColor);
    DrawSegment(r, {23, 17}, {33, 17}, clRed);
    // A lone marker in the last column and corner: kept.
    r.WritePixel(39, 23, clYellow);

    const RasterImage before = r;
    CleanPlan plan(r);
    std::vector<Point> kept{{8, 2}, {39, 23}};
    for (const WavePlan& wave :
         {CustomWavePlan({2, 2}, {17, 6}, east), QuickWavePlan({30, 2}, south, 6)})
        ForEachSegmentPixel(r.Width(), r.Height(), wave.path.start, wave.path.end,
                            [&](std::int32_t x, std::int32_t y) {
                                kept.push_back({x, y});
                            });
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x) {
            const bool wave = std::find(kept.begin(), kept.end(), Point{x, y}) != kept.end();
            EXPECT_EQ(plan.At(x, y) == CleanPlan::Wave, wave) << x << "," << y;
        }
    EXPECT_EQ(plan.KeptMarkers(), 3u);
    DecidePlan(plan, r, CleanSettings{MakeColor(90, 150, 212), MakeColor(248, 248, 248), 30});
    ApplyPlan(r, plan);
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            EXPECT_EQ(r.ReadPixel(x, y),
                      plan.At(x, y) == CleanPlan::Wave ? before.ReadPixel(x, y) : clBlue)
                << x << "," << y;
    const CleanCounts counts = CountPlan(plan);
    EXPECT_EQ(counts.waves, 3u);
    EXPECT_EQ(counts.wavePixels, kept.size());
    EXPECT_EQ(counts.land, 0u);
    EXPECT_EQ(counts.water, std::uint64_t(40 * 24) - kept.size());
}

// The counts are those of the picture ApplyPlan writes.
TEST(CleanPlan, CountsAreThoseOfTheAppliedPicture) {
    const testing::DrawnScan scan = DrawScan(120, 90, T::OffWhite | T::Dust, 9);
    RasterImage r = scan.picture;
    CleanPlan plan(r);
    DecidePlan(plan, r, AutoCleanSettings(r));
    const CleanCounts counts = CountPlan(plan);
    ApplyPlan(r, plan);
    CleanCounts seen;
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x) {
            const TColor c = r.ReadPixel(x, y);
            seen.land += c == clWhite;
            seen.water += c == clBlue;
            seen.wavePixels += c != clWhite && c != clBlue;
            seen.waves += DirectionOfMarker(c) != nullptr;
        }
    EXPECT_EQ(counts, seen);
    EXPECT_EQ(counts.waves, std::uint64_t(scan.waves));
    EXPECT_GT(counts.land, 0u);
    EXPECT_GT(counts.water, 0u);
}

TEST(CleanPlan, ApplyRefusesAPictureThatCannotTakeItAndChangesNothing) {
    const std::vector<TColor> table{0x00E0E0E0, 0x00C08040, clBlack};
    RasterImage indexed(8, 4, 4, table);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 2; x < 5; ++x)
            indexed.WriteRaw(x, y, 1);
    CleanPlan plan(indexed);
    DecidePlan(plan, indexed, CleanSettings{0x00C08040, 0x00E0E0E0, 40});
    const RasterImage before = indexed;
    EXPECT_THROW(ApplyPlan(indexed, plan), std::invalid_argument);
    EXPECT_EQ(indexed, before);
    RasterImage other(9, 4, 24);
    EXPECT_THROW(ApplyPlan(other, plan), std::invalid_argument);
    // Promoted first, as every edit of an indexed picture is, it takes exact blue and white.
    ASSERT_TRUE(PromoteFor(indexed, CleanColors()));
    ApplyPlan(indexed, plan);
    EXPECT_EQ(indexed.ReadPixel(3, 1), clBlue);
    EXPECT_EQ(indexed.ReadPixel(0, 0), clWhite);
}

// A watcher that fails: its row is put back, the rows before stay changed (the recorder's to undo).
TEST(CleanPlan, AWatcherThatThrowsEndsApplyWithItsRowAsItWas) {
    class FailAtRow final : public BlueWaterWatcher {
    public:
        void Piece(std::int32_t y, std::int32_t, std::int32_t, const std::uint8_t*,
                   const std::uint8_t*) override {
            if (y == 5)
                throw std::bad_alloc();
            rows.push_back(y);
        }
        std::vector<std::int32_t> rows;
    };
    const RasterImage scan = DrawScan(30, 12, T::OffWhite | T::Dust, 2).picture;
    RasterImage r = scan;
    CleanPlan plan(r);
    DecidePlan(plan, r, AutoCleanSettings(r));
    FailAtRow watcher;
    EXPECT_THROW(ApplyPlan(r, plan, &watcher), std::bad_alloc);
    EXPECT_EQ(watcher.rows, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    for (std::int32_t y = 5; y < r.Height(); ++y)
        EXPECT_TRUE(std::equal(r.Row(y), r.Row(y) + r.Stride(), scan.Row(y))) << y;
    EXPECT_FALSE(std::equal(r.Row(0), r.Row(0) + r.Stride(), scan.Row(0)));
}

} // namespace
} // namespace tidemoor
