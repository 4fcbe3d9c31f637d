// Which waves count as one-click, and how each kind is moved, turned and resized.
#include "model/editing/WaveShape.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tidemoor {
namespace {

// References to the table's own entries, so &East below is an address inside kWaveDirections and
// outlives the waves that hold it.
const WaveDirection& East = kWaveDirections[3];
const WaveDirection& SouthWest = kWaveDirections[5];

TEST(WaveShape, AOneClickWaveRunsItsLengthAlongItsDirectionAndNothingElseDoes) {
    struct Case {
        const char* name;
        WaveShape wave;
        std::optional<int> length;
    };
    // Length counts steps, not distance: South-West takes one off x and adds one to y, so 500
    // steps lead from (600, 10) to (100, 510).
    const Case cases[] = {
        {"East, 25", {{{10, 10}, {35, 10}}, &East}, 25},
        {"South-West, 1: the marker alone", {{{10, 10}, {9, 11}}, &SouthWest}, 1},
        {"South-West, 500", {{{600, 10}, {100, 510}}, &SouthWest}, 500},
        {"along East but 501 long: a two-click wave", {{{0, 0}, {501, 0}}, &East}, std::nullopt},
        {"both clicks on one pixel", {{{4, 4}, {4, 4}}, &East}, std::nullopt},
        {"against its direction", {{{40, 10}, {15, 10}}, &East}, std::nullopt},
        {"at an angle", {{{10, 10}, {30, 17}}, &East}, std::nullopt},
        {"no direction", {{{10, 10}, {35, 10}}, nullptr}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OneClickLength(c.wave), c.length);
    }
}

TEST(WaveShape, EachKindKeepsWhatMakesItThatKind) {
    const WaveShape quick{{{10, 10}, {35, 10}}, &East};
    const WaveShape custom{{{10, 10}, {30, 17}}, &East};
    EXPECT_EQ(MovedWave(quick, {-3, 4}), (WaveShape{{{7, 14}, {32, 14}}, &East}));
    EXPECT_EQ(MovedWave(custom, {-3, 4}), (WaveShape{{{7, 14}, {27, 21}}, &East}));
    // The one-click wave keeps its start and its 25 steps, so x becomes 10 - 25 and y 10 + 25. The
    // two-click wave keeps both clicks and changes direction alone.
    EXPECT_EQ(TurnedWave(quick, SouthWest), (WaveShape{{{10, 10}, {-15, 35}}, &SouthWest}));
    EXPECT_EQ(TurnedWave(custom, SouthWest), (WaveShape{custom.path, &SouthWest}));
    // The second argument is a change in length, not the new length: 25 + 10 = 35 steps.
    EXPECT_EQ(ResizedWave(quick, 10), (WaveShape{{{10, 10}, {45, 10}}, &East}));
    EXPECT_EQ(ResizedWave(custom, 10), custom);
    // Held within 1 and 500.
    EXPECT_EQ(ResizedWave(quick, -30), (WaveShape{{{10, 10}, {11, 10}}, &East}));
    EXPECT_EQ(ResizedWave(quick, 1000), (WaveShape{{{10, 10}, {510, 10}}, &East}));
    // Far moves stay within 32 bits instead of wrapping round.
    const WaveShape far = MovedWave({{{INT32_MAX - 5, 0}, {INT32_MAX, 0}}, &East}, {10, 0});
    // The two ends are held at the limit separately, so the five pixels between them are gone
    // here.
    EXPECT_EQ(far.path.start.x, INT32_MAX);
    EXPECT_EQ(far.path.end.x, INT32_MAX);
}

} // namespace
} // namespace tidemoor
