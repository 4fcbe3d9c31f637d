// On maps the tool draws, --remove-wave takes a found wave out as if the command had never drawn
// it, and inspect --waves lists the length drawn: the found-wave rule along the whole path, at
// any angle, with the pixels where other waves cross it left red.
#include "FoundPathOracle.h"
#include "MapOracle.h"
#include "TempDir.h"
#include "ToolRun.h"

#include "model/editing/WavePlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

constexpr std::int32_t kWidth = 48, kHeight = 32;

// Water with a block of land, so that some waves leave the water.
RasterImage Coast() {
    RasterImage r(kWidth, kHeight, 24);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            r.WritePixel(x, y, x >= 34 && x < 44 && y >= 3 && y < 11 ? clWhite : clBlue);
    return r;
}

// A wave as the command line gives it, and as the model draws it.
struct ToolWave {
    WavePlan plan;
    std::vector<std::string> args;
};

std::string Xy(Point p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

ToolWave QuickWave(Point at, int direction, int length) {
    return {QuickWavePlan(at, kWaveDirections[std::size_t(direction)], length),
            {"--wave", std::to_string(direction) + "," + std::to_string(length) + "," + Xy(at)}};
}

ToolWave TwoClickWave(Point from, Point to, int direction) {
    return {CustomWavePlan(from, to, kWaveDirections[std::size_t(direction)]),
            {"--custom-wave", std::to_string(direction) + "," + Xy(from) + "," + Xy(to)}};
}

using Pixels = std::set<std::pair<std::int32_t, std::int32_t>>;

Pixels PixelSet(const std::vector<Point>& points) {
    Pixels set;
    for (const Point p : points)
        set.insert({p.x, p.y});
    return set;
}

// What a map of waves holds, worked out by drawing it in memory and reading it back the slow way.
struct DrawnMap {
    RasterImage picture;
    std::vector<Pixels> paths;  // each wave's pixels inside the picture, marker included
    std::vector<bool> found;    // its marker survives the later waves
    std::vector<bool> readBack; // the rule, tried at every end, gives the pixels it drew
    std::vector<Pixels> read;   // what the rule reads from its marker

    explicit DrawnMap(const std::vector<ToolWave>& waves) : picture(Coast()) {
        for (const ToolWave& w : waves) {
            DrawWave(picture, w.plan);
            const WavePlan& p = w.plan;
            paths.push_back(p.path.start == p.path.end
                                ? Pixels{{p.path.start.x, p.path.start.y}}
                                : PixelSet(SegmentPixelsOf(kWidth, kHeight, p.path)));
        }
        for (std::size_t i = 0; i < waves.size(); ++i) {
            const Point m = waves[i].plan.path.start;
            found.push_back(picture.ReadPixel(m.x, m.y) == waves[i].plan.marker);
            const FoundPath f =
                FoundPathByEveryEnd(picture, m, *DirectionOfMarker(waves[i].plan.marker));
            read.push_back(PixelSet(SegmentPixelsOf(kWidth, kHeight, f.path)));
            readBack.push_back(found.back() && read.back() == paths[i]);
        }
    }

    static bool Touch(const Pixels& a, const Pixels& b) {
        for (const auto& [x, y] : a)
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    if (b.count({x + dx, y + dy}) != 0)
                        return true;
        return false;
    }

    // Whether wave i is one the promise is about: it lies wholly on water, its path meets each
    // other one at a single pixel at most, covers no other wave's marker and lies on no other
    // wave's marker either; and it, and every wave that meets or touches it, is read back as
    // drawn (else the file is also the drawing of other waves, which no rule can tell apart).
    bool Promised(const std::vector<ToolWave>& waves, std::size_t i) const {
        const WavePlan& p = waves[i].plan;
        if (!readBack[i] || std::int64_t(paths[i].size()) != PathSteps(p.path))
            return false;
        for (const auto& [x, y] : paths[i])
            if (Coast().ReadPixel(x, y) != clBlue)
                return false;
        for (std::size_t j = 0; j < waves.size(); ++j) {
            if (j == i)
                continue;
            const Point mj = waves[j].plan.path.start;
            std::size_t shared = 0;
            for (const auto& xy : paths[i])
                shared += paths[j].count(xy);
            if (shared > 1 || paths[i].count({mj.x, mj.y}) != 0 ||
                paths[j].count({p.path.start.x, p.path.start.y}) != 0)
                return false;
            if ((Touch(paths[i], paths[j]) || Touch(paths[i], read[j])) && !readBack[j])
                return false;
        }
        return true;
    }
};

// The tool's waves listed by inspect --waves, each line up to its length.
bool Lists(const std::string& out, Point at, const WaveDirection& d, std::size_t length) {
    const std::string line = "wave at " + std::to_string(at.x) + ", " + std::to_string(at.y) +
                             ": " + std::string(d.name) + ", length " + std::to_string(length);
    for (const char* after : {"\n", ","})
        if (out.find(line + after) != std::string::npos)
            return true;
    return false;
}

std::vector<std::vector<ToolWave>> Maps() {
    std::vector<std::vector<ToolWave>> maps{
        // Angled two-click waves crossed by others at single pixels.
        {TwoClickWave({2, 3}, {25, 12}, 2), QuickWave({10, 14}, 0, 12),
         TwoClickWave({20, 1}, {14, 20}, 4), QuickWave({3, 20}, 3, 20),
         TwoClickWave({30, 28}, {6, 24}, 6)},
        // A steep one and a shallow one crossing each other and a quick diagonal.
        {TwoClickWave({5, 30}, {12, 2}, 0), TwoClickWave({1, 9}, {31, 15}, 3),
         QuickWave({2, 2}, 2, 18), QuickWave({20, 27}, 1, 15)},
        // Waves against their markers' directions, and a wave onto the land.
        {TwoClickWave({28, 6}, {4, 12}, 3), TwoClickWave({12, 29}, {16, 3}, 4),
         QuickWave({30, 8}, 3, 10), QuickWave({8, 4}, 4, 14)},
    };
    std::mt19937 random(20270103);
    std::uniform_int_distribution<std::int32_t> x(0, kWidth - 1), y(0, kHeight - 1),
        offset(-18, 18), direction(0, 7), length(2, 18), kind(0, 4);
    for (int m = 0; m < 8; ++m) {
        std::vector<ToolWave> waves;
        for (int i = 0; i < 7; ++i) {
            const Point at{x(random), y(random)};
            if (kind(random) < 2)
                waves.push_back(QuickWave(at, direction(random), length(random)));
            else
                waves.push_back(TwoClickWave(at, {at.x + offset(random), at.y + offset(random)},
                                             direction(random)));
        }
        maps.push_back(waves);
    }
    return maps;
}

std::vector<std::string> Command(const std::string& in, const std::string& out,
                                 const std::vector<ToolWave>& waves, std::size_t without) {
    std::vector<std::string> args{"convert", in, out};
    for (std::size_t j = 0; j < waves.size(); ++j)
        if (j != without)
            args.insert(args.end(), waves[j].args.begin(), waves[j].args.end());
    return args;
}

TEST(FoundWaveRemoval, RemovingAFoundWaveGivesTheMapTheCommandWithoutItGives) {
    TempDir dir;
    const std::string coast = dir.File("coast.bmp"), drawn = dir.File("drawn.bmp"),
                      removed = dir.File("removed.bmp"), without = dir.File("without.bmp");
    const RasterImage base = Coast();
    WriteBytes(coast, Picture(kWidth, kHeight, [&](std::int32_t px, std::int32_t py) {
                   return base.ReadPixel(px, py);
               }));
    std::size_t promised = 0, waves = 0, listed = 0;
    const std::vector<std::vector<ToolWave>> maps = Maps();
    for (std::size_t m = 0; m < maps.size(); ++m) {
        SCOPED_TRACE("map " + std::to_string(m));
        const std::vector<ToolWave>& map = maps[m];
        const DrawnMap oracle(map);
        ASSERT_EQ(RunTool(dir, Command(coast, drawn, map, map.size())).exitCode, 0);
        ASSERT_EQ(Load(drawn), MapPaletteCopy(oracle.picture)) << "the tool draws as the model";
        const Outcome inspect = RunTool(dir, {"inspect", drawn, "--waves"});
        ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
        for (std::size_t i = 0; i < map.size(); ++i) {
            SCOPED_TRACE("wave " + std::to_string(i) + ": " + map[i].args[1]);
            ++waves;
            const Point marker = map[i].plan.path.start;
            const WaveDirection& d = *DirectionOfMarker(map[i].plan.marker);
            if (oracle.readBack[i]) {
                ++listed;
                EXPECT_TRUE(Lists(inspect.out, marker, d, oracle.paths[i].size())) << inspect.out;
            }
            if (!oracle.Promised(map, i))
                continue;
            ++promised;
            ASSERT_EQ(
                RunTool(dir, {"convert", drawn, removed, "--remove-wave", Xy(marker)}).exitCode, 0);
            ASSERT_EQ(RunTool(dir, Command(coast, without, map, i)).exitCode, 0);
            EXPECT_EQ(ReadBytes(removed), ReadBytes(without));
        }
    }
    // The promise is about most waves of such maps, not a few.
    EXPECT_GE(promised * 2, waves) << promised << " of " << waves;
    EXPECT_GE(listed, promised);
    std::cout << promised << " of " << waves << " waves removed as promised, " << listed
              << " read back\n";
}

} // namespace
} // namespace tidemoor
