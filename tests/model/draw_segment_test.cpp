/*
 * Checks that a drawn segment covers the pixels an ideal line would, clipped to the raster and
 * without its end point. A helper draws in red on a fresh 24-bit raster and collects the red
 * pixels as a set, which is compared with hand-written pixels or with a floating-point reference
 * line. Further cases use end points at the limits of 32 bits, an empty raster and an indexed
 * raster that lacks the colour.
 */
#include "model/editing/DrawSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace tidemoor {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// An independent reference: the ideal line evaluated in floating point at each major step.
// Small coordinates keep every quotient exact where it matters (halves are representable).
std::vector<std::pair<int, int>> ReferenceLine(Point a, Point b) {
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int n = std::max(std::abs(dx), std::abs(dy));
    std::vector<std::pair<int, int>> out;
    // Stops before k = n, so the end point b is left out and a segment with a == b gives no pixels
    // at all.
    for (int k = 0; k < n; ++k) {
        if (std::abs(dx) >= std::abs(dy)) {
            const int x = a.x + (dx > 0 ? k : -k);
            // Adding 0.5 before floor sends halves towards the larger coordinate on both sides of
            // zero. For (5,5)->(9,7), n = 4 and the offsets 0.5, 1 and 1.5 become 1, 1 and 2,
            // giving rows 6, 6 and 7.
            out.emplace_back(x, a.y + int(std::floor(double(k) * dy / n + 0.5)));
        } else {
            const int y = a.y + (dy > 0 ? k : -k);
            out.emplace_back(a.x + int(std::floor(double(k) * dx / n + 0.5)), y);
        }
    }
    return out;
}

// A set of coordinates ignores the order of drawing, so segments compare by coverage alone.
Pixels DrawnPixels(const RasterImage& r) {
    Pixels p;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (r.ReadPixel(x, y) == clRed)
                p.emplace(x, y);
    return p;
}

Pixels Draw(int w, int h, Point a, Point b) {
    RasterImage r(w, h, 24);
    DrawSegment(r, a, b, clRed);
    return DrawnPixels(r);
}

TEST(DrawSegment, KnownSegments) {
    struct Case {
        Point a, b;
        Pixels expected;
    };
    const Case cases[] = {
        {{4, 4}, {4, 4}, {}},
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}}},
        {{10, 10}, {7, 13}, {{10, 10}, {9, 11}, {8, 12}}},
        {{2, 2}, {-3, 2}, {{2, 2}, {1, 2}, {0, 2}}},
        {{10, 10}, {10, 6}, {{10, 10}, {10, 9}, {10, 8}, {10, 7}}},
        {{5, 5}, {9, 7}, {{5, 5}, {6, 6}, {7, 6}, {8, 7}}},
        {{0, 0}, {1, 1}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Draw(20, 20, c.a, c.b), c.expected)
            << "(" << c.a.x << "," << c.a.y << ")->(" << c.b.x << "," << c.b.y << ")";
    }
}

// Random segments, many leaving the raster: exactly max(|dx|,|dy|) pixels before clipping, one
// per major step, clipped result = unclipped reference ∩ raster, and the same pixels every time.
TEST(DrawSegment, MatchesReferenceWithClipping) {
    std::mt19937 rng(20261215);
    // The range reaches past all four sides of the 31 by 23 raster, so segments start, end or lie
    // wholly outside.
    std::uniform_int_distribution<int> coord(-30, 60);
    const int w = 31, h = 23;
    for (int i = 0; i < 3000; ++i) {
        const Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        const auto ref = ReferenceLine(a, b);
        // Checked before clipping, because the clipped set can't show how many steps the whole
        // line had.
        ASSERT_EQ(int(ref.size()), std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)));
        Pixels expected;
        for (auto [x, y] : ref)
            if (x >= 0 && y >= 0 && x < w && y < h)
                expected.emplace(x, y);
        const Pixels got = Draw(w, h, a, b);
        ASSERT_EQ(got, expected) << "(" << a.x << "," << a.y << ")->(" << b.x << "," << b.y << ")";
        ASSERT_EQ(Draw(w, h, a, b), got);
    }
}

TEST(DrawSegment, FarEndpointsCostNoMoreThanTheRaster) {
    // A line from far outside that crosses the raster: the crossing pixels, nothing else.
    RasterImage r(8, 8, 24);
    // The difference in x is 4,000,000,000, more than a signed 32-bit integer holds.
    DrawSegment(r, {-2000000000, 3}, {2000000000, 3}, clRed);
    Pixels expected;
    for (int x = 0; x < 8; ++x)
        expected.emplace(x, 3);
    EXPECT_EQ(DrawnPixels(r), expected);

    RasterImage diagonal(8, 8, 24);
    DrawSegment(diagonal, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, clRed);
    EXPECT_EQ(DrawnPixels(diagonal).size(), 8u);
}

TEST(DrawSegment, EmptyRasterIsUntouched) {
    RasterImage r;
    DrawSegment(r, {0, 0}, {5, 5}, clRed);
    EXPECT_TRUE(r.IsEmpty());
}

TEST(DrawSegment, IndexedRasterStoresTheNearestEntry) {
    // Pure red is not in the table. Of its two entries the dark red at index 1 is nearer than
    // white, and the raw read shows the stored index itself.
    RasterImage r(4, 1, 4, {clWhite, MakeColor(200, 0, 0)});
    DrawSegment(r, {0, 0}, {4, 0}, clRed);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(r.ReadRaw(x, 0), 1u);
}

} // namespace
} // namespace tidemoor
