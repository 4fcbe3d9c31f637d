#include "model/core/PictureRows.h"

#include <algorithm>
#include <cstring>

namespace tidemoor {

namespace {

// The copies of a repeated row go to the sink in bands of about this many bytes.
constexpr std::uint64_t kRepeatBandBytes = std::uint64_t(1) << 20;

} // namespace

void PictureRows::Sink::TakeRepeated(const RasterImage& row, std::int32_t first,
                                     std::int32_t count) {
    if (count <= 0)
        return;
    const auto rows = static_cast<std::int32_t>(std::clamp<std::uint64_t>(
        kRepeatBandBytes / std::max<std::size_t>(row.Stride(), 1), 1, std::uint64_t(count)));
    RasterImage band(row.Width(), rows, row.BitsPerPixel(), row.ColorTable(), row.Masks());
    for (std::int32_t y = 0; y < rows; ++y)
        std::memcpy(band.Row(y), row.Row(0), row.Stride());
    for (std::int32_t done = 0; done < count; done += rows) {
        const std::int32_t n = std::min(rows, count - done);
        if (n != band.Height())
            band.KeepFirstRows(n);
        Take(band, first + done, nullptr);
    }
}

} // namespace tidemoor
