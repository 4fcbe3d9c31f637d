// convert --clean, --clean-with and --fill: a scan becomes land and water, in order with the
// other steps; a bad argument or a point outside the picture writes nothing.
#include "BmpBuilder.h"
#include "DrawnScans.h"
#include "TempDir.h"
#include "ToolRun.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Color.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

constexpr std::int32_t kWidth = 24, kHeight = 12;

bool InSea(std::int32_t x, std::int32_t) {
    return x < 8;
}
bool InLake(std::int32_t x, std::int32_t y) {
    return x >= 18 && x < 22 && y >= 2 && y < 5;
}

// Sea of 3c64be on the left, paper of f6f3eb, a lake of a paler tint, a speck of ink on land.
Bytes Scan() {
    return Picture(kWidth, kHeight, [](std::int32_t x, std::int32_t y) {
        if (x == 14 && y == 6)
            return MakeColor(0x20, 0x1e, 0x32);
        if (InLake(x, y))
            return MakeColor(0xaa, 0xc8, 0xe6);
        return InSea(x, y) ? MakeColor(0x3c, 0x64, 0xbe) : MakeColor(0xf6, 0xf3, 0xeb);
    });
}

void ExpectMap(const std::string& path,
               const std::function<bool(std::int32_t, std::int32_t)>& water) {
    const RasterImage map = Load(path);
    ASSERT_EQ(map.Width(), kWidth);
    ASSERT_EQ(map.Height(), kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            EXPECT_EQ(map.ReadRaw(x, y), water(x, y) ? 1u : 0u) << x << "," << y;
}

TEST(CleanOptions, CleanStepsMakeLandAndWaterInOrder) {
    TempDir dir;
    const std::string in = dir.File("scan.bmp"), out = dir.File("map.bmp");
    WriteBytes(in, Scan());
    const auto seaOrLake = [](std::int32_t x, std::int32_t y) {
        return InSea(x, y) || InLake(x, y);
    };
    const struct Case {
        std::vector<std::string> steps;
        std::function<bool(std::int32_t, std::int32_t)> water;
    } cases[] = {
        // The lake is too far from both colours found: a speck area, taken by the land around.
        {{"--clean"}, InSea},
        {{"--clean-with", "3c64be,f6f3eb,30"}, InSea},
        // Colours in any letter case; a tolerance wide enough takes the lake's tint as land's.
        {{"--clean-with", "3C64BE,F6F3EB,120"}, InSea},
        // Filled first, the lake is water blue when the clean comes; after it, it is land.
        {{"--fill", "water,19,3,10", "--clean-with", "3c64be,f6f3eb,30"}, seaOrLake},
        {{"--clean-with", "3c64be,f6f3eb,30", "--fill", "water,19,3"},
         [](std::int32_t, std::int32_t) { return true; }},
        {{"--clean", "--fill", "land,0,0"}, [](std::int32_t, std::int32_t) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.front() + " " + (c.steps.size() > 1 ? c.steps[1] : ""));
        std::vector<std::string> args{"convert", in, out};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        const Outcome o = RunTool(dir, args);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");
        ExpectMap(out, c.water);
    }
}

TEST(CleanOptions, BadArgumentsAndAPointOutsideWriteNothing) {
    TempDir dir;
    const std::string in = dir.File("scan.bmp"), out = dir.File("map.bmp");
    WriteBytes(in, Scan());
    const std::string cleanWith = "--clean-with takes WATER,LAND,TOLERANCE (colours as rrggbb, 0 "
                                  "to 441); see tidemoor-map --help\n";
    const std::string fill = "--fill takes water|land,X,Y[,TOLERANCE] (TOLERANCE 0 to 441); see "
                             "tidemoor-map --help\n";
    const struct Case {
        std::vector<std::string> steps;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"--clean-with"}, 2, "--clean-with needs an argument; see tidemoor-map --help\n"},
        {{"--clean-with", "3c64be,f6f3eb"}, 2, cleanWith},
        {{"--clean-with", "3c64be,f6f3e,30"}, 2, cleanWith},
        {{"--clean-with", "3c64be,f6f3ebb,30"}, 2, cleanWith},
        {{"--clean-with", "3c64be,f6f3eg,30"}, 2, cleanWith},
        {{"--clean-with", "3c64be,f6f3eb,442"}, 2, cleanWith},
        {{"--fill", "sea,1,1"}, 2, fill},
        {{"--fill", "water,1"}, 2, fill},
        {{"--fill", "water,1,1,-1"}, 2, fill},
        {{"--fill", "water,1,1,20,3"}, 2, fill},
        {{"--clean", "--fill", "water,24,3"},
         1,
         in + ": the point to fill (24, 3) is outside the 24 \u00d7 12 picture.\n"},
        {{"--fill", "land,-1,0"},
         1,
         in + ": the point to fill (-1, 0) is outside the 24 \u00d7 12 picture.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.back());
        std::vector<std::string> args{"convert", in, out};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        const Outcome o = RunTool(dir, args);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_EQ(o.err, "tidemoor-map: " + c.err);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A picture as its own BMP file, in its own format.
void WritePicture(const std::string& path, const RasterImage& r) {
    std::vector<std::uint8_t> file =
        BmpHead({.width = r.Width(), .height = r.Height(), .bitsPerPixel = r.BitsPerPixel()},
                r.ColorTable(), true);
    AppendBmpRows(file, r);
    WriteBytes(path, file);
}

// Dirty drawn scans through the tool: the map holds land, water and the waves placed, and inspect
// finds no stray marker in it.
TEST(CleanOptions, ADirtyScanCleanedHasItsWavesAndNoStrayMarkers) {
    using T = ScanTrouble;
    TempDir dir;
    for (const ScanTroubles troubles :
         {T::Yellowed | T::Dust | T::Blocking | T::Hatching | T::Ripples | T::HeavyNoise,
          T::Palette16 | T::Dust | T::Hatching}) {
        const DrawnScan scan = DrawScan(240, 160, troubles, 3);
        const std::string in = dir.File("scan.bmp"), out = dir.File("map.bmp");
        WritePicture(in, scan.picture);
        const Outcome plain = RunTool(dir, {"inspect", in});
        const Outcome o = RunTool(dir, {"convert", in, out, "--clean"});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");
        const ScanFigures f = MeasureMap(scan, Load(out));
        EXPECT_GE(f.InteriorRight(), 99.95);
        EXPECT_EQ(f.falseEditorIndices, 0);
        const Outcome inspected = RunTool(dir, {"inspect", out});
        ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
        EXPECT_NE(inspected.out.find("stray markers: 0\n"), std::string::npos) << inspected.out;
        EXPECT_NE(inspected.out.find("marker: " + std::to_string(scan.waves) + "\n"),
                  std::string::npos)
            << inspected.out;
        // The scan itself was dirty: the check is not one that passes on anything.
        EXPECT_EQ(plain.out.find("stray markers: 0\n"), std::string::npos) << plain.out;
    }
}

// An indexed picture whose table lacks water blue: a fill makes it 24-bit as Blue Water does, so
// the map of every pixel the fill left is the one the indexed picture gives.
TEST(CleanOptions, AFillOfAnIndexedPictureLeavesTheRestOfItsMapAlone) {
    TempDir dir;
    const DrawnScan scan = DrawScan(120, 80, ScanTroubles(ScanTrouble::Palette16), 2);
    const std::string in = dir.File("scan.bmp"), out = dir.File("map.bmp"),
                      plain = dir.File("plain.bmp");
    WritePicture(in, scan.picture);
    ASSERT_EQ(RunTool(dir, {"convert", in, plain}).exitCode, 0);
    const Outcome o = RunTool(dir, {"convert", in, out, "--fill", "water,110,70"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const RasterImage filled = Load(out), before = Load(plain);
    std::int64_t changed = 0;
    for (std::int32_t y = 0; y < 80; ++y)
        for (std::int32_t x = 0; x < 120; ++x)
            if (filled.ReadRaw(x, y) != before.ReadRaw(x, y)) {
                ++changed;
                EXPECT_EQ(filled.ReadRaw(x, y), 1u) << x << "," << y;
            }
    EXPECT_EQ(filled.ReadRaw(110, 70), 1u);
    EXPECT_GT(changed, 0);
}

} // namespace
} // namespace tidemoor
