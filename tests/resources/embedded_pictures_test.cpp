/*
 * Checks the pictures built into the program in three forms: the stored DIB bytes from
 * FindResourcePicture, the image LoadResourcePicture decodes, and a fresh drawing by the artwork
 * code. Arrows are measured by extent and colour, then matched to one another by turning
 * coordinates; the sample map is counted by palette index and its five waves are walked pixel by
 * pixel. The tables depend on one another: the arrow extents follow from the mirrors and turns,
 * and the wave lengths add up to the path pixels counted on the map, so a changed picture can need
 * changes in several tests.
 */
#include "model/core/Exceptions.h"
#include "model/editing/WaveDirection.h"
#include "model/map/MapPalette.h"
#include "resources/Artwork.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

RasterImage Load(const std::string& name) {
    RasterImage r;
    LoadResourcePicture(name, r);
    return r;
}

// Puts the value together byte by byte, lowest first, so the machine's own byte order does not
// matter. The widening comes before the shift because a byte of 128 or more moved up by 24 would
// not fit a signed int. The caller makes sure that b holds four bytes from at on.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

// Smallest box around the points added, edges included. It starts inside out, so the first Add
// sets all four sides; with no point added, right and bottom stay -1 and match no tabled arrow.
struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

struct ArrowCase {
    const char* name;
    int left, right, top, bottom; // columns and rows holding arrow pixels
};

const ArrowCase kArrows[] = {
    {"ID_BMP1", 32, 70, 0, 94}, {"ID_BMP2", 12, 89, 15, 84}, {"ID_BMP3", 15, 84, 12, 89},
    {"ID_BMP4", 5, 99, 29, 67}, {"ID_BMP5", 32, 70, 5, 99},  {"ID_BMP6", 10, 87, 15, 84},
    {"ID_BMP7", 0, 94, 29, 67}, {"ID_BMP8", 15, 84, 10, 87},
};

TEST(EmbeddedPictures, ArrowsAreRedOnWhiteWithinTheirColumnsAndRows) {
    for (const ArrowCase& c : kArrows) {
        SCOPED_TRACE(c.name);
        const RasterImage arrow = Load(c.name);
        ASSERT_EQ(arrow.Width(), 100);
        ASSERT_EQ(arrow.Height(), 100);
        ASSERT_EQ(arrow.BitsPerPixel(), 24);
        Extent extent;
        int pureRed = 0, smoothed = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const TColor p = arrow.ReadPixel(x, y);
                // Full red with equal green and blue leaves just the blends from red to white,
                // which is what a smoothed edge gives.
                ASSERT_EQ(RedOf(p), 255) << x << "," << y;
                ASSERT_EQ(GreenOf(p), BlueOf(p)) << x << "," << y;
                if (p != clWhite)
                    extent.Add(x, y);
                pureRed += p == clRed;
                smoothed += p != clRed && p != clWhite;
            }
        EXPECT_EQ(extent.left, c.left);
        EXPECT_EQ(extent.right, c.right);
        EXPECT_EQ(extent.top, c.top);
        EXPECT_EQ(extent.bottom, c.bottom);
        // A solid arrow of several hundred pixels with a smoothed edge around it.
        EXPECT_GT(pureRed, 500);
        EXPECT_GT(smoothed, 150);
    }
}

TEST(EmbeddedPictures, ArrowsDeriveByMirrorsAndQuarterTurns) {
    const RasterImage north = Load("ID_BMP1"), northEast = Load("ID_BMP2"), east = Load("ID_BMP4");
    struct Derived {
        const char* name;
        const RasterImage* source;
        Point (*from)(int x, int y); // where pixel (x, y) comes from
    };
    // ID_BMP3 shows a quarter turn: its pixel (84, 12) comes from (12, 15) in ID_BMP2, so source
    // rows 15 to 84 become columns 84 down to 15.
    const Derived derived[] = {
        {"ID_BMP3", &northEast,
         [](int x, int y) {
             return Point{y, 99 - x};
         }},
        {"ID_BMP5", &north,
         [](int x, int y) {
             return Point{x, 99 - y};
         }},
        {"ID_BMP6", &northEast,
         [](int x, int y) {
             return Point{99 - x, 99 - y};
         }},
        {"ID_BMP7", &east,
         [](int x, int y) {
             return Point{99 - x, y};
         }},
        {"ID_BMP8", &northEast,
         [](int x, int y) {
             return Point{99 - y, x};
         }},
    };
    for (const Derived& d : derived) {
        const RasterImage picture = Load(d.name);
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const Point p = d.from(x, y);
                differing += picture.ReadPixel(x, y) != d.source->ReadPixel(p.x, p.y);
            }
        EXPECT_EQ(differing, 0) << d.name;
    }
    // East is North lying down: the same arrow, a quarter turn and three rows up.
    int differing = 0;
    // Pixel (5, 29) comes from (32, 94) in ID_BMP1, a corner of its extent. Rows 97 to 99 would
    // need a source column past 99 and so must be white.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing +=
                east.ReadPixel(x, y) != (y + 3 < 100 ? north.ReadPixel(y + 3, 99 - x) : clWhite);
    EXPECT_EQ(differing, 0);
}

TEST(EmbeddedPictures, StoredHeadersCarryTheTabledFields) {
    struct HeaderCase {
        const char* name;
        std::size_t storedSize;
        std::uint32_t width, height, bits, imageSize, pixelsPerMetre, used, important;
    };
    // Stored size is the 40-byte header, four bytes for each table colour and the padded rows:
    // ID_PAL has 40 + 32 * 4 + 2340 * 1614 = 3776928. ID_BMP1 has no table, and its rows of 300
    // bytes need no padding.
    const HeaderCase cases[] = {
        {"ID_BMP1", 30040, 100, 100, 24, 30000, 2834, 0, 0},
        {"ID_BMP8", 30040, 100, 100, 24, 30000, 2834, 0, 0},
        {"ID_PAL", 3776928, 2338, 1614, 8, 3776760, 2834, 32, 32},
        {"MAINICON", 40 + 1024 + 32 * 32, 32, 32, 8, 1024, 0, 256, 0},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::span<const std::uint8_t> dib = FindResourcePicture(c.name);
        // An assertion, because the reads below go up to byte 39 and a missing picture comes back
        // as an empty span.
        ASSERT_EQ(dib.size(), c.storedSize);
        EXPECT_EQ(Le32(dib, 0), 40u);
        EXPECT_EQ(Le32(dib, 4), c.width);
        EXPECT_EQ(Le32(dib, 8), c.height) << "positive: rows bottom-up";
        EXPECT_EQ(Le16(dib, 12), 1u);
        EXPECT_EQ(Le16(dib, 14), c.bits);
        EXPECT_EQ(Le32(dib, 16), 0u);
        EXPECT_EQ(Le32(dib, 20), c.imageSize);
        EXPECT_EQ(Le32(dib, 24), c.pixelsPerMetre);
        EXPECT_EQ(Le32(dib, 28), c.pixelsPerMetre);
        EXPECT_EQ(Le32(dib, 32), c.used);
        EXPECT_EQ(Le32(dib, 36), c.important);
    }
}

TEST(EmbeddedPictures, SampleMapHasThePaletteHeadAndOnlyTheMapIndices) {
    const RasterImage map = Load("ID_PAL");
    ASSERT_EQ(map.Width(), 2338);
    ASSERT_EQ(map.Height(), 1614);
    ASSERT_EQ(map.BitsPerPixel(), 8);
    const MapPaletteTable palette = BuildMapPalette();
    EXPECT_EQ(map.ColorTable(), std::vector<TColor>(palette.begin(), palette.begin() + 32));

    std::map<std::uint32_t, int> counts;
    Extent water;
    for (int y = 0; y < map.Height(); ++y)
        for (int x = 0; x < map.Width(); ++x) {
            const std::uint32_t index = map.ReadRaw(x, y);
            ++counts[index];
            if (index == 1)
                water.Add(x, y);
        }
    // Asking counts for an absent index adds it with count 0, which the comparison then reports.
    // The size check after it catches a seventh index.
    const std::map<std::uint32_t, int> markersAndPaths = {
        {5, counts[5]}, {7, counts[7]}, {9, counts[9]}, {16, counts[16]}};
    EXPECT_EQ(markersAndPaths, (std::map<std::uint32_t, int>{{5, 3}, {7, 1}, {9, 1}, {16, 492}}));
    EXPECT_EQ(counts.size(), 6u) << "land, water, three marker colours, path red";
    // 497 is 3 + 1 + 1 markers and 492 path pixels, so with land and water they account for the
    // whole map.
    EXPECT_EQ(counts[0] + counts[1] + 497, 2338 * 1614);
    // One river of some 200 pixels' width down about 1900 pixels of course.
    EXPECT_GT(counts[1], 250000);
    EXPECT_LT(counts[1], 400000);
    EXPECT_GE(water.left, artwork::kRiverLeft);
    EXPECT_LE(water.right, artwork::kRiverRight);
    EXPECT_GE(water.top, artwork::kRiverTop);
    EXPECT_LE(water.bottom, artwork::kRiverBottom);
    // The padding bytes of each 2340-byte row are zero.
    const std::span<const std::uint8_t> dib = FindResourcePicture("ID_PAL");
    // A row has 2338 bytes of pixels and 2 of padding. The first ends at 40 + 128 + 2340 = 2508,
    // so its padding is at 2506 and 2507.
    for (std::size_t row = 0; row < 1614; ++row) {
        const std::size_t end = 40 + 32 * 4 + (row + 1) * 2340;
        ASSERT_EQ(dib[end - 2], 0) << row;
        ASSERT_EQ(dib[end - 1], 0) << row;
    }
}

// Each wave: its marker pixel and index, a one-pixel red path of the tabled length from beside
// the marker to the tabled other end, and no land next to any of its pixels.
TEST(EmbeddedPictures, SampleMapWavesLieWhollyInTheWater) {
    const RasterImage map = Load("ID_PAL");
    struct WaveCase {
        Point marker;
        std::uint32_t index;
        Point end;
        int pathPixels;
    };
    // pathPixels leaves out the marker and counts the end: rows 281 to 384 make 104. The second
    // wave goes 80 rows down but has 93 pixels, as some of its diagonal steps pass through a
    // corner pixel.
    const WaveCase waves[] = {{{2017, 280}, 7, {2017, 384}, 104},
                              {{2004, 500}, 5, {1957, 580}, 93},
                              {{1831, 765}, 5, {1787, 862}, 109},
                              {{1866, 1348}, 5, {1944, 1406}, 94},
                              {{2034, 1472}, 9, {2126, 1472}, 92}};
    for (const WaveCase& w : waves) {
        SCOPED_TRACE(std::to_string(w.marker.x) + "," + std::to_string(w.marker.y));
        EXPECT_EQ(map.ReadRaw(w.marker.x, w.marker.y), w.index);
        EXPECT_EQ(map.ReadPixel(w.end.x, w.end.y), clRed);
        // Walk the path: from each pixel exactly one unvisited red neighbour, until the end.
        std::vector<Point> visited{w.marker};
        Point at = w.marker;
        for (;;) {
            // Holds the red neighbours not among the last three pixels visited, which keeps the
            // walk from turning back; the current pixel is one of the three, so the centre of the
            // block drops out. Among these a straight step measures 1 and a diagonal one 2, so a
            // corner pixel is taken before the one beyond it and is not missed in the count.
            std::vector<Point> next;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Point n{at.x + dx, at.y + dy};
                    if (map.ReadPixel(n.x, n.y) == clRed &&
                        std::find(visited.end() -
                                      std::min<std::ptrdiff_t>(3, std::ptrdiff_t(visited.size())),
                                  visited.end(), n) == visited.end())
                        next.push_back(n);
                }
            if (next.empty())
                break;
            // Where the path steps diagonally beside a straight neighbour, take the nearest.
            at = *std::min_element(next.begin(), next.end(), [&](Point a, Point b) {
                return std::abs(a.x - at.x) + std::abs(a.y - at.y) <
                       std::abs(b.x - at.x) + std::abs(b.y - at.y);
            });
            visited.push_back(at);
            // Ends a walk that goes round in a circle, which a memory of three pixels would not
            // notice; the longest path here reaches 110 entries with its marker.
            ASSERT_LT(visited.size(), 200u);
        }
        EXPECT_EQ(int(visited.size()) - 1, w.pathPixels);
        EXPECT_EQ(visited.back(), w.end);
        for (Point p : visited)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    ASSERT_NE(map.ReadRaw(p.x + dx, p.y + dy), 0u)
                        << "land beside " << p.x << "," << p.y;
    }
}

TEST(EmbeddedPictures, IconIs32By32With256Colours) {
    const RasterImage icon = Load("MAINICON");
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
    EXPECT_EQ(icon.BitsPerPixel(), 8);
    EXPECT_EQ(icon.ColorTable().size(), 256u);
    // Mottled rust and brown: red leads everywhere; the emblem is near black.
    int dark = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const TColor c = icon.ReadPixel(x, y);
            EXPECT_GE(RedOf(c), GreenOf(c));
            EXPECT_GE(RedOf(c), BlueOf(c));
            // With red the largest part, red below 60 means green and blue are below 60 as well.
            dark += RedOf(c) < 60;
        }
    EXPECT_GT(dark, 40);
    EXPECT_LT(dark, 400);
}

TEST(EmbeddedPictures, MissingNameFailsAndLeavesTheTargetAsItWas) {
    // Names must match exactly: numbers just outside 1 to 8, a file ending, a path, a trailing
    // slash and lower case are not found.
    const char* const missing[] = {"ID_BMP0",   "ID_BMP9",  "",      "ID_PAL.bmp",
                                   "../ID_PAL", "ID_BMP1/", "id_pal"};
    // The target starts with content of its own, so a load that cleared or resized it before
    // failing would show.
    RasterImage target(3, 2, 8, {clWhite, clBlue});
    target.WriteRaw(1, 1, 1);
    const RasterImage before = target;
    for (const char* name : missing) {
        EXPECT_TRUE(FindResourcePicture(name).empty()) << name;
        try {
            LoadResourcePicture(name, target);
            ADD_FAILURE() << "no failure for " << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Resource " + std::string(name) + " not found");
            EXPECT_EQ(e.Kind(), ErrorKind::ResourceMissing);
        }
        EXPECT_EQ(target, before) << name;
    }
}

TEST(EmbeddedPictures, EmbeddedBytesAreWhatTheDrawingCodeDraws) {
    for (std::string_view name : artwork::kPictureNames) {
        const std::span<const std::uint8_t> stored = FindResourcePicture(name);
        const std::vector<std::uint8_t> drawn = artwork::DrawPictureDib(name);
        // With both ends given, std::equal compares the lengths too, so an empty or cut-off
        // picture does not pass as a match.
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), drawn.begin(), drawn.end())) << name;
    }
}

} // namespace
} // namespace tidemoor
