// The marker index against the rule worked out the slow way: the whole picture mapped as the
// export maps it, the markers listed, and the stray clusters flooded one by one.
#include "MapOracle.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"
#include "model/waves/MarkerIndex.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

// The colours the editor draws, and black; a 4-bit table holds them all.
std::vector<TColor> EditorColours() {
    // Four colours and eight markers are twelve entries, within the sixteen of a 4-bit table.
    std::vector<TColor> colours{clWhite, clBlue, clRed, clBlack};
    for (const WaveDirection& d : kWaveDirections)
        colours.push_back(d.markerColor);
    return colours;
}

// A picture drawn in text: '#' land, '.' water, 'r' path red, 'x' black, '0'..'7' the marker of
// that direction index; bits 24, or 8 or 4 with the editor's colours as the table.
RasterImage TextPicture(const std::vector<std::string>& rows, int bits) {
    const auto height = std::int32_t(rows.size());
    // The first row sets the width, so the other rows must have the same length.
    const auto width = rows.empty() ? 0 : std::int32_t(rows[0].size());
    RasterImage picture(width, height, bits, bits <= 8 ? EditorColours() : std::vector<TColor>{});
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const char c = rows[std::size_t(y)][std::size_t(x)];
            // Stays black for 'x' and for any character not listed below.
            TColor colour = clBlack;
            if (c >= '0' && c <= '7')
                colour = kWaveDirections[std::size_t(c - '0')].markerColor;
            else if (c == '#')
                colour = clWhite;
            else if (c == '.')
                colour = clBlue;
            else if (c == 'r')
                colour = clRed;
            picture.WritePixel(x, y, colour);
        }
    return picture;
}

// Every marker of the picture with its stray flag, by mapping it whole and flooding clusters.
std::vector<Marker> Oracle(const RasterImage& picture) {
    const RasterImage map = testing::MapPaletteCopy(picture);
    const std::int32_t w = map.Width(), h = map.Height();
    auto direction = [&](std::int32_t x, std::int32_t y) -> const WaveDirection* {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return nullptr;
        return DirectionOfMapIndex(std::uint8_t(map.ReadRaw(x, y)));
    };
    std::vector<int> cluster(std::size_t(w) * std::size_t(h), -1);
    std::vector<bool> solid;
    for (std::int32_t y0 = 0; y0 < h; ++y0)
        for (std::int32_t x0 = 0; x0 < w; ++x0) {
            if (!direction(x0, y0) || cluster[std::size_t(y0) * w + x0] >= 0)
                continue;
            const int label = int(solid.size());
            solid.push_back(false);
            std::deque<Point> todo{{x0, y0}};
            cluster[std::size_t(y0) * w + x0] = label;
            while (!todo.empty()) {
                const Point p = todo.front();
                todo.pop_front();
                int around = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || !direction(p.x + dx, p.y + dy))
                            continue;
                        ++around;
                        int& seen = cluster[std::size_t(p.y + dy) * w + (p.x + dx)];
                        if (seen < 0) {
                            seen = label;
                            todo.push_back({p.x + dx, p.y + dy});
                        }
                    }
                if (around == 8)
                    solid[std::size_t(label)] = true;
            }
        }
    std::vector<Marker> markers;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (const WaveDirection* d = direction(x, y))
                markers.push_back({{x, y},
                                   std::uint8_t(d->index),
                                   solid[std::size_t(cluster[std::size_t(y) * w + x])]});
    return markers;
}

// Prints the list for failure messages: a stray marker of direction 2 at column 3, row 4 reads
// "(3,4:2s)".
std::string Describe(const std::vector<Marker>& markers) {
    std::string out;
    for (const Marker& m : markers)
        out += "(" + std::to_string(m.at.x) + "," + std::to_string(m.at.y) + ":" +
               std::to_string(m.direction) + (m.stray ? "s" : "") + ") ";
    return out;
}

// A drawn picture with its counts worked out by hand, so that the index and the slow rule can't
// pass by sharing the same mistake.
struct PictureCase {
    const char* name;
    std::vector<std::string> rows;
    int markers;      // on the 24-bit picture
    int strayMarkers; // on the 24-bit picture
};

// In the stray cluster of fifteen, the 3 by 3 block has 9 markers. The tail of 6 joins it along
// the row and then by corners, so it becomes stray with the block. The ring has no centre, and
// none of its eight has eight neighbours.
const PictureCase kPictures[] = {
    {"quick waves",
     {"##........", "#.0.......", "#.r..3rrr.", "#.r.......", "#.........", "####....4.",
      "........r."},
     3,
     0},
    {"crossing waves",
     {"..........", "..2...r...", "...r.r....", "....r.....", "...r.r....", "..6...r...",
      ".........."},
     2,
     0},
    {"waves at the edge",
     {"0rrr.....1", ".........r", "r........r", "7.........", "..........", "5.......r4"},
     5,
     0},
    {"solid block of markers is stray",
     {"..........", ".012......", ".345...3..", ".670......", "..........", "......4rr."},
     11,
     9},
    {"a ring of eight is not stray",
     {"..........", ".000......", ".0.0......", ".000......", "..........", ".........."},
     8,
     0},
    {"a cluster with a solid part is stray whole",
     {"..........", ".111......", ".1111111..", ".111....1.", ".........1", ".........."},
     15,
     15},
    {"two solid blocks and a wave between",
     {"000....222", "000.3rr222", "000....222", "..........", "..........", ".........."},
     19,
     18},
    {"no markers", {"####", "#..#", "#rr#", "####"}, 0, 0},
};

TEST(MarkerIndex, BuildMatchesTheRuleOnEveryFormat) {
    for (const PictureCase& c : kPictures)
        for (const int bits : {24, 8, 4}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits) + " bits");
            const RasterImage picture = TextPicture(c.rows, bits);
            MarkerIndex index;
            index.Build(picture);
            ASSERT_TRUE(index.Built());
            const std::vector<Marker> expected = Oracle(picture);
            EXPECT_EQ(index.Markers(), expected)
                << Describe(index.Markers()) << "\nwanted " << Describe(expected);
            if (bits != 4) { // the 4-bit table goes through the reduction first
                EXPECT_EQ(int(expected.size()), c.markers);
                EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                                        [](const Marker& m) { return m.stray; }),
                          c.strayMarkers);
            }
            // Finding a marker by its place gives its position in the list, so the two must agree
            // for each entry.
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(index.Find(expected[i].at), i);
        }
}

TEST(MarkerIndex, FindAndRowRange) {
    const RasterImage picture = TextPicture({"0...", "..1.", "....", "2..3"}, 24);
    MarkerIndex index;
    index.Build(picture);
    // In order the markers are (0,0), (2,1), (0,3) and (3,3), at positions 0 to 3; the ranges
    // below refer to these.
    ASSERT_EQ(index.Count(), 4u);
    EXPECT_EQ(index.Find({2, 1}), 1u);
    EXPECT_EQ(index.Find({1, 1}), std::nullopt);
    EXPECT_EQ(index.Find({-1, 0}), std::nullopt);
    EXPECT_EQ(index.Find({9, 9}), std::nullopt);
    using Range = std::pair<std::size_t, std::size_t>;
    // Both the rows asked for and the positions returned leave out their end.
    EXPECT_EQ(index.RowRange(0, 1), Range(0, 1));
    EXPECT_EQ(index.RowRange(1, 3), Range(1, 2));
    // Row 2 has no marker: the range is empty, but it still tells where one would stand, at
    // position 2.
    EXPECT_EQ(index.RowRange(2, 3), Range(2, 2));
    // Rows beyond the picture are allowed and take in the whole list.
    EXPECT_EQ(index.RowRange(-5, 100), Range(0, 4));
    EXPECT_EQ(index.RowRange(3, 4), Range(2, 4));
}

// Applies the splice to the list before the update: the list after it, and the flags of the
// markers it leaves alone unchanged.
void ExpectSpliceDescribes(const std::vector<Marker>& before, const std::vector<Marker>& after,
                           const MarkerIndex::Splice& s, bool minimal) {
    // These bounds come first and are fatal, because the loop below indexes both lists with them.
    // A fatal failure in a helper ends only the helper, not the calling test.
    ASSERT_LE(s.first + s.removed, before.size());
    ASSERT_LE(s.first + s.inserted, after.size());
    ASSERT_EQ(before.size() - s.removed + s.inserted, after.size());
    ASSERT_LE(s.flagsFirst, s.flagsLast);
    ASSERT_LE(s.flagsLast, after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool inserted = i >= s.first && i < s.first + s.inserted;
        if (inserted)
            continue;
        // Markers behind the splice moved by the difference of the two counts. With 2 removed and
        // 3 inserted at position 5, new position 8 was old position 7.
        const Marker& old = i < s.first ? before[i] : before[i - s.inserted + s.removed];
        EXPECT_EQ(old.at, after[i].at) << i;
        EXPECT_EQ(old.direction, after[i].direction) << i;
        // The range of flags uses positions in the new list. Outside it a flag must be as before;
        // inside it a flag may have changed, but need not have.
        if (i < s.flagsFirst || i >= s.flagsLast) {
            EXPECT_EQ(old.stray, after[i].stray) << "flag changed outside the splice at " << i;
        }
    }
    // Only what differs is replaced: the first and last replaced markers differ from the old.
    if (minimal && s.removed != 0 && s.inserted != 0) {
        // Leaves the stray flag out of the comparison, since changed flags are reported by their
        // own range and don't justify replacing a marker.
        auto same = [](const Marker& a, const Marker& b) {
            return a.at == b.at && a.direction == b.direction;
        };
        EXPECT_FALSE(same(before[s.first], after[s.first]));
        EXPECT_FALSE(same(before[s.first + s.removed - 1], after[s.first + s.inserted - 1]));
    }
}

// Random edits of the kinds a session makes (markers, path red, water, land, a block of one
// marker colour, a quick wave, a stray shade) on a picture of each format: each update equals a
// fresh build, and its splice turns the old list into the new one.
TEST(MarkerIndex, UpdateAfterRandomEditsEqualsAFreshBuild) {
    std::vector<TColor> colours = EditorColours();
    for (const int bits : {24, 8, 4}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        std::mt19937 random(1234u + unsigned(bits));
        const std::int32_t w = 23, h = 17;
        RasterImage picture(w, h, bits, bits <= 8 ? colours : std::vector<TColor>{});
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                picture.WritePixel(x, y, clBlue);
        MarkerIndex index;
        index.Build(picture);
        auto pick = [&](std::int32_t n) { return std::int32_t(random() % std::uint32_t(n)); };
        for (int edit = 0; edit < 200; ++edit) {
            SCOPED_TRACE("edit " + std::to_string(edit));
            const std::vector<Marker> before = index.Markers();
            const int formatBefore = picture.BitsPerPixel();
            PixelBox box;
            const int kind = pick(6);
            const TColor colour = colours[std::size_t(pick(std::int32_t(colours.size())))];
            if (kind <= 1) {
                const Point p{pick(w), pick(h)};
                picture.WritePixel(p.x, p.y, colour);
                box = {p.x, p.y, p.x + 1, p.y + 1};
            } else if (kind == 2) {
                // A block, reaching past the picture's edge at times.
                const std::int32_t x = pick(w + 2) - 2, y = pick(h + 2) - 2;
                box = {x, y, x + 1 + pick(4), y + 1 + pick(4)};
                for (std::int32_t yy = box.top; yy < box.bottom; ++yy)
                    for (std::int32_t xx = box.left; xx < box.right; ++xx)
                        picture.WritePixel(xx, yy, colour);
            } else if (kind == 3) {
                const WaveDirection& d = kWaveDirections[std::size_t(pick(8))];
                const WavePlan plan = QuickWavePlan({pick(w), pick(h)}, d, 1 + pick(12));
                DrawWave(picture, plan);
                for (std::int32_t i = 0; i <= 12; ++i)
                    box.Add(plan.path.start.x + d.dx * i, plan.path.start.y + d.dy * i);
            } else if (kind == 4) {
                // Whole rows, wider than the picture.
                const std::int32_t y = pick(h);
                box = {-3, y, w + 3, y + 1 + pick(2)};
                for (std::int32_t x = 0; x < w; ++x)
                    picture.WritePixel(x, y, pick(3) == 0 ? colour : clBlue);
            } else {
                // A shade the table lacks: an indexed picture's table takes it, and the 4-bit
                // table, full after four, widens to 8 bits.
                const Point p{pick(w), pick(h)};
                const TColor shade = MakeColor(std::uint8_t(pick(256)), std::uint8_t(pick(256)),
                                               std::uint8_t(200 + pick(56)));
                if (edit > 150)
                    PromoteFor(picture, std::vector<TColor>{shade});
                picture.WritePixel(p.x, p.y, shade);
                box = {p.x, p.y, p.x + 1, p.y + 1};
            }
            const MarkerIndex::Splice splice = index.Update(picture, box);
            const std::vector<Marker> expected = Oracle(picture);
            ASSERT_EQ(index.Markers(), expected)
                << Describe(index.Markers()) << "\nwanted " << Describe(expected);
            const bool sameFormat = formatBefore == picture.BitsPerPixel();
            ExpectSpliceDescribes(before, index.Markers(), splice, sameFormat);
            if (sameFormat && before == expected) {
                EXPECT_FALSE(splice.removed != 0 || splice.inserted != 0);
            }
        }
        if (bits != 24) {
            EXPECT_EQ(picture.BitsPerPixel(), 8) << "the widening was part of the run";
            EXPECT_GT(picture.ColorTable().size(), colours.size()) << "new entries were";
        }
        EXPECT_GT(index.Count(), 0u);
    }
}

// A cluster becomes stray when an edit fills its middle, and stops being so when one pixel of
// the square goes; markers far from the edit keep their flags and places.
TEST(MarkerIndex, AClusterBecomesStrayAndStopsBeingStray) {
    RasterImage picture = TextPicture(
        {"...........", ".000.......", ".0.0rrr....", ".000......3", "..........."}, 24);
    MarkerIndex index;
    index.Build(picture);
    // Eight in the ring and one at the right edge.
    ASSERT_EQ(index.Count(), 9u);
    for (const Marker& m : index.Markers())
        EXPECT_FALSE(m.stray);

    // The centre now has eight marker neighbours, so it and the ring become stray together.
    picture.WritePixel(2, 2, kWaveDirections[0].markerColor);
    MarkerIndex::Splice s = index.Update(picture, {2, 2, 3, 3});
    EXPECT_EQ(index.Markers(), Oracle(picture));
    // The ring's eight markers are not replaced although their flags change: the splice inserts
    // only the new centre.
    EXPECT_EQ(s.removed, 0u);
    EXPECT_EQ(s.inserted, 1u);
    EXPECT_EQ(index.Markers()[s.first].at, (Point{2, 2}));
    EXPECT_EQ(std::count_if(index.Markers().begin(), index.Markers().end(),
                            [](const Marker& m) { return m.stray; }),
              9);
    EXPECT_FALSE(index.Markers()[*index.Find({10, 3})].stray);

    // Takes a corner from the block. The centre is left with seven neighbours, so the eight
    // remaining markers lose their flags.
    picture.WritePixel(3, 3, clBlue);
    s = index.Update(picture, {3, 3, 4, 4});
    EXPECT_EQ(index.Markers(), Oracle(picture));
    EXPECT_EQ(s.removed, 1u);
    EXPECT_EQ(s.inserted, 0u);
    for (const Marker& m : index.Markers())
        EXPECT_FALSE(m.stray);
}

// An undone Blue Water brings back the markers of most of the picture at once: the flags are
// settled over the whole list then, and must still be the rule's, far beyond the box too (a
// stray area that the box only touches, a cluster it splits).
TEST(MarkerIndex, AnUpdateOverMostMarkersEqualsAFreshBuild) {
    // Below them rows of single markers, so that a box over the block alone holds few of all.
    std::vector<std::string> rows{"............", ".0000....1..", ".0000...111.", ".0000....1.."};
    for (int i = 0; i < 40; ++i) {
        rows.emplace_back("............");
        rows.emplace_back("..2.2.2.2.2.");
    }
    RasterImage picture = TextPicture(rows, 24);
    const RasterImage scan = picture;
    MarkerIndex index;
    index.Build(picture);
    const std::vector<Marker> built = index.Markers();
    // Water over everything but the block's left column and the cross's middle, as Blue Water
    // leaves it; then the rows back, the whole picture as the box.
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            if (x != 1 && !(x == 9 && y == 2))
                picture.WritePixel(x, y, clBlue);
    const PixelBox whole{0, 0, picture.Width(), picture.Height()};
    MarkerIndex::Splice s = index.Update(picture, whole);
    EXPECT_EQ(index.Markers(), Oracle(picture));
    for (const Marker& m : index.Markers())
        EXPECT_FALSE(m.stray);
    picture = scan;
    const std::vector<Marker> before = index.Markers();
    s = index.Update(picture, whole);
    EXPECT_EQ(index.Markers(), built);
    EXPECT_EQ(index.Markers(), Oracle(picture));
    ExpectSpliceDescribes(before, index.Markers(), s, true);
    // One pixel of the block changed: a small box among many markers, settled cluster by
    // cluster, keeps the flags right too.
    picture.WritePixel(2, 2, clBlue);
    const std::vector<Marker> beforeRow = index.Markers();
    s = index.Update(picture, {2, 2, 3, 3});
    EXPECT_EQ(index.Markers(), Oracle(picture));
    ExpectSpliceDescribes(beforeRow, index.Markers(), s, true);
}

// A picture of another size or format handed to an update is read again whole.
TEST(MarkerIndex, UpdateOnAnotherPictureReadsItWhole) {
    MarkerIndex index;
    index.Build(TextPicture({"......", ".0....", "......", "....1.", "......", "......"}, 24));
    const RasterImage smaller = TextPicture({"...", ".2.", "..."}, 24);
    // The box holds only the top left pixel, while the marker stands at (1,1). It is found only if
    // the change of size leads to a whole read.
    index.Update(smaller, {0, 0, 1, 1});
    EXPECT_EQ(index.Markers(), Oracle(smaller));
    const RasterImage indexed = TextPicture({"3..", "...", "..4"}, 8);
    // The size is the same this time and only the format differs; the marker at (2,2) again lies
    // outside the box.
    index.Update(indexed, {0, 0, 1, 1});
    EXPECT_EQ(index.Markers(), Oracle(indexed));
}

TEST(MarkerIndex, ClearForgetsAndMemoryFollowsTheMarkers) {
    MarkerIndex index;
    EXPECT_FALSE(index.Built());
    RasterImage picture(200, 100, 24);
    for (std::int32_t y = 0; y < 100; y += 2)
        for (std::int32_t x = 0; x < 200; x += 2)
            picture.WritePixel(x, y, kWaveDirections[3].markerColor);
    index.Build(picture);
    // Every second column of every second row gives 100 times 50 markers, none touching another.
    EXPECT_EQ(index.Count(), 5000u);
    // A lower bound only, since a list may hold room for more than its entries.
    EXPECT_GE(index.MemoryBytes(), 5000 * sizeof(Marker));
    index.Clear();
    EXPECT_FALSE(index.Built());
    EXPECT_EQ(index.Count(), 0u);
    // Clearing must give the memory back, not just empty the list.
    EXPECT_EQ(index.MemoryBytes(), 0u);
}

} // namespace
} // namespace tidemoor
