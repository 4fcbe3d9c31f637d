// The pass that finds which indices a picture's pixels hold agrees with reading every pixel, on
// every depth and on widths whose last byte shares its bits with the padding, whether its rows
// are read on several threads or, when none can start, on one.
#include "model/core/ThreadStart.h"
#include "model/editing/HeldIndices.h"

#include <gtest/gtest.h>

#include <random>

namespace tidemoor {
namespace {

std::bitset<256> ReadOneByOne(const RasterImage& r) {
    std::bitset<256> held;
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            held.set(r.ReadRaw(x, y));
    return held;
}

// Every byte random, padding too; then the pixels drawn from `use` of the 2^bits indices, in
// runs as a map has them, so that some indices are held by no pixel at all.
RasterImage Picture(int bits, std::int32_t width, std::int32_t height, std::uint32_t use,
                    unsigned seed) {
    RasterImage r(width, height, bits, {clWhite, clBlue});
    std::mt19937 random(seed);
    for (auto& byte : r.Bytes())
        byte = std::uint8_t(random());
    const std::uint32_t n = 1u << bits;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint32_t index = random() % n % use;
        for (std::int32_t x = 0; x < width; ++x) {
            if (random() % 23 == 0)
                index = (random() % use) * (n / use);
            r.WriteRaw(x, y, index);
        }
    }
    return r;
}

TEST(HeldIndices, AgreesWithReadingEveryPixel) {
    struct Case {
        int bits;
        std::int32_t width, height;
        std::uint32_t use; // indices 0, n/use, 2n/use, ... can be held
    } cases[] = {
        {8, 1, 1, 1},  {8, 7, 3, 256}, {8, 61, 17, 32},    {8, 4096, 2100, 64},
        {4, 1, 2, 16}, {4, 13, 9, 4},  {4, 3001, 3001, 8}, {1, 1, 1, 1},
        {1, 7, 5, 2},  {1, 33, 4, 1},  {1, 9000, 1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        const RasterImage r = Picture(c.bits, c.width, c.height, c.use, unsigned(c.width));
        const std::bitset<256> expected = ReadOneByOne(r);
        EXPECT_EQ(HeldIndices(r), expected);
        {
            // No helper thread can start: the rows are all read here.
            ThreadStartLimit none(0);
            EXPECT_EQ(HeldIndices(r), expected);
        }
        // Some index is free in the pictures that hold a part of their indices only.
        if (c.use < (1u << c.bits) && std::int64_t(c.width) * c.height > 64) {
            EXPECT_LT(expected.count(), std::size_t(1) << c.bits);
        }
    }
}

TEST(HeldIndices, EmptyAndDirectPicturesHoldNone) {
    EXPECT_TRUE(HeldIndices(RasterImage(0, 0, 8, {clWhite})).none());
    EXPECT_TRUE(HeldIndices(RasterImage(5, 5, 24)).none());
    // Index 0 only: a picture of zero bytes holds index 0 everywhere.
    EXPECT_EQ(HeldIndices(RasterImage(5, 5, 4, {clWhite})), std::bitset<256>(1));
}

} // namespace
} // namespace tidemoor
