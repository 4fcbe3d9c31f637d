// The batch tool on pictures it cannot take.
#include "BmpBuilder.h"
#include "PngBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
} // namespace tidemoor
