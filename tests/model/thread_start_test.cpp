// A helper thread that cannot be started never ends the program: the work goes on with the threads
// there are, and gives the same bytes as with all of them.
#include "MapOracle.h"
#include "TempDir.h"

#include "model/core/PictureRows.h"
#include "model/core/ThreadStart.h"
#include "model/editing/WaveDirection.h"
#include "model/map/MapExport.h"
#include "model/map/PaletteMapping.h"
#include "model/map/StrayMarkers.h"

#include <gtest/gtest.h>

#include <optional>

namespace tidemoor {
namespace {

TEST(ThreadStart, ALimitGivesItsStartsThenNone) {
    {
        const ThreadStartLimit limit(1);
        std::thread first = StartThread([] {});
        std::thread second = StartThread([] {});
        EXPECT_TRUE(first.joinable());
        EXPECT_FALSE(second.joinable());
        EXPECT_EQ(limit.Refused(), 1);
        first.join();
    }
    std::thread after = StartThread([] {});
    ASSERT_TRUE(after.joinable());
    after.join();
}

// Big enough for the mapping to spread it over three threads: every colour of a gradient, and
// lone markers (stray) scattered over it.
RasterImage Gradient() {
    const std::int32_t width = 4096;
    const std::int32_t height = 3 * std::int32_t(PaletteMapping::kPixelsPerThread / width);
    RasterImage r(width, height, 24);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            r.WritePixel(x, y, MakeColor(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
    for (std::int32_t k = 0; k < 64; ++k)
        r.WritePixel(37 * k + 5, 91 * k + 3, kWaveDirections[std::size_t(k) % 8].markerColor);
    return r;
}

struct Written {
    RasterImage copy;
    std::vector<std::uint8_t> exported;
    DirectionCounts exportedStray{};
    std::vector<std::uint8_t> streamed;
    DirectionCounts streamedStray{};
};

// The map three ways: a copy mapped in memory, an export that keeps the map, an export that never
// holds it whole (its ring of bands).
Written WriteAll(const RasterImage& picture, const testing::TempDir& dir) {
    Written w{testing::MapPaletteCopy(picture), {}, {}, {}, {}};
    {
        RasterRows rows(picture);
        std::optional<RasterImage> kept;
        ExportMap(
            rows, dir.File("exported.bmp"), MapFormat::Bmp,
            [&](RasterImage&& map) -> RasterImage& { return kept.emplace(std::move(map)); }, {},
            &w.exportedStray);
        w.exported = testing::ReadBytes(dir.File("exported.bmp"));
    }
    RasterRows rows(picture);
    ExportMap(rows, dir.File("streamed.bmp"), MapFormat::Bmp, {}, {}, &w.streamedStray);
    w.streamed = testing::ReadBytes(dir.File("streamed.bmp"));
    return w;
}

TEST(ThreadStart, TheMapIsTheSameWithFewerThreadsOrNone) {
    const RasterImage picture = Gradient();
    const testing::TempDir dir;
    const Written all = WriteAll(picture, dir);
    ASSERT_FALSE(all.exported.empty());
    EXPECT_EQ(all.exported, all.streamed);
    EXPECT_NE(all.exportedStray, DirectionCounts{});
    if (std::thread::hardware_concurrency() >= 3) {
        // The mapping spreads the picture over three threads: it asks for a team of helpers, and
        // once the system refuses one it asks for no more.
        const ThreadStartLimit none(0);
        (void)testing::MapPaletteCopy(picture);
        EXPECT_EQ(none.Refused(), 1);
    }
    for (int allowed : {0, 1, 2}) {
        SCOPED_TRACE(allowed);
        const ThreadStartLimit limit(allowed);
        const Written fewer = WriteAll(picture, dir);
        EXPECT_EQ(fewer.copy, all.copy);
        EXPECT_EQ(fewer.exported, all.exported);
        EXPECT_EQ(fewer.exportedStray, all.exportedStray);
        EXPECT_EQ(fewer.streamed, all.streamed);
        EXPECT_EQ(fewer.streamedStray, all.streamedStray);
        EXPECT_GT(limit.Refused(), 0);
    }
}

} // namespace
} // namespace tidemoor
