/*
 * Expands run-length coded BMP pixels into a raster of three bytes per pixel: WalkRle parses and
 * clips the runs, and the sink here turns their indices into colours.
 */
#include "model/codecs/BmpCodec.h"
#include "model/codecs/BmpRleRuns.h"

#include <array>

namespace tidemoor {

void DecodeRle(std::span<const std::uint8_t> data, int bitsPerPixel,
               const std::vector<TColor>& colorTable, bool topDown, RasterImage& out) {
    // Blue, green, red of every index; an index past the table is black.
    std::array<std::array<std::uint8_t, 3>, 256> bgr{};
    for (std::size_t i = 0; i < colorTable.size() && i < bgr.size(); ++i)
        bgr[i] = {BlueOf(colorTable[i]), GreenOf(colorTable[i]), RedOf(colorTable[i])};

    const std::int64_t height = out.Height();
    RleSpanInput input(data);
    // Pixels that no run covers, such as those a delta skips, are not written and keep what out
    // already holds.
    WalkRle(input, bitsPerPixel, out.Width(), height,
            [&](std::int64_t y, std::int64_t x, std::int64_t count, auto indexOf) {
                // Rows are counted from the first one stored, so a bottom-up picture is mirrored:
                // with height 10, file row 0 lands on raster row 9.
                std::uint8_t* row =
                    out.Row(static_cast<std::int32_t>(topDown ? y : height - 1 - y));
                for (std::int64_t k = 0; k < count; ++k) {
                    const auto& c = bgr[indexOf(k)];
                    std::uint8_t* p = row + (x + k) * 3;
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                }
            });
}

} // namespace tidemoor
