// inspect --waves lists the waves as the editor's Waves window does; convert --remove-wave takes
// one out by the found-wave rule, in order with the other steps.
#include "BmpBuilder.h"
#include "MapOracle.h"
#include "TempDir.h"
#include "ToolRun.h"

#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

const WaveDirection& Dir(int index) {
    return kWaveDirections[std::size_t(index)];
}
constexpr int kNorth = 0, kNorthEast = 1, kSouthEast = 2, kEast = 3;

RasterImage Water(std::int32_t w, std::int32_t h) {
    RasterImage r(w, h, 24);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            r.WritePixel(x, y, clBlue);
    return r;
}

// Waves as a picture holds them: a quick one, a custom one, two crossing ones, and a 3 x 3 block
// of North's marker colour (stray).
RasterImage WavesPicture(bool withQuickWave = true, bool withCustomAndCrossing = true) {
    RasterImage r = Water(30, 16);
    if (withQuickWave)
        DrawWave(r, QuickWavePlan({3, 10}, Dir(kNorth), 4));
    if (withCustomAndCrossing)
        DrawWave(r, CustomWavePlan({10, 2}, {20, 5}, Dir(kEast)));
    DrawWave(r, QuickWavePlan({14, 8}, Dir(kSouthEast), 5));
    if (withCustomAndCrossing) // crosses the one above at (16, 10)
        DrawWave(r, QuickWavePlan({14, 12}, Dir(kNorthEast), 5));
    for (std::int32_t y = 12; y < 15; ++y)
        for (std::int32_t x = 24; x < 27; ++x)
            r.WritePixel(x, y, kNorthMarker);
    return r;
}

const std::string kWavesText = "waves: 13\n"
                               "wave at 10, 2: East, length 10\n"
                               "wave at 14, 8: South-East, length 5\n"
                               "wave at 3, 10: North, length 4\n"
                               "wave at 14, 12: North-East, length 5\n"
                               "wave at 24, 12: North, length 1, stray\n"
                               "wave at 25, 12: North, length 1, stray\n"
                               "wave at 26, 12: North, length 1, stray\n"
                               "wave at 24, 13: North, length 1, stray\n"
                               "wave at 25, 13: North, length 1, stray\n"
                               "wave at 26, 13: North, length 1, stray\n"
                               "wave at 24, 14: North, length 1, stray\n"
                               "wave at 25, 14: North, length 1, stray\n"
                               "wave at 26, 14: North, length 1, stray\n";

// What follows "waves: " in the text, or nothing.
std::string WavesPart(const std::string& out) {
    const std::size_t at = out.find("waves: ");
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(WaveOptions, InspectWavesListsEveryWaveInTheOrderOfYThenX) {
    TempDir dir;
    const std::string in = dir.File("waves.bmp"), map = dir.File("map.bmp");
    WriteBytes(in, Bmp24Of(WavesPicture()));
    ASSERT_EQ(RunTool(dir, {"convert", in, map}).exitCode, 0);
    for (const std::string& file : {in, map}) {
        SCOPED_TRACE(file);
        const Outcome text = RunTool(dir, {"inspect", file, "--waves"});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_EQ(WavesPart(text.out), kWavesText) << text.out;
        // The survey comes first, as without --waves.
        const Outcome plain = RunTool(dir, {"inspect", file});
        EXPECT_EQ(text.out, plain.out + kWavesText);

        const Outcome json = RunTool(dir, {"inspect", file, "--json", "--waves"});
        ASSERT_EQ(json.exitCode, 0) << json.err;
        const std::string waves =
            ",\"waves\":[{\"x\":10,\"y\":2,\"direction\":\"East\",\"length\":10,\"stray\":false,"
            "\"notes\":[]},"
            "{\"x\":14,\"y\":8,\"direction\":\"South-East\",\"length\":5,\"stray\":false,\"notes\":"
            "[]},"
            "{\"x\":3,\"y\":10,\"direction\":\"North\",\"length\":4,\"stray\":false,\"notes\":[]},"
            "{\"x\":14,\"y\":12,\"direction\":\"North-East\",\"length\":5,\"stray\":false,"
            "\"notes\":[]},"
            "{\"x\":24,\"y\":12,\"direction\":\"North\",\"length\":1,\"stray\":true,\"notes\":[]},";
        EXPECT_NE(json.out.find(waves), std::string::npos) << json.out;
        const std::string last = "{\"x\":26,\"y\":14,\"direction\":\"North\",\"length\":1,"
                                 "\"stray\":true,\"notes\":[]}]}\n";
        ASSERT_GT(json.out.size(), last.size());
        EXPECT_EQ(json.out.substr(json.out.size() - last.size()), last);
        // Without --waves the object is as it was.
        const Outcome without = RunTool(dir, {"inspect", file, "--json"});
        EXPECT_EQ(without.out.find("\"waves\""), std::string::npos);
        EXPECT_EQ(json.out.substr(0, without.out.size() - 2),
                  without.out.substr(0, without.out.size() - 2));
    }
}

// The notes the file can tell: a wave on land, a marker with no path, a two-click wave against
// its path, one with two notes; --strict prints the same report and fails on them.
TEST(WaveOptions, InspectTellsTheNotesOfTheFileAndStrictFailsOnThem) {
    RasterImage r = Water(30, 16);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            r.WritePixel(x, y, clWhite);
    DrawWave(r, QuickWavePlan({3, 3}, Dir(kEast), 3));             // on land
    DrawWave(r, CustomWavePlan({20, 3}, {12, 5}, Dir(kEast)));     // against its path
    DrawWave(r, CustomWavePlan({6, 12}, {1, 9}, Dir(kSouthEast))); // both
    r.WritePixel(25, 12, Dir(kNorth).markerColor);                 // no path
    DrawWave(r, QuickWavePlan({14, 9}, Dir(kNorthEast), 4));       // none
    TempDir dir;
    const std::string in = dir.File("notes.bmp"), clean = dir.File("clean.bmp");
    WriteBytes(in, Bmp24Of(r));
    const Outcome text = RunTool(dir, {"inspect", in, "--waves"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(WavesPart(text.out),
              "waves: 5\n"
              "wave at 3, 3: East, length 3, on land\n"
              "wave at 20, 3: East, length 8, against its path\n"
              "wave at 14, 9: North-East, length 4\n"
              "wave at 6, 12: South-East, length 5, on land, against its path\n"
              "wave at 25, 12: North, length 1, no path\n");
    const Outcome json = RunTool(dir, {"inspect", in, "--json", "--waves"});
    EXPECT_NE(json.out.find("\"x\":6,\"y\":12,\"direction\":\"South-East\",\"length\":5,"
                            "\"stray\":false,\"notes\":[\"on land\",\"against its path\"]}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"length\":4,\"stray\":false,\"notes\":[]}"), std::string::npos)
        << json.out;

    // --strict: the same report, then the failure; with or without the waves listed.
    for (const std::vector<std::string>& listing :
         {std::vector<std::string>{"--waves"}, std::vector<std::string>{}}) {
        std::vector<std::string> plain{"inspect", in}, strict{"inspect", in, "--strict"};
        plain.insert(plain.end(), listing.begin(), listing.end());
        strict.insert(strict.end(), listing.begin(), listing.end());
        const Outcome failed = RunTool(dir, strict);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, RunTool(dir, plain).out);
        EXPECT_EQ(failed.err, "tidemoor-map: " + in +
                                  ": 4 waves have notes: on land 2, against its path 2, "
                                  "no path 1.\n");
    }
    // A map without notes passes.
    RasterImage quiet = Water(30, 16);
    DrawWave(quiet, QuickWavePlan({14, 9}, Dir(kNorthEast), 4));
    WriteBytes(clean, Bmp24Of(quiet));
    const Outcome passed = RunTool(dir, {"inspect", clean, "--strict", "--waves"});
    EXPECT_EQ(passed.exitCode, 0) << passed.err;
    EXPECT_EQ(passed.err, "");
    EXPECT_EQ(passed.out, RunTool(dir, {"inspect", clean, "--waves"}).out);
    EXPECT_EQ(RunTool(dir, {"inspect", clean, "--strict", "--strict"}).exitCode, 2);
}

// A shade that the map writes as a marker, though it is no marker colour: inspect counts it as a
// marker, lists it and finds it stray as the waves and the map check do, and says of the picture
// what it says of its map.
TEST(WaveOptions, InspectWavesReadsAPictureAsItsMapWouldBe) {
    TColor shade = kNoColor;
    std::string direction;
    for (const WaveDirection& d : kWaveDirections)
        for (const TColor nudge : {0x010101, 0x020000, 0x000200, 0x000002, 0x030303}) {
            const TColor c = d.markerColor ^ nudge;
            RasterImage one(1, 1, 24);
            one.WritePixel(0, 0, c);
            const WaveDirection* mapped =
                DirectionOfMapIndex(std::uint8_t(testing::MapPaletteCopy(one).ReadRaw(0, 0)));
            if (shade == kNoColor && DirectionOfMarker(c) == nullptr && mapped != nullptr) {
                shade = c;
                direction = mapped->name;
            }
        }
    ASSERT_NE(shade, kNoColor) << "no near shade maps to a marker";

    TempDir dir;
    RasterImage picture = Water(8, 6);
    for (std::int32_t y = 1; y < 4; ++y)
        for (std::int32_t x = 2; x < 5; ++x)
            picture.WritePixel(x, y, shade);
    picture.WritePixel(7, 5, shade);
    const std::string in = dir.File("shades.bmp"), map = dir.File("map.bmp");
    WriteBytes(in, Bmp24Of(picture));
    const Outcome text = RunTool(dir, {"inspect", in, "--waves"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("land: 0\nwater: 38\nwave path: 0\nmarker: 10\nother: 0\n"
                            "stray markers: 9 (" +
                            direction + " 9)\nmarker at 2, 1: " + direction + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("marker at 7, 5: " + direction + "\nwaves: 10\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("waves: 10\nwave at 2, 1: " + direction + ", length 1, stray\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("wave at 7, 5: " + direction + ", length 1, no path\n"),
              std::string::npos)
        << text.out;
    const Outcome json = RunTool(dir, {"inspect", in, "--json", "--waves"});
    EXPECT_NE(json.out.find("\"counts\":{\"land\":0,\"water\":38,\"path\":0,\"marker\":10,"
                            "\"other\":0},\"markers\":[{\"x\":2,\"y\":1,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"stray\":{\"total\":9,"), std::string::npos) << json.out;

    // Its map, read back: the same counts, markers, stray markers and waves.
    ASSERT_EQ(RunTool(dir, {"convert", in, map}).exitCode, 0);
    const Outcome ofMap = RunTool(dir, {"inspect", map, "--waves"});
    ASSERT_EQ(ofMap.exitCode, 0) << ofMap.err;
    const auto fromLand = [](const std::string& out) { return out.substr(out.find("land: ")); };
    EXPECT_EQ(fromLand(ofMap.out), fromLand(text.out));
    EXPECT_NE(ofMap.out.find("map palette: yes\n"), std::string::npos) << ofMap.out;
}

struct Conversion {
    std::string input;
    std::vector<std::string> steps;
};

// The map file a conversion writes.
Bytes Converted(const TempDir& dir, const Conversion& c, const std::string& name) {
    std::vector<std::string> args{"convert", c.input, dir.File(name)};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    const Outcome o = RunTool(dir, args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    return ReadBytes(dir.File(name));
}

// A removal on water leaves the map the conversion without that wave gives, whether the wave
// was in the picture or drawn by an earlier step; the other waves and steps stay as they were.
TEST(WaveOptions, RemoveWaveLeavesTheMapAsWithoutTheWave) {
    TempDir dir;
    const std::string water = dir.File("water.bmp"), waves = dir.File("waves.bmp"),
                      wavesWithout = dir.File("without.bmp");
    WriteBytes(water, Bmp24Of(Water(30, 16)));
    WriteBytes(waves, Bmp24Of(WavesPicture()));
    WriteBytes(wavesWithout, Bmp24Of(WavesPicture(false)));
    const std::vector<std::string> others{"--custom-wave", "east,10,2,20,5", "--wave",
                                          "south-east,5,14,8"};
    auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), others.begin(), others.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const struct Case {
        const char* what;
        Conversion removed, without;
    } cases[] = {
        {"a wave found in the picture", {waves, {"--remove-wave", "3,10"}}, {wavesWithout, {}}},
        {"a wave an earlier step drew",
         {water, with({"--wave", "north,4,3,10"}, {"--remove-wave", "3,10"})},
         {water, others}},
        {"removed between other steps",
         {water, with({"--wave", "north,4,3,10", "--remove-wave", "+3,+10"}, {"--blue-water"})},
         {water, with({}, {"--blue-water"})}},
        {"the last wave removed leaves --erase-last nothing",
         {water, with({}, {"--wave", "north,4,3,10", "--remove-wave", "3,10", "--erase-last"})},
         {water, others}},
        {"an earlier wave removed, --erase-last takes the last",
         {water,
          {"--wave", "north,4,3,10", "--wave", "east,5,20,12", "--remove-wave", "3,10",
           "--erase-last"}},
         {water, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes removed = Converted(dir, c.removed, "removed.bmp");
        EXPECT_EQ(removed, Converted(dir, c.without, "without.bmp"));
        EXPECT_NE(removed, Bytes());
    }
}

// The found-wave rule along the whole path: a custom wave goes whole, and a wave that crosses
// another leaves the crossing pixel to it.
TEST(WaveOptions, RemoveWaveTakesTheWholePathAndLeavesWhereAnotherCrosses) {
    TempDir dir;
    const std::string waves = dir.File("waves.bmp"), map = dir.File("map.bmp");
    WriteBytes(waves, Bmp24Of(WavesPicture()));
    ASSERT_EQ(
        RunTool(dir, {"convert", waves, map, "--remove-wave", "10,2", "--remove-wave", "14,12"})
            .exitCode,
        0);
    const RasterImage removed = Load(map);
    EXPECT_EQ(removed, testing::MapPaletteCopy(WavesPicture(true, false)));
    EXPECT_EQ(removed.ReadRaw(16, 10), 16u) << "the crossing pixel stays the other wave's";
    EXPECT_EQ(removed.ReadRaw(19, 5), 1u) << "the custom wave's bent end goes";
}

// An indexed picture whose table lacks water blue gives it an index first, so the paint is water.
TEST(WaveOptions, RemoveWaveOnAnIndexedPictureWithoutWaterBlue) {
    const std::vector<TColor> table{clWhite, 0xC08040, clRed, Dir(kEast).markerColor};
    std::vector<Bytes> rows;
    for (std::int32_t y = 3; y >= 0; --y) // stored bottom-up
        rows.push_back(y == 1 ? Bytes{1, 3, 2, 2, 2, 1, 1, 0} : Bytes{1, 1, 1, 1, 1, 1, 1, 0});
    TempDir dir;
    const std::string in = dir.File("indexed.bmp"), map = dir.File("map.bmp");
    WriteBytes(in, Bmp({.header = InfoHeader({.width = 8, .height = 4, .bits = 8, .clrUsed = 4}),
                        .table = Table(table),
                        .pixels = Rows(rows, 8)}));
    const Outcome o = RunTool(dir, {"convert", in, map, "--remove-wave", "1,1"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const RasterImage removed = Load(map);
    const RasterImage before = Load(dir.File("indexed.bmp"));
    const RasterImage beforeMap = testing::MapPaletteCopy(before);
    for (std::int32_t x = 0; x < 8; ++x) {
        const bool taken = x >= 1 && x <= 4;
        EXPECT_EQ(removed.ReadRaw(x, 1), taken ? 1u : beforeMap.ReadRaw(x, 1)) << x;
        EXPECT_EQ(removed.ReadRaw(x, 0), beforeMap.ReadRaw(x, 0)) << x;
    }
    EXPECT_NE(beforeMap.ReadRaw(5, 1), 1u) << "the shade is no water blue";
}

// No marker at the point: exit 1, the point named after the input as given, nothing written and
// an existing output kept.
TEST(WaveOptions, RemoveWaveWithoutAMarkerThereFails) {
    TempDir dir;
    const std::string in = dir.File("water.bmp"), out = dir.File("out.bmp");
    WriteBytes(in, Bmp24Of(Water(10, 6)));
    const std::string relative =
        std::filesystem::relative(in, std::filesystem::current_path()).string();
    const struct Case {
        std::string input;
        std::vector<std::string> steps;
        std::string point;
    } cases[] = {
        {in, {"--remove-wave", "5,5"}, "(5, 5)"},
        {relative, {"--remove-wave", "5,5"}, "(5, 5)"},
        {in, {"--wave", "east,5,2,2", "--remove-wave", "3,2"}, "(3, 2)"},
        {in, {"--remove-wave", "-1,40"}, "(-1, 40)"},
        {in, {"--remove-wave", "2,2", "--wave", "east,5,2,2"}, "(2, 2)"},
        {in, {"--wave", "east,5,2,2", "--remove-wave", "2,2", "--remove-wave", "2,2"}, "(2, 2)"},
    };
    const Bytes old(40, 9);
    for (const Case& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(c.point + (existing ? ", output existing" : ""));
            std::filesystem::remove(out);
            if (existing)
                WriteBytes(out, old);
            std::vector<std::string> args{"convert", c.input, out};
            args.insert(args.end(), c.steps.begin(), c.steps.end());
            const Outcome o = RunTool(dir, args);
            EXPECT_EQ(o.exitCode, 1);
            EXPECT_EQ(o.err, "tidemoor-map: " + c.input + ": no wave marker at " + c.point + ".\n");
            EXPECT_EQ(o.out, "");
            if (existing) {
                EXPECT_EQ(ReadBytes(out), old);
            } else {
                EXPECT_FALSE(std::filesystem::exists(out));
            }
        }
    }
}

// A wave whose marker lies outside the picture is refused, nothing written; one whose path leaves
// the picture is drawn as far as the picture goes, and the tool says how far, the marker counted.
TEST(WaveOptions, AWaveOutsideThePictureFailsAndOneCutAtItsEdgeIsTold) {
    TempDir dir;
    const std::string in = dir.File("coast.bmp"), out = dir.File("out.bmp");
    WriteBytes(in, Bmp24Of(Water(400, 300)));
    auto outside = [&](const std::string& marker) {
        return "tidemoor-map: " + in + ": the wave's marker " + marker +
               " is outside the 400 \u00d7 300 picture.\n";
    };
    auto cut = [&](const std::string& at, int drawn, int length) {
        return "tidemoor-map: " + in + ": the wave at " + at +
               " is cut at the picture's edge after " + std::to_string(drawn) + " of " +
               std::to_string(length) + " pixels.\n";
    };
    const struct Case {
        std::vector<std::string> steps;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"--wave", "east,5,50,500"}, 1, outside("(50, 500)")},
        {{"--wave", "north,5,400,0"}, 1, outside("(400, 0)")},
        {{"--wave", "south,5,0,300"}, 1, outside("(0, 300)")},
        {{"--custom-wave", "east,-1,0,5,5"}, 1, outside("(-1, 0)")},
        {{"--custom-wave", "east,-3,-3,-3,-3"}, 1, outside("(-3, -3)")},
        // The first wave is good: nothing is written all the same.
        {{"--wave", "east,3,1,1", "--wave", "west,3,2,-1"}, 1, outside("(2, -1)")},
        {{"--wave", "east,40,390,20"}, 0, cut("(390, 20)", 10, 40)},
        {{"--wave", "east,10,390,20"}, 0, ""},
        {{"--wave", "north,5,3,2"}, 0, cut("(3, 2)", 3, 5)},
        {{"--wave", "north-west,500,0,0"}, 0, cut("(0, 0)", 1, 500)},
        {{"--wave", "south-east,2,399,299"}, 0, cut("(399, 299)", 1, 2)},
        {{"--wave", "north,1,0,0"}, 0, ""},
        // A custom wave's length is its path's pixels: 15 from (395, 295) to (405, 310).
        {{"--custom-wave", "south-west,395,295,405,310"}, 0, cut("(395, 295)", 5, 15)},
        {{"--custom-wave", "east,399,299,399,299"}, 0, ""},
        {{"--custom-wave", "east,10,10,-10,5"}, 0, cut("(10, 10)", 11, 20)},
        {{"--wave", "south,20,5,290", "--wave", "east,30,380,5"},
         0,
         cut("(5, 290)", 10, 20) + cut("(380, 5)", 20, 30)},
    };
    const Bytes old(40, 9);
    for (const Case& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(c.steps.back() + (existing ? ", output existing" : ""));
            std::filesystem::remove(out);
            if (existing)
                WriteBytes(out, old);
            std::vector<std::string> args{"convert", in, out};
            args.insert(args.end(), c.steps.begin(), c.steps.end());
            const Outcome o = RunTool(dir, args);
            EXPECT_EQ(o.exitCode, c.exitCode);
            EXPECT_EQ(o.err, c.err);
            if (c.exitCode != 0) {
                if (existing)
                    EXPECT_EQ(ReadBytes(out), old);
                else
                    EXPECT_FALSE(std::filesystem::exists(out));
            } else {
                EXPECT_EQ(Load(out).Width(), 400);
            }
        }
    }

    // A cut wave is drawn as the editor draws it: up to the edge, its marker in place.
    ASSERT_EQ(RunTool(dir, {"convert", in, out, "--wave", "east,40,390,20"}).exitCode, 0);
    RasterImage drawn = Water(400, 300);
    DrawWave(drawn, QuickWavePlan({390, 20}, Dir(kEast), 40));
    EXPECT_EQ(Load(out), testing::MapPaletteCopy(drawn));
    EXPECT_EQ(Load(out).ReadRaw(390, 20), std::uint32_t(Dir(kEast).paletteEntry));
    EXPECT_EQ(Load(out).ReadRaw(399, 20), 16u);
}

} // namespace
} // namespace tidemoor
