#include "BmpBuilder.h"
#include "InChild.h"
#include "MapOracle.h"
#include "PngBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include "model/editing/BlueWater.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

TEST(TidemoorMap, HelpAndVersionSucceed) {
    TempDir dir;
    const Outcome help = RunTool(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("tidemoor-map convert INPUT OUTPUT [--format bmp|png] [--strict]"),
              std::string::npos);
    for (const char* told : {"North (N)", "North-West (NW)", "\"--\"", "with --strict"})
        EXPECT_NE(help.out.find(told), std::string::npos) << told;
    const Outcome version = RunTool(dir, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("tidemoor-map ", 0), 0u);
}

TEST(TidemoorMap, OneClickWaveIsExportedWithItsIndices) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(6, 8));
    const Outcome o =
        RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("out.bmp"), "--wave", "North,3,2,5"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const RasterImage map = Load(dir.File("out.bmp"));
    ASSERT_EQ(map.BitsPerPixel(), 8);
    EXPECT_EQ(map.ReadRaw(2, 5), 7u); // North's marker
    EXPECT_EQ(map.ReadRaw(2, 4), 16u);
    EXPECT_EQ(map.ReadRaw(2, 3), 16u);
    EXPECT_EQ(map.ReadRaw(2, 2), 1u); // the path's end is not drawn
    EXPECT_EQ(map.ReadRaw(0, 0), 0u);

    const Outcome json = RunTool(dir, {"inspect", dir.File("out.bmp"), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "{\"width\":6,\"height\":8,\"bitsPerPixel\":8,\"mapPalette\":true,"
                        "\"counts\":{\"land\":1,\"water\":44,\"path\":2,\"marker\":1,\"other\":0},"
                        "\"markers\":[{\"x\":2,\"y\":5,\"direction\":\"North\"}],"
                        "\"stray\":{\"total\":0,\"North\":0,\"North-East\":0,\"South-East\":0,"
                        "\"East\":0,\"South\":0,\"South-West\":0,\"West\":0,\"North-West\":0}}\n");
    const Outcome text = RunTool(dir, {"inspect", dir.File("out.bmp")});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("size: 6 x 8\n"), std::string::npos);
    EXPECT_NE(text.out.find("map palette: yes\n"), std::string::npos);
    EXPECT_NE(text.out.find("marker at 2, 5: North\n"), std::string::npos);
}

TEST(TidemoorMap, DirectionsByIndexOrNameInAnyCase) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(5, 5));
    for (const char* dir7 : {"7", "north-west", "NoRtH-wEsT", "NW", "nw", "nW"}) {
        const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("out.bmp"),
                                        "--wave", std::string(dir7) + ",2,3,3"});
        ASSERT_EQ(o.exitCode, 0) << dir7 << o.err;
        const RasterImage map = Load(dir.File("out.bmp"));
        EXPECT_EQ(map.ReadRaw(3, 3), 6u) << dir7; // North-West's marker entry
        EXPECT_EQ(map.ReadRaw(2, 2), 16u) << dir7;
    }
    // Every short name, in both cases, names its direction; near misses are usage errors.
    const struct {
        const char* upper;
        const char* lower;
        int index;
    } shortNames[] = {{"N", "n", 0}, {"NE", "ne", 1}, {"SE", "se", 2}, {"E", "e", 3},
                      {"S", "s", 4}, {"SW", "sw", 5}, {"W", "w", 6},   {"NW", "nw", 7}};
    for (const auto& name : shortNames)
        for (const char* spelled : {name.upper, name.lower}) {
            const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("out.bmp"),
                                            "--custom-wave", std::string(spelled) + ",2,2,2,2"});
            ASSERT_EQ(o.exitCode, 0) << spelled << o.err;
            EXPECT_EQ(Load(dir.File("out.bmp")).ReadRaw(2, 2),
                      std::uint32_t(kWaveDirections[std::size_t(name.index)].paletteEntry))
                << spelled;
        }
    for (const char* wrong : {"EN", "N-E", "NNE", "ES", "north-e", ""}) {
        const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("out.bmp"),
                                        "--wave", std::string(wrong) + ",2,3,3"});
        EXPECT_EQ(o.exitCode, 2) << wrong;
        EXPECT_EQ(o.err, "tidemoor-map: unknown direction " + std::string(wrong) +
                             "; see tidemoor-map --help\n");
    }
}

// Runs the tool in the folder, so that file names can begin with dashes.
Outcome RunToolIn(const TempDir& dir, const std::vector<std::string>& args) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Outcome o = RunTool(dir, args);
    std::filesystem::current_path(before);
    return o;
}

// "--" ends the options: what follows are the files, whatever they begin with; options may also
// come before the files.
TEST(TidemoorMap, DoubleDashEndsTheOptions) {
    TempDir dir;
    for (const char* name : {"-dash.bmp", "--dash.bmp", "plain.bmp"})
        WriteBytes(dir.File(name), WaterPicture(5, 4));
    const struct Case {
        std::vector<std::string> args;
        const char* written; // "" for inspect
    } cases[] = {
        {{"convert", "--", "-dash.bmp", "out.bmp"}, "out.bmp"},
        {{"convert", "--", "--dash.bmp", "--out.bmp"}, "--out.bmp"},
        {{"convert", "--wave", "e,2,1,1", "--", "--dash.bmp", "-out.bmp"}, "-out.bmp"},
        {{"convert", "--format", "bmp", "plain.bmp", "--wave", "e,2,1,1", "x.bmp"}, "x.bmp"},
        {{"convert", "-dash.bmp", "y.bmp", "--wave", "e,2,1,1"}, "y.bmp"},
        {{"convert", "plain.bmp", "--", "--z.bmp"}, "--z.bmp"},
        {{"inspect", "--json", "--", "--dash.bmp"}, ""},
        {{
             "inspect",
             "--",
             "-dash.bmp",
         },
         ""},
    };
    const Bytes wave = ReadBytes(dir.File("plain.bmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const Outcome o = RunToolIn(dir, c.args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");
        if (*c.written != '\0')
            EXPECT_EQ(Load(dir.File(c.written)).Width(), 5);
        else
            EXPECT_TRUE(o.out.find("size: 5 x 4\n") != std::string::npos ||
                        o.out.find("\"width\":5,\"height\":4,") != std::string::npos)
                << o.out;
    }
    EXPECT_EQ(ReadBytes(dir.File("x.bmp")), ReadBytes(dir.File("-out.bmp")))
        << "the steps are the steps wherever the files stand";
}

// --format png writes the map as an indexed PNG: read back by inspect and by the editor's reader,
// it holds what the BMP map holds, from a BMP or a PNG picture, straight or with steps.
TEST(TidemoorMap, FormatPngWritesTheSameMapAsAPngThatInspectReads) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(9, 7, 0xC08040));
    struct Case {
        const char* name;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases{
        {"straight", {}},
        {"with steps", {"--blue-water", "--wave", "East,3,2,4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto convert = [&](const std::string& out, const std::vector<std::string>& format) {
            std::vector<std::string> args{"convert", dir.File("in.bmp"), dir.File(out)};
            args.insert(args.end(), format.begin(), format.end());
            args.insert(args.end(), c.steps.begin(), c.steps.end());
            return RunTool(dir, args);
        };
        const Outcome bmp = convert("map.bmp", {});
        ASSERT_EQ(bmp.exitCode, 0) << bmp.err;
        const Outcome bmpToo = convert("map2.bmp", {"--format", "bmp"});
        ASSERT_EQ(bmpToo.exitCode, 0) << bmpToo.err;
        EXPECT_EQ(ReadBytes(dir.File("map2.bmp")), ReadBytes(dir.File("map.bmp")));
        const Outcome png = convert("map.png", {"--format", "png"});
        ASSERT_EQ(png.exitCode, 0) << png.err;
        // Nothing but what the BMP map gets too (the stray-marker warning when it holds some).
        EXPECT_EQ(png.err, bmp.err);

        const Bytes file = ReadBytes(dir.File("map.png"));
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 8),
                  (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
        const RasterImage fromBmp = Load(dir.File("map.bmp"));
        EXPECT_EQ(Load(dir.File("map.png")), fromBmp);
        const Outcome inspectBmp = RunTool(dir, {"inspect", dir.File("map.bmp"), "--json"});
        const Outcome inspectPng = RunTool(dir, {"inspect", dir.File("map.png"), "--json"});
        ASSERT_EQ(inspectPng.exitCode, 0) << inspectPng.err;
        EXPECT_EQ(inspectPng.out, inspectBmp.out);
        EXPECT_NE(inspectPng.out.find("\"bitsPerPixel\":8,\"mapPalette\":true"), std::string::npos);

        // A PNG picture converts as the BMP picture does: the PNG map read as the picture.
        const Outcome again = RunTool(dir, {"convert", dir.File("map.png"), dir.File("again.bmp")});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(ReadBytes(dir.File("again.bmp")), ReadBytes(dir.File("map.bmp")));
        // With steps the picture is imported whole first: a PNG picture too.
        const Outcome stepped =
            RunTool(dir, {"convert", dir.File("map.png"), dir.File("stepped.bmp"), "--erase-last"});
        ASSERT_EQ(stepped.exitCode, 0) << stepped.err;
        EXPECT_EQ(ReadBytes(dir.File("stepped.bmp")), ReadBytes(dir.File("map.bmp")));
    }
}

// Pillow, the usual reader of a map maker's scripts, sees the same palette and indices in the PNG
// map as in the BMP map. Runs where Debian's python3-pil is installed.
TEST(TidemoorMap, PillowReadsThePngMapAsTheBmpMap) {
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(31, 17, 0xC08040));
    for (const char* format : {"bmp", "png"}) {
        const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"),
                                        dir.File(std::string("map.") + format), "--format", format,
                                        "--wave", "South-West,5,9,3", "--wave", "North,4,20,12"});
        ASSERT_EQ(o.exitCode, 0) << o.err;
    }
    const std::string script = dir.File("same.py");
    const std::string code = "import sys\n"
                             "from PIL import Image\n"
                             "b, p = Image.open(sys.argv[1]), Image.open(sys.argv[2])\n"
                             "assert p.format == 'PNG' and p.mode == 'P' and b.mode == 'P'\n"
                             "assert list(p.getdata()) == list(b.getdata())\n"
                             "assert p.getpalette()[:768] == b.getpalette()[:768]\n"
                             "assert {5, 7, 16} <= set(p.getdata())\n";
    WriteBytes(script, Bytes(code.begin(), code.end()));
    const std::string command =
        "/usr/bin/python3 " + script + " " + dir.File("map.bmp") + " " + dir.File("map.png");
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(TidemoorMap, CustomWaveThenEraseLastLeavesOnlyWater) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(10, 10));
    const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("out.bmp"),
                                    "--custom-wave", "east,1,1,8,4", "--erase-last"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const Outcome json = RunTool(dir, {"inspect", dir.File("out.bmp"), "--json"});
    EXPECT_NE(json.out.find("\"counts\":{\"land\":1,\"water\":99,\"path\":0,\"marker\":0"),
              std::string::npos)
        << json.out;

    const Outcome kept = RunTool(
        dir, {"convert", dir.File("in.bmp"), dir.File("out.bmp"), "--custom-wave", "east,1,1,8,4"});
    ASSERT_EQ(kept.exitCode, 0);
    const RasterImage map = Load(dir.File("out.bmp"));
    EXPECT_EQ(map.ReadRaw(1, 1), 8u); // East's marker at the first point
    EXPECT_EQ(map.ReadRaw(7, 4), 16u);
}

TEST(TidemoorMap, BlueWaterTurnsBluishPixelsIntoWater) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(4, 3, 0xC08040)); // bluish, not water blue
    const Outcome before = RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("plain.bmp")});
    const Outcome after =
        RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("blue.bmp"), "--blue-water"});
    ASSERT_EQ(before.exitCode, 0);
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.err, "") << "no progress line when stderr is not a terminal";
    EXPECT_NE(Load(dir.File("plain.bmp")).ReadRaw(1, 1), 1u);
    EXPECT_EQ(Load(dir.File("blue.bmp")).ReadRaw(1, 1), 1u);
    EXPECT_EQ(Load(dir.File("blue.bmp")).ReadRaw(0, 0), 0u);
}

// A 5 x 5 patch in North's marker colour stands for light water shades: exported as they are they
// become a solid area of markers, which no waves make.
TEST(TidemoorMap, ConvertWarnsOfStrayMarkersAndStillSucceeds) {
    TempDir dir;
    WriteBytes(dir.File("shades.bmp"), Picture(12, 10, [](std::int32_t x, std::int32_t y) {
                   return x >= 2 && x < 7 && y >= 3 && y < 8 ? kNorthMarker : clBlue;
               }));
    WriteBytes(dir.File("water.bmp"), WaterPicture(12, 10));
    const std::string warning =
        "tidemoor-map: 25 stray direction markers; was --blue-water forgotten?\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string shades = dir.File("shades.bmp"), water = dir.File("water.bmp"),
                      out = dir.File("out.bmp");
    const std::vector<Case> cases{
        {{"convert", shades, out}, warning},
        {{"convert", shades, out, "--wave", "east,3,8,0"}, warning},
        {{"convert", shades, out, "--blue-water"}, ""},
        // Waves alone, side by side in two rows and crossing: no warning.
        {{"convert", water, out, "--wave", "south,4,1,1", "--wave", "south,4,2,1", "--wave",
          "south,4,3,1", "--wave", "south,1,1,2", "--wave", "south,1,2,2", "--wave", "south,1,3,2",
          "--custom-wave", "west,9,0,0,9", "--wave", "north,1,5,5"},
         ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(out);
        const Outcome o = RunTool(dir, c.args);
        EXPECT_EQ(o.exitCode, 0) << c.args.size();
        EXPECT_EQ(o.err, c.err) << c.args.size();
        EXPECT_EQ(Load(out).Width(), 12) << "the map is written all the same";
    }
    ASSERT_EQ(RunTool(dir, {"convert", shades, out}).exitCode, 0);
    const Outcome text = RunTool(dir, {"inspect", out});
    EXPECT_NE(text.out.find("marker: 25\nother: 0\nstray markers: 25 (North 25)\n"),
              std::string::npos)
        << text.out;
    const Outcome json = RunTool(dir, {"inspect", out, "--json"});
    EXPECT_NE(json.out.find("\"stray\":{\"total\":25,\"North\":25,\"North-East\":0,"),
              std::string::npos)
        << json.out;
}

// A row of 25 length-1 waves side by side: text lists 20 markers and says how many more, --all
// lists them all, JSON always holds every one.
TEST(TidemoorMap, InspectListsTwentyMarkersUnlessAll) {
    TempDir dir;
    WriteBytes(dir.File("row.bmp"), Picture(30, 5, [](std::int32_t x, std::int32_t y) {
                   return y == 2 && x < 25 ? kNorthMarker : clBlue;
               }));
    ASSERT_EQ(RunTool(dir, {"convert", dir.File("row.bmp"), dir.File("map.bmp")}).err, "");
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    const Outcome limited = RunTool(dir, {"inspect", dir.File("map.bmp")});
    ASSERT_EQ(limited.exitCode, 0);
    EXPECT_EQ(count(limited.out, "marker at "), 20u);
    EXPECT_NE(limited.out.find("marker at 19, 2: North\n\u2026 and 5 more\n"), std::string::npos)
        << limited.out;
    EXPECT_NE(limited.out.find("stray markers: 0\n"), std::string::npos);
    const Outcome all = RunTool(dir, {"inspect", dir.File("map.bmp"), "--all"});
    ASSERT_EQ(all.exitCode, 0);
    EXPECT_EQ(count(all.out, "marker at "), 25u);
    EXPECT_NE(all.out.find("marker at 24, 2: North\n"), std::string::npos);
    EXPECT_EQ(all.out.find("more"), std::string::npos);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"inspect", dir.File("map.bmp"), "--json"},
          std::vector<std::string>{"inspect", dir.File("map.bmp"), "--all", "--json"}}) {
        const Outcome json = RunTool(dir, args);
        ASSERT_EQ(json.exitCode, 0);
        EXPECT_EQ(count(json.out, "\"direction\""), 25u);
        EXPECT_NE(json.out.find("{\"x\":24,\"y\":2,\"direction\":\"North\"}]"), std::string::npos);
    }
}

TEST(TidemoorMap, FailuresPrintTheErrorBoxTextExitOneAndKeepTheOutput) {
    TempDir dir;
    const Bytes old(50, 7);
    WriteBytes(dir.File("out.bmp"), old);
    WriteBytes(dir.File("bad.bmp"), Bytes{'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40});
    WriteBytes(dir.File("short.bmp"), Bytes{'B', 'M', 0});
    WriteBytes(dir.File("in.bmp"), WaterPicture(3, 3));
    const std::string relativeBad =
        std::filesystem::relative(dir.File("bad.bmp"), std::filesystem::current_path()).string();
    // A PNG whose end chunk has a wrong CRC, and one cut inside its last chunk: both used to
    // convert.
    const PngLayout layout{.width = 5, .height = 4};
    Bytes png = EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                              return (x * 40 + y * 10 + std::uint32_t(c)) & 0xFF;
                          }));
    WriteBytes(dir.File("cut.png"), Bytes(png.begin(), png.end() - 2));
    png.back() ^= 0x01;
    WriteBytes(dir.File("damaged.png"), png);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"convert", dir.File("bad.bmp"), dir.File("out.bmp")},
         "tidemoor-map: " + dir.File("bad.bmp") + ": Bitmap image is not valid.\n"},
        {{"convert", relativeBad, dir.File("out.bmp")},
         "tidemoor-map: " + relativeBad + ": Bitmap image is not valid.\n"},
        {{"convert", dir.File("short.bmp"), dir.File("out.bmp")},
         "tidemoor-map: " + dir.File("short.bmp") + ": Stream read error.\n"},
        {{"convert", dir.File("damaged.png"), dir.File("out.bmp")},
         "tidemoor-map: " + dir.File("damaged.png") + ": Bitmap image is not valid.\n"},
        {{"convert", dir.File("damaged.png"), dir.File("out.bmp"), "--blue-water"},
         "tidemoor-map: " + dir.File("damaged.png") + ": Bitmap image is not valid.\n"},
        {{"convert", dir.File("cut.png"), dir.File("out.bmp")},
         "tidemoor-map: " + dir.File("cut.png") + ": Stream read error.\n"},
        {{"inspect", dir.File("bad.bmp")},
         "tidemoor-map: " + dir.File("bad.bmp") + ": Bitmap image is not valid.\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunTool(dir, c.args);
        EXPECT_EQ(o.exitCode, 1) << c.message;
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(ReadBytes(dir.File("out.bmp")), old);
    }
}

// A file that cannot be opened or created is told with the editor's text and the system's
// reason; a pipe fails at once rather than waiting for the other end. Nothing is written.
TEST(TidemoorMap, CannotOpenAndCannotCreateTellWhy) {
    TempDir dir;
    // Where the tool runs as another user, that user must reach the folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    const std::string in = dir.File("in.bmp"), out = dir.File("out.bmp");
    WriteBytes(in, WaterPicture(3, 3));
    WriteBytes(dir.File("secret.bmp"), WaterPicture(3, 3));
    ::chmod(dir.File("secret.bmp").c_str(), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0666), 0);
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_directory(dir.File("shut"));
    ::chmod(dir.File("shut").c_str(), 0555);
    auto open = [](const std::string& path, const std::string& why) {
        return "tidemoor-map: Cannot open file " + path + ": " + why + ".\n";
    };
    auto create = [](const std::string& path, const std::string& why) {
        return "tidemoor-map: Cannot create file " + path + ": " + why + ".\n";
    };
    const struct Case {
        std::vector<std::string> args;
        std::string message;
        bool unprivileged = false;
    } cases[] = {
        {{"convert", dir.File("missing.bmp"), out},
         open(dir.File("missing.bmp"), "No such file or directory")},
        {{"convert", dir.File("missing.bmp"), out, "--blue-water"},
         open(dir.File("missing.bmp"), "No such file or directory")},
        {{"inspect", dir.File("missing.bmp")},
         open(dir.File("missing.bmp"), "No such file or directory")},
        {{"convert", dir.File("secret.bmp"), out},
         open(dir.File("secret.bmp"), "Permission denied"),
         true},
        {{"inspect", dir.File("secret.bmp")},
         open(dir.File("secret.bmp"), "Permission denied"),
         true},
        {{"convert", dir.File("folder"), out}, open(dir.File("folder"), "Is a directory")},
        {{"inspect", dir.File("folder")}, open(dir.File("folder"), "Is a directory")},
        {{"convert", dir.File("pipe"), out}, open(dir.File("pipe"), "Not a regular file")},
        {{"convert", in, dir.File("nowhere/out.bmp")},
         create(dir.File("nowhere/out.bmp"), "No such file or directory")},
        {{"convert", in, dir.File("nowhere/out.bmp"), "--wave", "east,2,0,0"},
         create(dir.File("nowhere/out.bmp"), "No such file or directory")},
        {{"convert", in, dir.File("shut/out.bmp")},
         create(dir.File("shut/out.bmp"), "Permission denied"),
         true},
        {{"convert", in, dir.File("folder")}, create(dir.File("folder"), "Is a directory")},
        {{"convert", in, dir.File("folder"), "--blue-water"},
         create(dir.File("folder"), "Is a directory")},
        {{"convert", in, dir.File("pipe")}, create(dir.File("pipe"), "Is a pipe or a socket")},
    };
    for (const Case& c : cases) {
        const Outcome o = RunTool(dir, c.args, c.unprivileged ? AsNobody : std::function<void()>{});
        EXPECT_EQ(o.exitCode, 1) << c.message;
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
        EXPECT_FALSE(std::filesystem::exists(dir.File("shut/out.bmp"))) << c.message;
    }
}

TEST(TidemoorMap, HardLinksSeeTheNewMap) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(3, 3));

    WriteBytes(dir.File("map.bmp"), Bytes(40, 1));
    std::filesystem::create_hard_link(dir.File("map.bmp"), dir.File("same.bmp"));
    const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), dir.File("map.bmp")});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(Load(dir.File("same.bmp")).Width(), 3);
    EXPECT_EQ(ReadBytes(dir.File("same.bmp")), ReadBytes(dir.File("map.bmp")));
}

// A convert killed while it writes over its output in place (the output has a second name)
// leaves the output's old bytes in a copy beside it. The next convert puts them back and writes
// the new map; when the output was changed in between, it keeps the copy and says so on stderr.
TEST(TidemoorMap, AConvertCutShortIsUndoneOrItsCopyReported) {
    // The note is about an earlier write, not the picture: --strict lets it pass.
    const struct {
        bool changed;
        bool strict;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto [changed, strict] : cases) {
        SCOPED_TRACE(std::string(changed ? "output changed since" : "output as the kill left it") +
                     (strict ? ", --strict" : ""));
        TempDir dir;
        const std::string in = dir.File("in.bmp"), out = dir.File("out.bmp");
        WriteBytes(dir.File("small.bmp"), WaterPicture(10, 10));
        WriteBytes(in, WaterPicture(100, 100));
        ASSERT_EQ(RunTool(dir, {"convert", dir.File("small.bmp"), out}).exitCode, 0);
        const Bytes old = ReadBytes(out);
        std::filesystem::create_hard_link(out, dir.File("same.bmp"));

        // Killed once the new bytes are written over the old, before the file is cut to size.
        const Outcome killed = RunTool(dir, {"convert", in, out}, [] {
            if (!KillAtSystemCall(SYS_ftruncate))
                ::_exit(125);
        });
        if (killed.exitCode == 125)
            GTEST_SKIP() << "no system call filter can be set here";
        EXPECT_EQ(killed.exitCode, -1) << "killed";
        std::string copy;
        for (const std::string& name : dir.Names())
            if (name.rfind(".tidemoor-", 0) == 0 && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".old") == 0)
                copy = dir.File(name);
        ASSERT_NE(copy, "") << "a copy of the old bytes is left";
        EXPECT_EQ(ReadBytes(copy), old);
        if (changed) {
            Bytes edited = ReadBytes(out);
            edited[100] ^= 0xFF; // among the bytes the killed run had written
            WriteBytes(out, edited);
        }

        std::vector<std::string> args{"convert", in, out};
        if (strict)
            args.push_back("--strict");
        const Outcome again = RunTool(dir, args);
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(Load(out).Width(), 100);
        EXPECT_EQ(ReadBytes(dir.File("same.bmp")), ReadBytes(out));
        if (changed) {
            EXPECT_EQ(again.err, "tidemoor-map: kept " + copy + ", the old bytes of " + out +
                                     " from an interrupted write: that file has changed since.\n");
            EXPECT_EQ(ReadBytes(copy), old);
        } else {
            EXPECT_EQ(again.err, "");
            for (const std::string& name : dir.Names())
                EXPECT_NE(name.rfind(".tidemoor-", 0), 0u) << name;
        }
    }
}

// Under a file size limit (`ulimit -f`) the write fails as on a full disk, rather than the
// limit's signal ending the tool: the old output stays whole and nothing is left beside it,
// whether it is replaced by a rename or, having a second name, written in place.
TEST(TidemoorMap, AFileSizeLimitIsAWriteErrorThatKeepsTheOldOutput) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced by a rename");
        TempDir dir;
        const std::string in = dir.File("in.bmp"), out = dir.File("out.bmp");
        WriteBytes(in, WaterPicture(100, 100));
        const Bytes old(1500, 7);
        WriteBytes(out, old);
        if (inPlace)
            std::filesystem::create_hard_link(out, dir.File("same.bmp"));
        std::vector<std::string> names = dir.Names();
        std::sort(names.begin(), names.end());

        // The new map has 11078 bytes; the old bytes' copy fits under the limit.
        const Outcome o = RunTool(dir, {"convert", in, out}, FileSizeLimit(5000));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "tidemoor-map: " + out + ": Stream write error.\n");
        EXPECT_EQ(ReadBytes(out), old);
        std::vector<std::string> after = dir.Names();
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, names) << "nothing left beside the output";
    }
}

// Another user plants the output's name in a shared sticky folder as a link to the user's private
// file: convert refuses it, whatever fs.protected_symlinks says, and the file keeps its bytes.
TEST(TidemoorMap, ALinkPlantedByAnotherUserInAStickyFolderIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    std::filesystem::create_directory(dir.File("shared"));
    ASSERT_EQ(::chmod(dir.File("shared").c_str(), 01777), 0);
    const std::string secret = dir.File("secret.txt"), out = dir.File("shared/out.bmp");
    const Bytes old(200, 's');
    WriteBytes(secret, old);
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    std::filesystem::create_symlink(secret, out);
    ASSERT_EQ(::lchown(out.c_str(), 4242, 4242), 0);
    WriteBytes(dir.File("in.bmp"), WaterPicture(20, 20));

    const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), out});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("Cannot create file " + out), std::string::npos) << o.err;
    EXPECT_EQ(ReadBytes(secret), old);
    EXPECT_TRUE(std::filesystem::is_symlink(out));
    EXPECT_EQ(std::filesystem::directory_iterator(dir.File("shared"))->path(), out)
        << "nothing but the link in the shared folder";
}

// An output that must be written in place (it has a second name) and that another process holds
// locked: convert gives up after a moment, as for a file in use, and the output is unchanged.
TEST(TidemoorMap, AnOutputLockedByAnotherProcessIsAFileInUse) {
    TempDir dir;
    const std::string out = dir.File("out.bmp");
    WriteBytes(dir.File("in.bmp"), WaterPicture(20, 20));
    const Bytes old(300, 'o');
    WriteBytes(out, old);
    std::filesystem::create_hard_link(out, dir.File("same.bmp"));
    const pid_t holder = WorkingChild([&] {
        const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_SH) != 0)
            ::_exit(2);
    });
    ASSERT_GT(holder, 0);
    const Outcome o = RunTool(dir, {"convert", dir.File("in.bmp"), out});
    EXPECT_TRUE(KillChild(holder));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("Cannot create file " + out), std::string::npos) << o.err;
    EXPECT_EQ(ReadBytes(out), old);
    std::vector<std::string> names = dir.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.bmp", "out.bmp", "same.bmp"}));
}

TEST(TidemoorMap, UsageErrorsExitTwoBeforeTouchingAnything) {
    TempDir dir;
    WriteBytes(dir.File("in.bmp"), WaterPicture(3, 3));
    const std::string in = dir.File("in.bmp"), out = dir.File("out.bmp");
    const std::vector<std::vector<std::string>> cases{
        {},
        {"paint"},
        {"convert", in},
        {"convert", in, out, "--wave"},
        {"convert", in, out, "--wave", "North,0,1,1"},
        {"convert", in, out, "--wave", "North,501,1,1"},
        {"convert", in, out, "--wave", "8,5,1,1"},
        {"convert", in, out, "--wave", "Up,5,1,1"},
        {"convert", in, out, "--wave", "North,5,1"},
        {"convert", in, out, "--wave", "North,5,1,y"},
        {"convert", in, out, "--wave", "North,5,1,99999999999"},
        {"convert", in, out, "--custom-wave", "North,1,1,2"},
        {"convert", in, out, "--flip"},
        {"inspect"},
        {"inspect", in, "--xml"},
        {"convert", in, out, "--format"},
        {"convert", in, out, "--format", "gif"},
        {"convert", in, out, "--format", "PNG"},
        {"inspect", in, "--all", "--all"},
        {"inspect", in, "--json", "--all", "--json"},
        {"inspect", in, "--waves", "--json", "--waves"},
        {"convert", in, out, "--remove-wave"},
        {"convert", in, out, "--remove-wave", "1"},
        {"convert", in, out, "--remove-wave", "1,2,3"},
        {"convert", in, out, "--remove-wave", "1,y"},
        {"convert", "--", in},
        {"convert", "--", in, out, "--blue-water"},
        {"convert", in, "--", out, "--", out},
        {"convert", "--wave", "n,2,1,1", in},
        {"inspect", in, in},
        {"inspect", "--", in, "--json"},
        {"convert", in, out, "--strict", "--strict"},
    };
    for (const auto& args : cases) {
        const Outcome o = RunTool(dir, args);
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        EXPECT_EQ(o.exitCode, 2) << joined;
        // One line that says what is wrong and points to the help, not the help itself.
        EXPECT_EQ(o.err.rfind("tidemoor-map: ", 0), 0u) << o.err;
        const std::string pointer = "; see tidemoor-map --help\n";
        ASSERT_GT(o.err.size(), pointer.size()) << joined;
        EXPECT_EQ(o.err.substr(o.err.size() - pointer.size()), pointer) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.err.find("usage:"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << joined;
    }
}

// Each warning about the picture: without --strict the map is written and the warning told; with
// --strict, wherever it stands, the warning is the failure, exit 1, and nothing is written.
TEST(TidemoorMap, StrictTurnsEachWarningAboutThePictureIntoAFailure) {
    TempDir dir;
    const std::string cut = dir.File("cut.bmp"), shades = dir.File("shades.bmp"),
                      empty = dir.File("empty.bmp"), water = dir.File("water.bmp"),
                      out = dir.File("out.bmp");
    const Bytes whole = WaterPicture(5, 6); // rows of 16 bytes
    WriteBytes(cut, Bytes(whole.begin(), whole.end() - 4 * 16));
    WriteBytes(shades, Picture(12, 10, [](std::int32_t x, std::int32_t y) {
                   return x >= 2 && x < 7 && y >= 3 && y < 8 ? kNorthMarker : clBlue;
               }));
    WriteBytes(empty, Bytes());
    WriteBytes(water, WaterPicture(20, 10));
    const std::string cutText =
        "tidemoor-map: " + cut + ": the file ends after row 2 of 6; the rest is black.\n";
    const std::string strayText =
        "tidemoor-map: 25 stray direction markers; was --blue-water forgotten?\n";
    const std::string emptyText = "tidemoor-map: " + empty + ": the picture is empty.\n";
    const std::string edgeText = "tidemoor-map: " + water +
                                 ": the wave at (15, 3) is cut at the picture's edge after 5 of 8 "
                                 "pixels.\n";
    const struct Case {
        std::string input;
        std::vector<std::string> steps;
        std::string warning;
    } cases[] = {
        {cut, {}, cutText},
        {cut, {"--erase-last"}, cutText},
        {shades, {}, strayText},
        {shades, {"--wave", "east,3,8,0"}, strayText},
        {shades, {"--format", "png"}, strayText},
        {empty, {}, emptyText},
        {empty, {"--blue-water"}, emptyText},
        {empty, {"--format", "png"}, emptyText},
        {water, {"--wave", "east,8,15,3"}, edgeText},
        {water, {"--wave", "east,8,15,3", "--erase-last"}, edgeText},
        {water, {}, ""},
        {water, {"--wave", "east,5,15,3", "--blue-water"}, ""},
        {water, {"--format", "png", "--wave", "north,3,1,9"}, ""},
    };
    const Bytes old(40, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " " + std::to_string(c.steps.size()) + " steps");
        std::vector<std::string> args{"convert", c.input, out};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        std::filesystem::remove(out);
        const Outcome plain = RunTool(dir, args);
        EXPECT_EQ(plain.exitCode, 0);
        EXPECT_EQ(plain.err, c.warning);
        ASSERT_TRUE(std::filesystem::exists(out));
        const Bytes map = ReadBytes(out);
        EXPECT_EQ(map.empty(), c.input == empty);

        std::vector<std::string> strictFirst{"convert", "--strict"};
        strictFirst.insert(strictFirst.end(), args.begin() + 1, args.end());
        std::vector<std::string> strictLast = args;
        strictLast.push_back("--strict");
        for (const auto& strict : {strictFirst, strictLast})
            for (const bool existing : {false, true}) {
                std::filesystem::remove(out);
                if (existing)
                    WriteBytes(out, old);
                const Outcome o = RunTool(dir, strict);
                EXPECT_EQ(o.err, c.warning);
                if (c.warning.empty()) {
                    EXPECT_EQ(o.exitCode, 0);
                    EXPECT_EQ(ReadBytes(out), map) << "the same map as without --strict";
                } else {
                    EXPECT_EQ(o.exitCode, 1);
                    if (existing)
                        EXPECT_EQ(ReadBytes(out), old);
                    else
                        EXPECT_FALSE(std::filesystem::exists(out));
                }
                for (const std::string& name : dir.Names())
                    EXPECT_NE(name.rfind(".tidemoor-", 0), 0u) << name;
            }
    }
}

// A BMP that ends before its rows do still converts, the rows it lacks black, and the tool says
// how many whole rows the file held (in its own order), with or without steps.
TEST(TidemoorMap, ACutBmpConvertsAndIsReported) {
    TempDir dir;
    const Bytes whole = WaterPicture(5, 6); // rows of 16 bytes, 15 of them pixels
    const std::size_t pixelsStart = whole.size() - 6 * 16;
    struct Case {
        std::size_t rowBytes; // of the pixel data kept
        std::string told;
    };
    const std::vector<Case> cases{
        {6 * 16, ""},
        {5 * 16 + 15, ""}, // only the last row's padding is missing
        {5 * 16 + 12, "the file ends after row 5 of 6; the rest is black."},
        {2 * 16, "the file ends after row 2 of 6; the rest is black."},
        {0, "the file ends after row 0 of 6; the rest is black."},
    };
    const TColor black = testing::MapPaletteCopy(RasterImage(1, 1, 24)).ReadPixel(0, 0);
    for (const Case& c : cases)
        for (const bool steps : {false, true}) {
            SCOPED_TRACE(std::to_string(c.rowBytes) + (steps ? " with a step" : ""));
            const std::string in = dir.File("coast.bmp"), out = dir.File("map.bmp");
            WriteBytes(in, Bytes(whole.begin(), whole.begin() + long(pixelsStart + c.rowBytes)));
            std::vector<std::string> args{"convert", in, out};
            if (steps)
                args.push_back("--erase-last");
            const Outcome o = RunTool(dir, args);
            EXPECT_EQ(o.exitCode, 0);
            EXPECT_EQ(o.err, c.told.empty() ? "" : "tidemoor-map: " + in + ": " + c.told + "\n");
            const RasterImage map = Load(out);
            ASSERT_EQ(map.Height(), 6);
            // Stored bottom-up: the pixels the file lacks are at the top, mapped from black; the
            // last pixel of a row is whole when the row's pixel bytes are.
            for (std::int32_t y = 0; y < 6; ++y)
                EXPECT_EQ(map.ReadPixel(4, y) == black, std::size_t(5 - y) * 16 + 15 > c.rowBytes)
                    << y;
        }
}

TEST(TidemoorMap, ConvertsAndInspectsSuiteImages) {
    const std::filesystem::path suite = TIDEMOOR_BMPSUITE_DIR;
    if (!std::filesystem::exists(suite / "g"))
        GTEST_SKIP() << "conformance suite not found at " << suite;
    TempDir dir;
    for (const char* name : {"g/pal8.bmp", "g/rgb24.bmp", "g/pal4rle.bmp", "q/rgba32-1.bmp"}) {
        const std::string input = (suite / name).string();
        const Outcome raw = RunTool(dir, {"inspect", input, "--json"});
        ASSERT_EQ(raw.exitCode, 0) << name << raw.err;
        EXPECT_NE(raw.out.find("\"width\":127,\"height\":64"), std::string::npos) << name;
        EXPECT_NE(raw.out.find("\"mapPalette\":false"), std::string::npos) << name;
        const Outcome conv =
            RunTool(dir, {"convert", input, dir.File("map.bmp"), "--wave", "South,4,10,10"});
        ASSERT_EQ(conv.exitCode, 0) << name << conv.err;
        const Outcome map = RunTool(dir, {"inspect", dir.File("map.bmp"), "--json"});
        EXPECT_NE(map.out.find("\"bitsPerPixel\":8,\"mapPalette\":true"), std::string::npos)
            << name;
        EXPECT_NE(map.out.find("{\"x\":10,\"y\":10,\"direction\":\"South\"}"), std::string::npos)
            << name;
    }
}

// Runs the tool with stderr on a pseudo-terminal (stdout to /dev/null) and returns all that the
// terminal received.
std::pair<int, std::string> RunOnTerminal(const std::vector<std::string>& args) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {-1, "openpty failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(slave, 2);
        ExecTool(args);
    }
    ::close(slave);
    // Read while the tool runs, so that it never waits on a full terminal; the master reports an
    // error (EIO) once the tool has closed the terminal's last descriptor.
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, std::size_t(n));
    ::close(master);
    int status = 0;
    const bool ended = ::waitpid(child, &status, 0) == child && WIFEXITED(status);
    return {ended ? WEXITSTATUS(status) : -1, seen};
}

// A picture whose file reaches the size from which progress is shown (4 MiB) shows a line for
// each long step when stderr is a terminal, each cleared when its step ends; a small picture on
// a terminal, or the big one with stderr going to a file, shows none.
TEST(TidemoorMap, ProgressLinesOnATerminalForBigPicturesOnly) {
    TempDir dir;
    const std::string big = dir.File("big.bmp"), small = dir.File("small.bmp");
    WriteBytes(big, WaterPicture(1200, 1200));
    ASSERT_GE(std::filesystem::file_size(big), std::uintmax_t(4) << 20);
    WriteBytes(small, WaterPicture(1100, 1100));
    ASSERT_LT(std::filesystem::file_size(small), std::uintmax_t(4) << 20);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines; // every one reaches 100%
    };
    const std::vector<Case> cases{
        {{"convert", big, dir.File("a.bmp")}, {"reading and mapping", "writing"}},
        {{"convert", big, dir.File("b.bmp"), "--wave", "east,5,10,10", "--blue-water"},
         {"reading", "mapping", "writing"}},
    };
    for (const Case& c : cases) {
        const auto [exitCode, terminal] = RunOnTerminal(c.args);
        EXPECT_EQ(exitCode, 0) << terminal;
        for (const std::string& step : c.lines) {
            EXPECT_NE(terminal.find("\r\033[Ktidemoor-map: " + step + "   0%"), std::string::npos)
                << step << ": " << terminal;
            EXPECT_NE(terminal.find("\r\033[Ktidemoor-map: " + step + " 100%"), std::string::npos)
                << step << ": " << terminal;
        }
        ASSERT_GE(terminal.size(), 4u);
        EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\033[K") << "the last line is cleared";
        EXPECT_EQ(terminal.find('\n'), std::string::npos) << "nothing but the progress lines";
    }
    const auto [blueCode, blue] =
        RunOnTerminal({"convert", big, dir.File("c.bmp"), "--blue-water"});
    EXPECT_EQ(blueCode, 0);
    EXPECT_NE(blue.find("tidemoor-map: blue water  50%"), std::string::npos) << blue;

    const auto [smallCode, quiet] = RunOnTerminal(
        {"convert", small, dir.File("d.bmp"), "--blue-water", "--wave", "east,5,10,10"});
    EXPECT_EQ(smallCode, 0);
    EXPECT_EQ(quiet, "");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"convert", big, dir.File("e.bmp")},
          std::vector<std::string>{"convert", big, dir.File("f.bmp"), "--blue-water"}}) {
        const Outcome piped = RunTool(dir, args);
        EXPECT_EQ(piped.exitCode, 0);
        EXPECT_EQ(piped.err, "");
    }
}

// An 8-bit picture whose table holds land and two river shades but none of the editor's colours:
// the steps make it 24-bit first, so the river becomes water and the wave keeps its own indices
// instead of the table's nearest colours (which would read as markers and land).
TEST(TidemoorMap, StepsOnAnIndexedPictureWithoutTheEditorsColoursKeepTheirIndices) {
    TempDir dir;
    const std::int32_t width = 20, height = 12;
    std::vector<Bytes> rows;
    for (std::int32_t y = height - 1; y >= 0; --y) { // stored bottom-up
        Bytes row;
        for (std::int32_t x = 0; x < width; ++x)
            row.push_back(x >= 5 && x < 15 ? std::uint8_t(1 + (x + y) % 2) : 0);
        rows.push_back(row);
    }
    WriteBytes(
        dir.File("river.bmp"),
        Bmp({.header = InfoHeader({.width = width, .height = height, .bits = 8, .clrUsed = 3}),
             .table = Table({clWhite, 0xE0A070, 0xC08040}),
             .pixels = Rows(rows, 20)}));
    const Outcome o = RunTool(dir, {"convert", dir.File("river.bmp"), dir.File("map.bmp"),
                                    "--blue-water", "--wave", "south,6,10,2"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const RasterImage map = Load(dir.File("map.bmp"));
    EXPECT_EQ(map.ReadRaw(10, 2), std::uint32_t(kWaveDirections[4].paletteEntry));
    for (std::int32_t y = 3; y < 8; ++y)
        EXPECT_EQ(map.ReadRaw(10, y), 16u) << y;
    EXPECT_EQ(map.ReadRaw(10, 8), 1u);
    EXPECT_EQ(map.ReadRaw(6, 0), 1u);
    EXPECT_EQ(map.ReadRaw(0, 0), 0u);
    EXPECT_EQ(map.ReadRaw(19, 11), 0u);
}

// The steps make room in a 4-bit picture's table as the editor's edits do: new entries while
// some index is free, else 8 bits. Either way the map is, byte for byte, that of the picture made
// 24-bit before the same steps, its shades through the halftone reduction ((70, 20, 20) as 31).
TEST(TidemoorMap, StepsOnA4BitPictureMapAsThePictureMade24BitWould) {
    std::vector<TColor> table{clWhite, MakeColor(70, 20, 20), 0xC08040, 0xE0A070};
    for (std::uint8_t i = 4; i < 16; ++i)
        table.push_back(MakeColor(250, std::uint8_t(250 - i), 244)); // land, near white
    const std::int32_t width = 16, height = 6;
    for (const std::uint32_t shades : {4u, 16u}) {
        SCOPED_TRACE(shades);
        TempDir dir;
        std::vector<Bytes> rows;
        for (std::int32_t y = height - 1; y >= 0; --y) { // stored bottom-up
            Bytes row;
            for (std::int32_t x = 0; x < width; x += 2)
                row.push_back(std::uint8_t((std::uint32_t(x + y) % shades) << 4 |
                                           std::uint32_t(x + 1 + y) % shades));
            rows.push_back(row);
        }
        const std::string in = dir.File("river.bmp"), out = dir.File("map.bmp");
        WriteBytes(
            in,
            Bmp({.header = InfoHeader({.width = width, .height = height, .bits = 4, .clrUsed = 16}),
                 .table = Table(table),
                 .pixels = Rows(rows, 8)}));
        const Outcome o =
            RunTool(dir, {"convert", in, out, "--blue-water", "--wave", "south,3,5,1"});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");

        RasterImage today = PromotedToDirect(Load(in));
        NoProgress quiet;
        ApplyBlueWater(today, quiet);
        DrawWave(today, QuickWavePlan({5, 1}, kWaveDirections[4], 3));
        const RasterImage expected = testing::MapPaletteCopy(today);
        EXPECT_EQ(Load(out), expected);
        EXPECT_EQ(expected.ReadRaw(0, 1), 31u) << "(70, 20, 20)";
        EXPECT_EQ(expected.ReadRaw(5, 1), std::uint32_t(kWaveDirections[4].paletteEntry));
    }
}

} // namespace
} // namespace tidemoor
