/*
 * Checks how clicks on the map become waves, by comparing both the pixels that changed on a white
 * picture and the placement state left behind. Most tests arm the state by hand and send clicks
 * through one helper, which first asks for an answer and then, if that holds a wave, draws it. A
 * quick wave needs one click; a two-click wave keeps its first point in the state between clicks,
 * even across other waves. Later tests take the plan, the extent and the erasing of a wave on
 * their own and hold them against what drawing really paints.
 */
#include "model/editing/WavePlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tidemoor {
namespace {

// White is written to every pixel because Changes takes anything else as drawn. This works as long
// as no colour a test draws with is white.
RasterImage WhiteRaster(int w = 20, int h = 20) {
    RasterImage r(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.WritePixel(x, y, clWhite);
    return r;
}

// Every pixel that is not white, by position.
std::map<std::pair<int, int>, TColor> Changes(const RasterImage& r) {
    // The whole picture is scanned, so comparing this map with an expected one also catches pixels
    // painted where none should be.
    std::map<std::pair<int, int>, TColor> out;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (r.ReadPixel(x, y) != clWhite)
                out[{x, y}] = r.ReadPixel(x, y);
    return out;
}

// Here this is the marker colour of direction 0, not its index.
constexpr TColor kNorth = 0xFF9AA4;

// A press on the map as the editor takes it: the placement's answer, then the wave it planned
// drawn, on the picture or on none.
ClickOutcome Press(RasterImage* r, PlacementState& s, Point click, int direction, int length) {
    // A first click of a two-click wave is taken into the state by this call. A completing click
    // is only planned here: the state keeps its old values until PlaceClickedWave draws the wave
    // and records it.
    const MapClick answer = HandleMapClick(s, click, direction, length, r != nullptr);
    EXPECT_EQ(answer.wave.has_value(), answer.outcome == ClickOutcome::WaveCompleted);
    // Both dereferences below rest on this check. Without a picture the answer is NoWorkingRaster,
    // and with an unknown direction it is Nothing; neither carries a wave, so r and the found
    // direction are there whenever this branch runs.
    if (answer.wave)
        PlaceClickedWave(*r, s, click, *FindWaveDirection(direction), length);
    return answer.outcome;
}

// The length counts the marker, and the recorded end lies one step past the last pixel painted.
// North with length 4 from (10,10) paints y = 10, 9, 8 and 7 and records the end (10,6). At the
// border only the painting is clipped: from (3,2) with length 5, three pixels fit, yet the
// recorded end stays at (3,-3).
TEST(QuickWave, Examples) {
    struct Case {
        const char* name;
        Point click;
        int direction, length;
        std::map<std::pair<int, int>, TColor> pixels;
        Segment lastWave;
    };
    const Case cases[] = {
        {"north L4",
         {10, 10},
         0,
         4,
         {{{10, 10}, kNorth}, {{10, 9}, clRed}, {{10, 8}, clRed}, {{10, 7}, clRed}},
         {{10, 10}, {10, 6}}},
        {"length 1 is only the marker",
         {10, 10},
         3,
         1,
         {{{10, 10}, 0x1C7700}},
         {{10, 10}, {11, 10}}},
        {"north at the border",
         {3, 2},
         0,
         5,
         {{{3, 2}, kNorth}, {{3, 1}, clRed}, {{3, 0}, clRed}},
         {{3, 2}, {3, -3}}},
        {"south-west L3",
         {10, 10},
         5,
         3,
         {{{10, 10}, clFuchsia}, {{9, 11}, clRed}, {{8, 12}, clRed}},
         {{10, 10}, {7, 13}}},
        {"north-east L3 ends at (13,7)",
         {10, 10},
         1,
         3,
         {{{10, 10}, clYellow}, {{11, 9}, clRed}, {{12, 8}, clRed}},
         {{10, 10}, {13, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterImage r = WhiteRaster();
        PlacementState s;
        s.AddWaveArmed = true;
        EXPECT_EQ(Press(&r, s, c.click, c.direction, c.length), ClickOutcome::WaveCompleted);
        EXPECT_EQ(Changes(r), c.pixels);
        EXPECT_EQ(s.LastWave, c.lastWave);
        // A completed wave uses up the arming, so another click would place nothing until Add Wave
        // is pressed again.
        EXPECT_FALSE(s.AddWaveArmed);
    }
}

TEST(CustomWave, TwoClicksDrawFromTheFirstPoint) {
    RasterImage r = WhiteRaster();
    PlacementState s;
    s.AddWaveArmed = true;
    s.CustomMode = true;
    // The first click only stores its point. Placement stays armed for the second one, and neither
    // the direction nor the length given here has any effect later.
    EXPECT_EQ(Press(&r, s, {5, 5}, 0, 300), ClickOutcome::FirstPointTaken);
    EXPECT_TRUE(Changes(r).empty());
    EXPECT_TRUE(s.AddWaveArmed);
    EXPECT_FALSE(s.AwaitingFirstPoint);
    EXPECT_EQ(s.FirstPoint, (Point{5, 5}));
    // The direction of the second click decides the marker; the length plays no part.
    EXPECT_EQ(Press(&r, s, {9, 7}, 6, 300), ClickOutcome::WaveCompleted);
    // The path goes 4 across and 2 down, so it has four steps and the end (9,7) is not painted.
    // Its rows are 5, 5.5, 6 and 6.5, and the halves go to the larger y, which gives 5, 6, 6 and
    // 7.
    const std::map<std::pair<int, int>, TColor> expected{
        {{5, 5}, clOlive}, {{6, 6}, clRed}, {{7, 6}, clRed}, {{8, 7}, clRed}};
    EXPECT_EQ(Changes(r), expected);
    EXPECT_EQ(s.LastWave, (Segment{{5, 5}, {9, 7}}));
    // Completing the wave also clears the stored point, so nothing of it can leak into the next
    // two-click wave.
    EXPECT_EQ(s.FirstPoint, (Point{0, 0}));
    EXPECT_TRUE(s.AwaitingFirstPoint);
    EXPECT_FALSE(s.AddWaveArmed);
}

// With start and end the same there are no steps to walk, and the rule that the end is left
// unpainted must give way: the marker is still drawn.
TEST(CustomWave, SecondClickOnTheFirstPointIsOnlyTheMarker) {
    RasterImage r = WhiteRaster();
    PlacementState s;
    s.AddWaveArmed = s.CustomMode = true;
    Press(&r, s, {4, 4}, 2, 1);
    EXPECT_EQ(Press(&r, s, {4, 4}, 2, 1), ClickOutcome::WaveCompleted);
    EXPECT_EQ(Changes(r), (std::map<std::pair<int, int>, TColor>{{{4, 4}, clLime}}));
    EXPECT_EQ(s.LastWave, (Segment{{4, 4}, {4, 4}}));
}

// The rows of the placement state machine, each from its start state.
TEST(PlacementStateMachine, Rows) {
    // The two things that can happen to the state. Add Wave is a plain assignment in this test,
    // while a click goes through the real placement code.
    enum Event { AddWave, Click };
    struct Row {
        const char* name;
        PlacementState from;
        Event event;
        bool custom;
        ClickOutcome outcome;
        bool armedAfter, awaitingAfter;
        Point firstPointAfter;
        bool drew;
    };
    // The default state: not armed, waiting for a first point, with that point at (0,0).
    const PlacementState idle{};
    PlacementState armed = idle;
    armed.AddWaveArmed = true;
    PlacementState pending = armed;
    // False means that a first point is already held, so the next click in custom mode completes
    // the wave.
    pending.AwaitingFirstPoint = false;
    pending.FirstPoint = {2, 3};
    // Not armed, but still holding a point. A quick wave placed while a point is pending leaves
    // the state like this, and pressing Add Wave must bring the pending point back into play
    // unchanged.
    PlacementState idlePending = pending;
    idlePending.AddWaveArmed = false;
    const Row rows[] = {
        {.name = "idle, add wave",
         .from = idle,
         .event = AddWave,
         .custom = false,
         .outcome = ClickOutcome::Nothing,
         .armedAfter = true,
         .awaitingAfter = true,
         .firstPointAfter = {0, 0},
         .drew = false},
        {.name = "armed, quick click",
         .from = armed,
         .event = Click,
         .custom = false,
         .outcome = ClickOutcome::WaveCompleted,
         .armedAfter = false,
         .awaitingAfter = true,
         .firstPointAfter = {0, 0},
         .drew = true},
        {.name = "armed, custom click",
         .from = armed,
         .event = Click,
         .custom = true,
         .outcome = ClickOutcome::FirstPointTaken,
         .armedAfter = true,
         .awaitingAfter = false,
         .firstPointAfter = {7, 8},
         .drew = false},
        {.name = "pending, custom click",
         .from = pending,
         .event = Click,
         .custom = true,
         .outcome = ClickOutcome::WaveCompleted,
         .armedAfter = false,
         .awaitingAfter = true,
         .firstPointAfter = {0, 0},
         .drew = true},
        {.name = "pending, quick click keeps the first point",
         .from = pending,
         .event = Click,
         .custom = false,
         .outcome = ClickOutcome::WaveCompleted,
         .armedAfter = false,
         .awaitingAfter = false,
         .firstPointAfter = {2, 3},
         .drew = true},
        {.name = "idle-pending, add wave",
         .from = idlePending,
         .event = AddWave,
         .custom = false,
         .outcome = ClickOutcome::Nothing,
         .armedAfter = true,
         .awaitingAfter = false,
         .firstPointAfter = {2, 3},
         .drew = false},
        {.name = "armed, add wave again",
         .from = armed,
         .event = AddWave,
         .custom = false,
         .outcome = ClickOutcome::Nothing,
         .armedAfter = true,
         .awaitingAfter = true,
         .firstPointAfter = {0, 0},
         .drew = false},
        {.name = "pending, add wave again",
         .from = pending,
         .event = AddWave,
         .custom = true,
         .outcome = ClickOutcome::Nothing,
         .armedAfter = true,
         .awaitingAfter = false,
         .firstPointAfter = {2, 3},
         .drew = false},
        {.name = "idle, click",
         .from = idle,
         .event = Click,
         .custom = false,
         .outcome = ClickOutcome::Nothing,
         .armedAfter = false,
         .awaitingAfter = true,
         .firstPointAfter = {0, 0},
         .drew = false},
        {.name = "idle-pending, click",
         .from = idlePending,
         .event = Click,
         .custom = true,
         .outcome = ClickOutcome::Nothing,
         .armedAfter = false,
         .awaitingAfter = false,
         .firstPointAfter = {2, 3},
         .drew = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage r = WhiteRaster();
        PlacementState s = row.from;
        // The mode comes from the row and not from the start state, so one pending state can serve
        // both for a quick click and for a custom one.
        s.CustomMode = row.custom;
        // Rows for Add Wave expect this starting value, because no click is answered in them.
        ClickOutcome outcome = ClickOutcome::Nothing;
        if (row.event == AddWave)
            s.AddWaveArmed = true; // what the Add Wave button does, and all it does
        else
            outcome = Press(&r, s, {7, 8}, 3, 2);
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(s.AddWaveArmed, row.armedAfter);
        EXPECT_EQ(s.AwaitingFirstPoint, row.awaitingAfter);
        EXPECT_EQ(s.FirstPoint, row.firstPointAfter);
        EXPECT_EQ(!Changes(r).empty(), row.drew);
    }
}

// The quick wave in between must neither use the stored point nor drop it. The wave finished last
// therefore starts at (1,1), and its marker has the colour of direction 4 from the closing click,
// not that of direction 0 given with the first.
TEST(PlacementStateMachine, PendingPointSurvivesQuickWavesAndFinishesLater) {
    RasterImage r = WhiteRaster();
    PlacementState s;
    s.AddWaveArmed = s.CustomMode = true;
    Press(&r, s, {1, 1}, 0, 1);
    s.CustomMode = false;
    Press(&r, s, {15, 15}, 3, 2); // a quick wave in between
    s.AddWaveArmed = true;
    s.CustomMode = true;
    EXPECT_EQ(Press(&r, s, {1, 5}, 4, 1), ClickOutcome::WaveCompleted);
    EXPECT_EQ(s.LastWave, (Segment{{1, 1}, {1, 5}}));
    EXPECT_EQ(r.ReadPixel(1, 1), clAqua);
}

TEST(PlacementStateMachine, NoDirectionChangesNothing) {
    for (bool custom : {false, true}) {
        RasterImage r = WhiteRaster();
        PlacementState s;
        s.AddWaveArmed = true;
        s.CustomMode = custom;
        if (custom)
            Press(&r, s, {3, 3}, -1, 1); // taking the point needs no direction
        // In custom mode this is taken after the first point, so the comparison shows that a
        // refused second click keeps the point and the arming, and a later click with a direction
        // can still finish the wave.
        const PlacementState before = s;
        EXPECT_EQ(Press(&r, s, {5, 5}, -1, 4), ClickOutcome::Nothing);
        EXPECT_EQ(s, before);
        EXPECT_TRUE(Changes(r).empty());
    }
}

// Only completing a wave needs a picture. A refusal leaves the state armed and LastWave as it was,
// and a first point can be taken without one.
TEST(PlacementStateMachine, NoWorkingRasterKeepsPlacementArmed) {
    PlacementState s;
    s.AddWaveArmed = true;
    EXPECT_EQ(Press(nullptr, s, {5, 5}, 0, 4), ClickOutcome::NoWorkingRaster);
    EXPECT_TRUE(s.AddWaveArmed);
    EXPECT_EQ(s.LastWave, Segment{});
    s.CustomMode = true;
    EXPECT_EQ(Press(nullptr, s, {5, 5}, 0, 4), ClickOutcome::FirstPointTaken);
    EXPECT_EQ(Press(nullptr, s, {6, 6}, 0, 4), ClickOutcome::NoWorkingRaster);
    // The refused second click has not used up the first point, so the wave can still be completed
    // once there is a picture.
    EXPECT_FALSE(s.AwaitingFirstPoint);
}

// A picture of no size still counts as a working one, unlike a null pointer. The wave completes
// and is recorded with its full path, from (2,2) to (2,5) for length 3 going south, while every
// pixel of it falls outside.
TEST(PlacementStateMachine, EmptyRasterRecordsTheWaveButDrawsNothing) {
    RasterImage r;
    PlacementState s;
    s.AddWaveArmed = true;
    EXPECT_EQ(Press(&r, s, {2, 2}, 4, 3), ClickOutcome::WaveCompleted);
    EXPECT_EQ(s.LastWave, (Segment{{2, 2}, {2, 5}}));
    EXPECT_TRUE(r.IsEmpty());
}

} // namespace

// GoogleTest finds this printer by argument-dependent lookup, which searches the namespace of
// WavePlan but not an unnamed one inside it; that is why the unnamed namespace is closed before it
// and opened again after. The stream keeps its number base, so std::dec has to follow the colour
// or later numbers would come out in hex.
void PrintTo(const WavePlan& plan, std::ostream* os) {
    *os << "(" << plan.path.start.x << "," << plan.path.start.y << ")->(" << plan.path.end.x << ","
        << plan.path.end.y << ") marker " << std::hex << plan.marker << std::dec
        << (plan.usesFirstPoint ? " from the first point" : "");
}

namespace {

// Armed for the next press, a quick or a two-click wave.
PlacementState Armed(bool custom) {
    PlacementState s;
    s.AddWaveArmed = true;
    s.CustomMode = custom;
    return s;
}

// Armed, with the first point of a two-click wave pending (custom false: a quick wave comes first).
PlacementState Pending(Point first, bool custom = true) {
    PlacementState s = Armed(custom);
    s.AwaitingFirstPoint = false;
    s.FirstPoint = first;
    return s;
}

// The plan of a click, from the placement alone: what it would draw, or nothing.
TEST(PlanWave, Rows) {
    // Used for a click two columns from the right limit and one row from the top limit of 32 bits.
    // Going north-east by 500 would overflow, so each coordinate is clamped by itself: x moves by
    // 2 and y by 1, and the planned path is no longer an exact diagonal.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    PlacementState idle = Pending({2, 3}); // a pending point alone arms nothing
    idle.AddWaveArmed = false;
    const PlacementState armed = Armed(false);
    const PlacementState custom = Armed(true);
    const PlacementState pending = Pending({2, 3});
    const PlacementState quickWhilePending = Pending({2, 3}, false);
    struct Row {
        const char* name;
        PlacementState state;
        Point click;
        int direction, length;
        // Empty covers several cases alike: not armed, no valid direction, and a first click that
        // would only take its point. A caller that must tell them apart needs the outcome from
        // HandleMapClick.
        std::optional<WavePlan> plan;
    };
    const Row rows[] = {
        {"not armed", idle, {10, 10}, 0, 4, std::nullopt},
        {"quick, north L4", armed, {10, 10}, 0, 4, WavePlan{{{10, 10}, {10, 6}}, kNorth, false}},
        {"quick, south-west L3",
         armed,
         {10, 10},
         5,
         3,
         WavePlan{{{10, 10}, {7, 13}}, clFuchsia, false}},
        {"quick while a first point is pending",
         quickWhilePending,
         {10, 10},
         3,
         2,
         WavePlan{{{10, 10}, {12, 10}}, 0x1C7700, false}},
        {"quick, the end clamped to 32 bits",
         armed,
         {kMax - 2, kMin + 1},
         1,
         500,
         WavePlan{{{kMax - 2, kMin + 1}, {kMax, kMin}}, clYellow, false}},
        {"custom, first click", custom, {10, 10}, 0, 4, std::nullopt},
        {"custom, second click",
         pending,
         {9, 7},
         6,
         300,
         WavePlan{{{2, 3}, {9, 7}}, clOlive, true}},
        {"custom, second click on the first point",
         pending,
         {2, 3},
         2,
         1,
         WavePlan{{{2, 3}, {2, 3}}, clLime, true}},
        {"quick, no direction", armed, {10, 10}, -1, 4, std::nullopt},
        {"custom, no direction", pending, {9, 7}, -1, 4, std::nullopt},
        {"past the last direction", armed, {10, 10}, kDirectionCount, 4, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlanWave(row.state, row.click, row.direction, row.length), row.plan);
    }
}

// A click draws exactly what its plan says, and the wave it records is the plan's path.
TEST(PlanWave, IsWhatTheClickDraws) {
    // The three ways a click can complete a wave: a quick one, the second of two clicks, and a
    // quick one while a first point is held. The last must plan from the click and not from the
    // held point.
    for (const PlacementState& from : {Armed(false), Pending({3, 17}), Pending({3, 17}, false)})
        for (const WaveDirection& d : kWaveDirections) {
            const std::optional<WavePlan> plan = PlanWave(from, {11, 9}, d.index, 7);
            ASSERT_TRUE(plan.has_value());
            RasterImage clicked = WhiteRaster();
            PlacementState state = from;
            // A second copy of the state goes to HandleMapClick alone. It must come back
            // unchanged, since a completing click is only recorded when the wave is drawn.
            PlacementState asked = from;
            EXPECT_EQ(HandleMapClick(asked, {11, 9}, d.index, 7, true).wave, plan);
            EXPECT_EQ(asked, from);
            EXPECT_EQ(Press(&clicked, state, {11, 9}, d.index, 7), ClickOutcome::WaveCompleted);
            RasterImage drawn = WhiteRaster();
            DrawWave(drawn, *plan);
            EXPECT_EQ(Changes(clicked), Changes(drawn)) << d.name;
            EXPECT_EQ(state.LastWave, plan->path) << d.name;
            // A wave that used the held point frees the place for a new one. A quick wave leaves
            // the flag as it was: still false if a point was pending, still true if none was.
            EXPECT_EQ(state.AwaitingFirstPoint, from.AwaitingFirstPoint || plan->usesFirstPoint);
        }
}

// What a picture holds of a wave is what drawing it changes, and its length is the pixels the
// path has off the picture: quick waves in every direction from the corners, edges and middle,
// and custom waves that leave by every side, end where they start or start outside.
TEST(ExtentOf, CountsThePixelsDrawWaveDraws) {
    // The last pixel of this picture is (8,6), so the starting points below are its corners, its
    // middle, the top edge and one position just outside on the left.
    const std::int32_t w = 9, h = 7;
    std::vector<WavePlan> plans;
    for (const WaveDirection& d : kWaveDirections)
        for (const Point at : {Point{0, 0}, Point{8, 6}, Point{8, 0}, Point{0, 6}, Point{4, 3},
                               Point{4, 0}, Point{-1, 3}})
            for (const int length : {1, 2, 5, 12, 500})
                plans.push_back(QuickWavePlan(at, d, length));
    // The path from (8,6) to (8,-100) has 106 steps, of which rows 6 to 0 are in the picture, so
    // its extent is 7 of 106.
    for (const Segment s :
         {Segment{{1, 1}, {30, 4}}, Segment{{7, 5}, {-20, -3}}, Segment{{2, 6}, {5, 6}},
          Segment{{3, 3}, {3, 3}}, Segment{{-5, -5}, {20, 20}}, Segment{{8, 6}, {8, -100}}})
        plans.push_back(CustomWavePlan(s.start, s.end, kWaveDirections[3]));
    for (const WavePlan& plan : plans) {
        RasterImage r = WhiteRaster(w, h);
        DrawWave(r, plan);
        // Widened before subtracting, because the difference of two 32-bit coordinates may not fit
        // in 32 bits.
        const std::int64_t dx = std::int64_t(plan.path.end.x) - plan.path.start.x;
        const std::int64_t dy = std::int64_t(plan.path.end.y) - plan.path.start.y;
        // The longer side gives the number of steps, with one pixel for each. The 1 is for a wave
        // that ends where it starts, which still has its marker.
        const std::int64_t length = std::max<std::int64_t>({std::abs(dx), std::abs(dy), 1});
        EXPECT_EQ(ExtentOf(plan, w, h), (WaveExtent{std::int64_t(Changes(r).size()), length}))
            << plan.path.start.x << "," << plan.path.start.y << " to " << plan.path.end.x << ","
            << plan.path.end.y;
    }
    // An extent is worked out from the plan and the size alone, so a picture of no size is a valid
    // question: it holds 0 of the 4 pixels.
    EXPECT_EQ(ExtentOf(QuickWavePlan({0, 0}, kWaveDirections[3], 4), 0, 0), (WaveExtent{0, 4}));
}

// Erasing goes by the recorded path and does not bring back what was there before: the white
// ground under the wave turns blue as well. LastWave stays set afterwards, so erasing again would
// go over the same path.
TEST(EraseLastWave, PaintsThePathOverInWaterBlue) {
    RasterImage r = WhiteRaster();
    PlacementState s;
    PlaceQuickWave(r, s, {10, 10}, kWaveDirections[0], 4);
    EraseLastWave(r, s);
    const std::map<std::pair<int, int>, TColor> expected{
        {{10, 10}, clBlue}, {{10, 9}, clBlue}, {{10, 8}, clBlue}, {{10, 7}, clBlue}};
    EXPECT_EQ(Changes(r), expected) << "also over white land; (10,6) untouched";
    EXPECT_EQ(s.LastWave, (Segment{{10, 10}, {10, 6}}));
}

// A state in which no wave was placed yet must not be taken for a wave at the origin: the pixel at
// (0,0) stays white too.
TEST(EraseLastWave, InitialLastWaveChangesNothing) {
    RasterImage r = WhiteRaster();
    EraseLastWave(r, PlacementState{});
    EXPECT_TRUE(Changes(r).empty());
}

TEST(EraseLastWave, CoversACustomWaveExactly) {
    // Large enough for the whole path from (3,30) to (37,11), so clipping plays no part and the
    // slanted path is compared in full.
    RasterImage r = WhiteRaster(40, 40);
    PlacementState s;
    BeginCustomWave(s, {3, 30});
    FinishCustomWave(r, s, {37, 11}, kWaveDirections[1]);
    const auto drawn = Changes(r);
    EraseLastWave(r, s);
    const auto erased = Changes(r);
    // Equal counts here, together with each erased position being among the drawn ones below,
    // prove that the two sets are the same. Erasing must therefore round a slanted path just as
    // drawing does.
    ASSERT_EQ(drawn.size(), erased.size());
    for (const auto& [p, c] : erased) {
        EXPECT_EQ(c, clBlue);
        EXPECT_TRUE(drawn.count(p));
    }
}

} // namespace
} // namespace tidemoor
