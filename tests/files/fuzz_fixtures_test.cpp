// Inputs the fuzzer once found troublesome, replayed the way the fuzz target runs them.
#include "MapOracle.h"
#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/map/MapExport.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>

namespace tidemoor {
namespace {

// Either the reader throws one of two known messages and leaves the image empty, or the decoded
// image must survive export to a map file and reading back.
void Replay(std::span<const std::uint8_t> bytes, bool withFileHeader) {
    // Starts at 1 by 1 so that the IsEmpty check after a failure shows the reader cleared it.
    RasterImage r(1, 1, 24);
    try {
        if (withFileHeader)
            ReadBmp(bytes, r);
        else
            ReadDib(bytes, r);
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message() == "Stream read error" ||
                    e.Message() == "Bitmap image is not valid")
            << e.Message();
        EXPECT_TRUE(r.IsEmpty());
        return;
    }
    RasterImage mapped = r;
    mapped = testing::MapPaletteCopy(mapped);
    RasterImage back;
    ReadBmp(testing::MapFileBytes(mapped), back);
    // Sizes are asserted first because the loops index back by the bounds of r.
    ASSERT_EQ(back.Width(), r.Width());
    ASSERT_EQ(back.Height(), r.Height());
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            ASSERT_EQ(back.ReadRaw(x, y), mapped.ReadRaw(x, y));
}

TEST(FuzzFixtures, LoadOrFailCleanlyAndSurviveTheExport) {
    const std::filesystem::path folder = std::filesystem::path(TIDEMOOR_FIXTURE_DIR) / "fuzz";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<std::uint8_t> bytes = testing::ReadBytes(entry.path().string());
        Replay(bytes, true);
        // Drops the 14-byte BMP file header: a 15-byte file still gives ReadDib one byte, a
        // 14-byte one is skipped.
        if (bytes.size() > 14)
            Replay(std::span(bytes).subspan(14), false);
        ++replayed;
    }
    // Without this an empty folder would pass with nothing replayed.
    EXPECT_GT(replayed, 0);
}

} // namespace
} // namespace tidemoor
