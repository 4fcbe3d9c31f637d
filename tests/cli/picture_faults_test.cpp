// The batch tool on pictures it cannot take: damaged ones and ones this machine has no memory for.
#include "AddressSpace.h"
#include "BmpBuilder.h"
#include "PngBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

// A wrong CRC on an ancillary chunk, before or after the image data, fails the conversion and the
// inspection as any damage does, whichever road the conversion takes.
TEST(PictureFaults, ADamagedAncillaryChunkIsNotValid) {
    TempDir dir;
    const PngLayout layout{.width = 6, .height = 5};
    const Bytes plain =
        EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                      return (x * 40 + y * 10 + std::uint32_t(c)) & 0xFF;
                  }));
    const Bytes old(50, 7);
    WriteBytes(dir.File("out.bmp"), old);
    for (const bool before : {true, false}) {
        const std::string name = before ? "before.png" : "after.png";
        Bytes file =
            WithPngChunk(plain, PngChunkBytes("tIME", {0x07, 0xE8, 6, 1, 12, 30, 0}), before);
        for (const PngChunk& chunk : PngChunks(file))
            if (chunk.type == "tIME")
                file[chunk.dataEnd + 2] ^= 0x04;
        WriteBytes(dir.File(name), file);
        const std::string message =
            "tidemoor-map: " + dir.File(name) + ": Bitmap image is not valid.\n";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"convert", dir.File(name), dir.File("out.bmp")},
              {"convert", dir.File(name), dir.File("out.bmp"), "--blue-water"},
              {"inspect", dir.File(name)}}) {
            SCOPED_TRACE(args[0] + " " + name + (args.size() > 3 ? " with a step" : ""));
            const Outcome o = RunTool(dir, args);
            EXPECT_EQ(o.exitCode, 1);
            EXPECT_EQ(o.err, message);
            EXPECT_EQ(ReadBytes(dir.File("out.bmp")), old);
        }
    }
}

// A picture within the size limits that does not fit in the memory the tool may have fails in the
// system's words, on one line; an edit that does not fit is out of memory, as in the editor; a
// damaged file keeps its text. The BMP files hold their headers only: a picture cut short is read.
TEST(PictureFaults, APictureThatDoesNotFitInMemoryFailsWithTheSystemsError) {
#ifdef TIDEMOOR_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot be applied under AddressSanitizer";
#endif
    TempDir dir;
    const Bytes twoColours = Table({clWhite, clBlue});
    // The tool may have 128 MiB: 8000 x 8000 is 183 MiB at 24 bits and 61 MiB at 8, which a
    // wave needs whole beside its 61 MiB map; the PNG's raster is 137 MiB.
    WriteBytes(dir.File("direct.bmp"),
               Bmp({.header = InfoHeader({.width = 8000, .height = 8000})}));
    WriteBytes(dir.File("indexed.bmp"),
               Bmp({.header = InfoHeader({.width = 8000, .height = 8000, .bits = 8, .clrUsed = 2}),
                    .table = twoColours}));
    WriteBytes(dir.File("damaged.bmp"),
               Bmp({.header = InfoHeader({.width = 8000, .height = 8000, .planes = 2})}));
    const PngLayout png{.width = 12000,
                        .height = 12000,
                        .colorType = SPNG_COLOR_TYPE_INDEXED,
                        .palette = {clWhite, clBlue}};
    WriteBytes(dir.File("big.png"), EncodePngRows(png, [](std::uint32_t, std::uint8_t*) {}));
    const Bytes old(50, 7);
    WriteBytes(dir.File("out.bmp"), old);
    const std::string out = dir.File("out.bmp");
    auto said = [&](const std::string& name, const std::string& text) {
        return "tidemoor-map: " + dir.File(name) + ": " + text + "\n";
    };
    const std::string noMemory = "System Error.  Code: 12. Cannot allocate memory.";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"convert", dir.File("direct.bmp"), out, "--blue-water"}, said("direct.bmp", noMemory)},
        {{"convert", dir.File("big.png"), out}, said("big.png", noMemory)},
        {{"inspect", dir.File("big.png")}, said("big.png", noMemory)},
        {{"convert", dir.File("indexed.bmp"), out, "--wave", "North,5,10,10"},
         said("indexed.bmp", "Out of memory.")},
        // The clean's and the fill's one byte a pixel beside the picture do not fit either.
        {{"convert", dir.File("indexed.bmp"), out, "--clean"},
         said("indexed.bmp", "Out of memory.")},
        {{"convert", dir.File("indexed.bmp"), out, "--fill", "water,1,1"},
         said("indexed.bmp", "Out of memory.")},
        {{"convert", dir.File("damaged.bmp"), out, "--blue-water"},
         said("damaged.bmp", "Bitmap image is not valid.")},
        {{"inspect", dir.File("damaged.bmp")}, said("damaged.bmp", "Bitmap image is not valid.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome o = RunTool(dir, c.args, ResourceLimit(RLIMIT_AS, rlim_t(128) << 20));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(ReadBytes(out), old);
    }
    // inspect reads a BMP a band at a time, and the rows the file lacks are counted, not read:
    // the same picture is looked at within the same limit.
    const Outcome o = RunTool(dir, {"inspect", dir.File("direct.bmp")},
                              ResourceLimit(RLIMIT_AS, rlim_t(128) << 20));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "size: 8000 x 8000\nbits per pixel: 24\nmap palette: no\nland: 0\nwater: 0\n"
                     "wave path: 0\nmarker: 0\nother: 64000000\nstray markers: 0\n");
}

} // namespace
} // namespace tidemoor
