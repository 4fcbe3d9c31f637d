/*
 * Checks that pictures are reduced to the fixed 256-entry map palette and written as 8-bit
 * bitmaps, byte for byte. The expected side is built independently: a hand-written palette, a
 * hand-assembled file and a slow nearest-colour search stand against the real conversion, which
 * the tests reach through Encode, MapPaletteCopy or ExportMap. The later tests run ExportMap in a
 * temporary folder and look at what is left on disk after success and after failure. ExportMap
 * converts the raster it is given in place, so a test that needs the unconverted picture has to
 * keep a copy first.
 */
#include "BmpBuilder.h"
#include "MapOracle.h"
#include "TempDir.h"

#include "model/core/ColorMatch.h"
#include "model/core/Exceptions.h"
#include "model/editing/WaveDirection.h"
#include "model/files/PictureImport.h"
#include "model/map/HalftonePalette.h"
#include "model/map/MapExport.h"
#include "model/map/MapPalette.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

// The map palette written out by hand: 0 white, 1 water blue, 2..9 markers, 10..15 black,
// 16..31 the red ramp, 32..255 white.
std::vector<TColor> ExpectedPalette() {
    // Starting from all white leaves entries 32..255 finished; the loops below overwrite only
    // 0..31.
    std::vector<TColor> t(256, clWhite);
    const TColor head[10] = {clWhite,   clBlue, clYellow, clLime,   clAqua,
                             clFuchsia, clGray, 0xFF9AA4, 0x1C7700, clOlive};
    for (int i = 0; i < 10; ++i)
        t[std::size_t(i)] = head[i];
    for (int i = 10; i < 16; ++i)
        t[std::size_t(i)] = clBlack;
    // The red falls from 255 to 46 in fifteen equal steps of 209/15, rounded: step 7 is 157.47, so
    // 157, and step 8 is 143.53, so 144. That is why two neighbours differ by 13 and the others by
    // 14.
    const int ramp[16] = {255, 241, 227, 213, 199, 185, 171, 157,
                          144, 130, 116, 102, 88,  74,  60,  46};
    for (int i = 0; i < 16; ++i)
        t[std::size_t(16 + i)] = MakeColor(std::uint8_t(ramp[i]), 0, 0);
    return t;
}

// The map file as the common layout prescribes, rows given top first.
Bytes ExpectedMapFile(std::int32_t width, const std::vector<Bytes>& rowsTopFirst) {
    const auto height = std::uint32_t(rowsTopFirst.size());
    // Rows are padded to a multiple of four bytes: width 5 gives 8 / 4 * 4 = 8, while width 4
    // gives 7 / 4 * 4 = 4 and no padding.
    const std::uint32_t stride = (std::uint32_t(width) + 3) / 4 * 4;
    Bytes b{'B', 'M'};
    // 1078 is where the pixels begin: 14 bytes of file header, 40 of info header and 256 palette
    // entries of 4 bytes. The field order from here on is the file's byte order, so no line may
    // move.
    Put32(b, 1078 + stride * height);
    Put32(b, 0);
    Put32(b, 1078);
    Put32(b, 40);
    Put32(b, std::uint32_t(width));
    // A positive height marks a bottom-up bitmap, which is why the rows are reversed before they
    // are appended.
    Put32(b, height);
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 0);
    Put32(b, stride * height);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 256);
    Put32(b, 0);
    const Bytes table = Table(ExpectedPalette());
    b.insert(b.end(), table.begin(), table.end());
    // The reversed iterators build a new list with the bottom row first; the stride tells Rows how
    // far to pad each one.
    const Bytes pixels = Rows({rowsTopFirst.rbegin(), rowsTopFirst.rend()}, stride);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Needs at least one row, and all rows as long as the first, since the first alone sets the width.
RasterImage Direct24(const std::vector<std::vector<TColor>>& rows) {
    RasterImage r(std::int32_t(rows.front().size()), std::int32_t(rows.size()), 24);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            r.WritePixel(std::int32_t(x), std::int32_t(y), rows[y][x]);
    return r;
}

// The raster comes in by value, so the reduction replaces only this copy and the caller's picture
// keeps its depth.
Bytes Encode(RasterImage r) {
    r = testing::MapPaletteCopy(r);
    return testing::MapFileBytes(r);
}

TEST(MapPalette, HoldsTheTabledEntries) {
    const MapPaletteTable p = BuildMapPalette();
    EXPECT_EQ(std::vector<TColor>(p.begin(), p.end()), ExpectedPalette());
}

TEST(MapExport, EditorColoursGetTheirOwnIndicesWhiteAsZero) {
    std::vector<TColor> colors{clWhite, clBlue, clRed, clBlack};
    // White also stands at 32..255 and black at 10..15; the expected index is the lowest entry of
    // the colour, so 0 and 10.
    Bytes indices{0, 1, 16, 10};
    // The marker indices are taken from the same table the program uses; the literal list at the
    // end of the test pins them, so a changed paletteEntry cannot pass unnoticed.
    for (const WaveDirection& d : kWaveDirections) {
        colors.push_back(d.markerColor);
        indices.push_back(std::uint8_t(d.paletteEntry));
    }
    EXPECT_EQ(Encode(Direct24({colors})), ExpectedMapFile(std::int32_t(colors.size()), {indices}));
    // Each marker at the entry the palette table gives its direction.
    EXPECT_EQ(indices, (Bytes{0, 1, 16, 10, 7, 2, 3, 8, 4, 5, 9, 6}));
}

// Both lists are given top row first and without padding; ExpectedMapFile does the flipping and
// the padding. Each index row must match its colour row in length.
struct LayoutCase {
    const char* name;
    std::vector<std::vector<TColor>> rows;
    std::vector<Bytes> indices;
};

// GoogleTest finds this by argument type and prints the name for a failing case instead of the raw
// bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class MapLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MapLayout, IsWrittenByteForByte) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(Encode(Direct24(c.rows)), ExpectedMapFile(std::int32_t(c.rows[0].size()), c.indices));
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    MapExport, MapLayout,
    ::testing::Values(
        // One pixel wide: one index and three zero bytes a row, the bottom row first.
        LayoutCase{"onePixelWide", {{clRed}, {clBlue}, {clWhite}}, {{16}, {1}, {0}}},
        LayoutCase{"width3",
                   {{clWhite, clBlue, clRed}, {clLime, clGray, clOlive}},
                   {{0, 1, 16}, {3, 6, 9}}},
        LayoutCase{"width4NoPadding", {{clRed, clRed, clBlue, clWhite}}, {{16, 16, 1, 0}}},
        LayoutCase{"width5", {{clBlack, clWhite, clWhite, clWhite, clAqua}}, {{10, 0, 0, 0, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapExport, WideMapHasTheStrideAndSizesOfTheLayout) {
    // No pixel is written, so the test also relies on a new 24-bit raster being black. The stride
    // is 2341 / 4 * 4 = 2340, the pixels take 2340 * 1614 = 3776760 bytes, and the 1078 bytes
    // before them make 3777838.
    RasterImage r(2338, 1614, 24);
    const Bytes file = Encode(r);
    // This has to stop the test on a mismatch, because the reads below index the file without
    // checking its length.
    ASSERT_EQ(file.size(), 3777838u);
    // Joins four bytes, lowest first. Each is widened to 32 unsigned bits before the shift, so a
    // high top byte cannot overflow a signed int.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8 |
               std::uint32_t(file[at + 2]) << 16 | std::uint32_t(file[at + 3]) << 24;
    };
    EXPECT_EQ(u32(2), 3777838u);
    EXPECT_EQ(u32(34), 3776760u);
    // Black everywhere: index 10, and two zero bytes closing each row of 2340.
    for (std::size_t row = 0; row < 1614; ++row) {
        const std::size_t at = 1078 + row * 2340;
        ASSERT_EQ(file[at], 10);
        ASSERT_EQ(file[at + 2337], 10);
        ASSERT_EQ(file[at + 2338], 0);
        ASSERT_EQ(file[at + 2339], 0);
    }
}

TEST(MapExport, EightBitRasterSkipsTheReduction) {
    // (190, 0, 0) is nearest to ramp entry 185 (index 21) itself, but its halftone colour
    // (204, 0, 0) is nearest to 199 (index 20). Index 7 lies past the table: black.
    const TColor dark = MakeColor(190, 0, 0);
    RasterImage indexed(3, 1, 8, {dark, clBlue});
    indexed.WriteRaw(0, 0, 0);
    indexed.WriteRaw(1, 0, 1);
    indexed.WriteRaw(2, 0, 7);
    // Red 190 is 5 away from 185 and 9 from 199, so it takes ramp step 5, which is index 16 + 5 =
    // 21.
    EXPECT_EQ(Encode(indexed), ExpectedMapFile(3, {{21, 1, 10}}));
    // The same colours at 24 bits pass through the halftone palette first: 190 becomes 204, which
    // is 5 from 199 and 9 from 213, hence index 20.
    EXPECT_EQ(Encode(Direct24({{dark, clBlue, clBlack}})), ExpectedMapFile(3, {{20, 1, 10}}));
}

TEST(MapExport, ConvertedRasterHoldsTheMapPalette) {
    RasterImage r = Direct24({{clRed, clWhite}});
    r = testing::MapPaletteCopy(r);
    EXPECT_EQ(r.BitsPerPixel(), 8);
    EXPECT_EQ(r.ColorTable(), ExpectedPalette());
    EXPECT_EQ(r.ReadPixel(0, 0), clRed);
    EXPECT_EQ(r.ReadRaw(0, 0), 16u);
    // Converting again keeps every index.
    const RasterImage once = r;
    r = testing::MapPaletteCopy(r);
    EXPECT_EQ(r, once);
}

// The slow path: each pixel's colour, its nearest halftone entry by full search, then the
// nearest map entry of that.
Bytes ReferenceIndices(const RasterImage& r) {
    const MapPaletteTable map = BuildMapPalette();
    const HalftoneTable& halftone = HalftonePalette();
    // The colour alone is enough as a key because the bit depth, which decides whether the
    // halftone step applies, is the same for the whole raster.
    std::map<TColor, std::uint8_t> known; // only to keep the big pictures quick
    Bytes out;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) {
            const TColor pixel = r.ReadPixel(x, y);
            auto it = known.find(pixel);
            if (it == known.end()) {
                TColor c = pixel;
                // Only 8-bit rasters skip the halftone step; 1-bit and 4-bit ones have a colour
                // table too but still go through it.
                if (r.BitsPerPixel() != 8)
                    c = halftone[std::size_t(NearestColorIndex(halftone.data(), 256, c))];
                it =
                    known.emplace(pixel, std::uint8_t(NearestColorIndex(map.data(), 256, c))).first;
            }
            out.push_back(it->second);
        }
    return out;
}

// Compares by index and not by colour, since white and black stand at several entries and a wrong
// index among them would look right. The raster must already be 8-bit, or the cast would cut its
// raw values.
Bytes Indices(const RasterImage& mapped) {
    Bytes out;
    for (int y = 0; y < mapped.Height(); ++y)
        for (int x = 0; x < mapped.Width(); ++x)
            out.push_back(std::uint8_t(mapped.ReadRaw(x, y)));
    return out;
}

// Empty masks leave the channel layout at its default; colours is the size of the pool the raw
// pixel values are drawn from, not a count of distinct colours in the result.
struct FormatCase {
    const char* name;
    int bits;
    ChannelMasks masks;
    std::int32_t width;
    std::int32_t height;
    std::size_t colours = 300;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class MapConversion : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MapConversion, FastPathsMatchThePixelByPixelSearch) {
    const FormatCase& c = GetParam();
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<TColor> table;
    // The table is one short of full: 1 entry at 1 bit, 15 at 4 bits, 255 at 8 bits. The highest
    // index therefore has no colour, and both searches must agree on it. Deeper formats keep an
    // empty table.
    if (c.bits <= 8)
        for (int i = 0; i < (1 << c.bits) - 1; ++i) // one index past the table
            table.push_back(TColor(random() & 0xFFFFFF));
    RasterImage r(c.width, c.height, c.bits, table, c.masks);
    // A few hundred colours, so the big picture repeats them as real pictures do; or more
    // colours than the conversion's cache has room for, so that they evict each other.
    std::vector<std::uint32_t> raws(c.colours);
    for (std::uint32_t& v : raws)
        v = std::uint32_t(random());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            r.WriteRaw(x, y, raws[random() % raws.size()]);
    // Must be computed before the next line, which replaces the source raster with its converted
    // form.
    const Bytes expected = ReferenceIndices(r);
    r = testing::MapPaletteCopy(r);
    EXPECT_EQ(Indices(r), expected);
}

// A width of 37 ends a 1-bit row inside a byte and a 4-bit row on half a byte. 1025 * 1024 lies
// just above 2^20 pixels and 2049 * 2051 just above 4 * 2^20. With 200000 raw values for 307200
// pixels, few colours repeat often.
INSTANTIATE_TEST_SUITE_P(
    MapExport, MapConversion,
    ::testing::Values(FormatCase{"bits1", 1, {}, 37, 5}, FormatCase{"bits4", 4, {}, 37, 5},
                      FormatCase{"bits8", 8, {}, 37, 5}, FormatCase{"bits16", 16, {}, 37, 5},
                      FormatCase{"bits16odd", 16, {0x30, 0xE, 0x1}, 37, 5},
                      FormatCase{"bits24", 24, {}, 37, 5}, FormatCase{"bits32", 32, {}, 37, 5},
                      FormatCase{"bits32swapped", 32, {0xFF00, 0xFF0000, 0xFF000000}, 37, 5},
                      FormatCase{"bits32wide", 32, {0x3FF00000, 0xFFC00, 0x3FF}, 37, 5},
                      // A million pixels and more, as real maps have.
                      FormatCase{"bits24big", 24, {}, 1025, 1024},
                      FormatCase{"bits32big", 32, {}, 1025, 1024},
                      FormatCase{"bits24manyColours", 24, {}, 640, 480, 200000},
                      // Big enough to be mapped in bands on several threads, with a band edge
                      // inside the picture wherever the rows are split.
                      FormatCase{"bits24banded", 24, {}, 2049, 2051},
                      FormatCase{"bits8banded", 8, {}, 2049, 2051}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HalftonePalette, HoldsTheEditorColoursAndBlackExactly) {
    const HalftoneTable& t = HalftonePalette();
    // The set drops duplicates, so a size of 256 proves that no entry is wasted and that an exact
    // colour has just one index.
    EXPECT_EQ(std::set<TColor>(t.begin(), t.end()).size(), 256u) << "256 distinct colours";
    std::vector<TColor> needed{clWhite, clBlue, clRed, clBlack};
    for (const WaveDirection& d : kWaveDirections)
        needed.push_back(d.markerColor);
    for (TColor c : needed) {
        const std::uint8_t i = NearestHalftoneIndex(c);
        EXPECT_EQ(t[i], c) << std::hex << c;
    }
}

TEST(HalftonePalette, NearestEntryEqualsTheFullSearch) {
    const HalftoneTable& t = HalftonePalette();
    std::mt19937 random(99);
    std::vector<TColor> probes;
    // Steps of 5 reach both 0 and 255, giving 52 values a channel and 140608 grid colours.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5)
                probes.push_back(MakeColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
    for (int i = 0; i < 20000; ++i)
        probes.push_back(TColor(random() & 0xFFFFFF));
    for (int v = 0; v < 256; ++v) // every grey, where the extra entries sit
        probes.push_back(MakeColor(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
    // Indices are compared, not distances, so where two entries are equally near, the quick lookup
    // must also choose the one the full search chooses.
    for (TColor c : probes)
        ASSERT_EQ(NearestHalftoneIndex(c), NearestColorIndex(t.data(), t.size(), c))
            << std::hex << c;
}

TEST(MapExport, RoundTripKeepsEveryIndex) {
    TempDir dir;
    // Every index 0..255 once, as a picture read from a map file would hold them.
    RasterImage indexed(16, 16, 8, ExpectedPalette());
    for (int i = 0; i < 256; ++i)
        indexed.WriteRaw(i % 16, i / 16, std::uint32_t(i));
    // ExportMap changes indexed in place, so the copy keeps the picture as it was filled.
    const RasterImage original = indexed;
    ExportMap(indexed, dir.File("first.bmp"));

    RasterImage back;
    ImportWaterImage(dir.File("first.bmp"), back);
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.ColorTable(), ExpectedPalette());
    // A colour that stands at several entries comes back as its first: black 11..15 as 10,
    // white 32..255 as 0; every other index is kept.
    for (int i = 0; i < 256; ++i) {
        // For example 12 becomes 10 and 40 becomes 0, while 20 stays 20.
        const std::uint32_t first = i >= 32 ? 0u : (i >= 10 && i <= 15) ? 10u : std::uint32_t(i);
        EXPECT_EQ(back.ReadRaw(i % 16, i / 16), first) << i;
    }

    // Once duplicates have settled on their first entry, a further export must not change a byte.
    ExportMap(back, dir.File("second.bmp"));
    EXPECT_EQ(ReadBytes(dir.File("second.bmp")), ReadBytes(dir.File("first.bmp")));
    // Index 255 was written at (15, 15). Finding it still there shows that the copy does not share
    // its pixels with the raster that was exported.
    EXPECT_EQ(original.ReadRaw(15, 15), 255u);
}

TEST(MapExport, TwentyFourBitPictureRoundTrips) {
    TempDir dir;
    std::vector<TColor> colors{clWhite, clBlue, clRed, clBlack};
    for (const WaveDirection& d : kWaveDirections)
        colors.push_back(d.markerColor);
    RasterImage r = Direct24({colors, colors});
    ExportMap(r, dir.File("map.bmp"));
    RasterImage back;
    ImportWaterImage(dir.File("map.bmp"), back);
    for (std::size_t x = 0; x < colors.size(); ++x)
        EXPECT_EQ(back.ReadPixel(std::int32_t(x), 1), colors[x]);
    // Works only after the export, which has turned r into an 8-bit raster whose raw values are
    // map indices.
    EXPECT_EQ(Indices(back), Indices(r));
}

TEST(MapExport, EmptyRasterWritesAnEmptyFile) {
    TempDir dir;
    // The old content shows that the file is really emptied, not merely left alone because there
    // is nothing to write.
    WriteBytes(dir.File("old.bmp"), Bytes(100, 7));
    RasterImage empty;
    ExportMap(empty, dir.File("old.bmp"));
    EXPECT_TRUE(ReadBytes(dir.File("old.bmp")).empty());
    EXPECT_TRUE(std::filesystem::exists(dir.File("old.bmp")));
}

TEST(MapExport, NameIsUsedAsGivenWhateverItsExtension) {
    TempDir dir;
    for (const char* name : {"noextension", "picture.ico", "picture.wmf"}) {
        RasterImage r = Direct24({{clRed}});
        ExportMap(r, dir.File(name));
        EXPECT_EQ(ReadBytes(dir.File(name)), ExpectedMapFile(1, {{16}})) << name;
    }
    EXPECT_EQ(dir.Names().size(), 3u) << "no temporary file is left behind";
}

TEST(MapExport, ReplacesAnExistingFileKeepingItsPermissions) {
    TempDir dir;
    const std::string path = dir.File("map.bmp");
    // The old file is longer than the new one of 1078 + 4 = 1082 bytes, so any leftover tail would
    // show in the comparison.
    WriteBytes(path, Bytes(5000, 1));
    ::chmod(path.c_str(), 0640);
    RasterImage r = Direct24({{clBlue}});
    ExportMap(r, path);
    EXPECT_EQ(ReadBytes(path), ExpectedMapFile(1, {{1}}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(MapExport, WritesThroughASymbolicLink) {
    TempDir dir;
    WriteBytes(dir.File("real.bmp"), Bytes(10, 1));
    std::filesystem::create_symlink(dir.File("real.bmp"), dir.File("link.bmp"));
    RasterImage r = Direct24({{clBlue}});
    ExportMap(r, dir.File("link.bmp"));
    // Putting a new file in place under the link's own name would turn the link into a plain file
    // and leave real.bmp with its old bytes; this check and the next rule out both.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.bmp")));
    EXPECT_EQ(ReadBytes(dir.File("real.bmp")), ExpectedMapFile(1, {{1}}));
}

struct Failure {
    std::string message;
    std::optional<ErrorKind> kind; // none: nothing failed
};

// Runs an export expected to fail and returns its failure; the raster must stay converted.
Failure FailedExport(const std::string& path) {
    // Red and lime have the map indices 16 and 3, which the handler looks for to see that the
    // conversion was done before the file operation failed.
    RasterImage r = Direct24({{clRed, clLime}});
    try {
        ExportMap(r, path);
    } catch (const Exception& e) {
        EXPECT_EQ(r.BitsPerPixel(), 8) << "the raster stays reduced to the map palette";
        EXPECT_EQ(r.ReadRaw(0, 0), 16u);
        EXPECT_EQ(r.ReadRaw(1, 0), 3u);
        return {e.Message(), e.Kind()};
    }
    // Reached when the export succeeds; the text differs from every expected message, so the
    // caller's comparison fails.
    return {"no error"};
}

TEST(MapExport, MissingFolderCannotBeCreated) {
    TempDir dir;
    const std::string path = dir.File("no-such-folder/map.bmp");
    const Failure failure = FailedExport(path);
    EXPECT_EQ(failure.message, "Cannot create file " + path);
    EXPECT_EQ(failure.kind, ErrorKind::CannotCreate);
    EXPECT_FALSE(std::filesystem::exists(dir.File("no-such-folder")));
}

TEST(MapExport, FolderOfThatNameCannotBeReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("maps"));
    const Failure failure = FailedExport(dir.File("maps"));
    EXPECT_EQ(failure.message, "Cannot create file " + dir.File("maps"));
    EXPECT_EQ(failure.kind, ErrorKind::CannotCreate);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("maps")));
    // The folder itself is the one name allowed; a second would be a temporary file left behind.
    EXPECT_EQ(dir.Names().size(), 1u);
}

// Runs check as an ordinary user: permissions mean nothing to root. The child reports through
// its exit status; what it returns is the failure text, empty when all went well.
void AsOrdinaryUser(const std::function<std::string()>& check) {
    if (::geteuid() != 0) {
        const std::string failure = check();
        EXPECT_EQ(failure, "");
        return;
    }
    // The identity is given up in a child because the test process could not become root again for
    // the tests that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first: once the user id is dropped, the process may no longer change
        // its group. Status 3 tells this failure apart from a failed check, which gives 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // The child leaves through _exit below, so it runs neither exit handlers nor the
        // destructors of objects copied from the parent, such as the temporary folder.
        const std::string failure = check();
        if (!failure.empty())
            ::write(2, failure.data(), failure.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed as an ordinary user";
}

TEST(MapExport, ReadOnlyFileIsLeftAsItWas) {
    // The folder is opened to everyone so that the other user can reach it and create files there;
    // only the file's own 0444 then stands in the way. Swapping in a new file needs rights on the
    // folder alone, so the export has to respect the file's mode itself.
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    const std::string path = dir.File("locked.bmp");
    const Bytes old(300, 9);
    WriteBytes(path, old);
    ::chmod(path.c_str(), 0444);
    // Results travel back as text because GoogleTest failures recorded in a forked child do not
    // reach the parent.
    AsOrdinaryUser([&]() -> std::string {
        const Failure failure = FailedExport(path);
        if (failure.message != "Cannot create file " + path)
            return "message: " + failure.message;
        if (failure.kind != ErrorKind::CannotCreate)
            return "not of the kind CannotCreate";
        if (ReadBytes(path) != old)
            return "the old file changed";
        if (dir.Names().size() != 1)
            return "a temporary file was left";
        return {};
    });
}

TEST(MapExport, WriteErrorLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.File("map.bmp");
    const Bytes old(300, 9);
    WriteBytes(path, old);
    // A file-size limit makes the write fail part way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is passed; ignored, it lets the write
    // return an error that the export can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The map needs
    // 1078 + 100 * 100 = 11078 bytes, so 2000 stops it among the pixels, after the headers.
    small.rlim_cur = 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RasterImage r(100, 100, 24);
    std::string message = "no error";
    std::optional<ErrorKind> kind; // none: nothing failed
    // The outcome is only stored here, and the checks wait until the limit and the handler are
    // back to normal.
    try {
        ExportMap(r, path);
    } catch (const Exception& e) {
        message = e.Message();
        kind = e.Kind();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler comes back after the limit: in the other order, a write in between could still
    // end the process.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(kind, ErrorKind::WriteError);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
    EXPECT_EQ(r.BitsPerPixel(), 8);
}

} // namespace
} // namespace tidemoor
