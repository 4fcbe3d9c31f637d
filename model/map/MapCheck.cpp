#include "model/map/MapCheck.h"

#include "model/map/MapPalette.h"
#include "model/map/PaletteMapping.h"

#include <algorithm>

namespace tidemoor {

MapCounter::MapCounter(std::int32_t width) : width_(width), scan_(width) {}

void MapCounter::Tally(const std::uint8_t* first, std::size_t stride, std::int32_t count,
                       std::uint64_t times) {
    // Four tallies side by side: a long run of one index then does not wait on its own previous
    // increment at every pixel. They are added up every few million pixels, before a lane can
    // overflow, and not every row: a narrow row costs its pixels, not the tallies.
    std::array<std::array<std::uint32_t, 256>, 4> tally{};
    std::array<std::uint64_t, 256> byIndex{};
    auto addUp = [&] {
        for (std::size_t i = 0; i < byIndex.size(); ++i)
            byIndex[i] += std::uint64_t(tally[0][i]) + tally[1][i] + tally[2][i] + tally[3][i];
        tally = {};
    };
    constexpr std::int64_t kPixelsBetweenSums = std::int64_t(1) << 30;
    const std::int32_t w = width_;
    std::int64_t pixels = 0;
    for (std::int32_t y = 0; y < count; ++y) {
        const std::uint8_t* row = first + std::size_t(y) * stride;
        std::int32_t x = 0;
        for (; x + 4 <= w; x += 4)
            for (std::size_t k = 0; k < 4; ++k)
                ++tally[k][row[x + std::int32_t(k)]];
        for (; x < w; ++x)
            ++tally[0][row[x]];
        if ((pixels += w) >= kPixelsBetweenSums) {
            addUp();
            pixels = 0;
        }
    }
    addUp();
    for (std::uint64_t& n : byIndex)
        n *= times;
    counts_.land += byIndex[kMapLand];
    counts_.water += byIndex[kMapWater];
    counts_.path += byIndex[kMapPath];
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        if (const WaveDirection* d = DirectionOfMapIndex(std::uint8_t(i)))
            counts_.markers[std::size_t(d->index)] += byIndex[i];
        else if (i != kMapLand && i != kMapWater && i != kMapPath)
            counts_.other += byIndex[i];
    }
}

void MapCounter::AddRows(const std::uint8_t* first, std::size_t stride, std::int32_t count) {
    Tally(first, stride, count, 1);
    scan_.AddRows(first, stride, count);
}

void MapCounter::AddRepeats(const std::uint8_t* row, std::int64_t times) {
    if (times <= 0)
        return;
    Tally(row, 0, 1, std::uint64_t(times));
    // A row without markers after one like it leaves the scan as it was: one is enough.
    const bool markers = std::any_of(
        row, row + width_, [](std::uint8_t i) { return DirectionOfMapIndex(i) != nullptr; });
    for (std::int64_t k = 0; k < (markers ? times : std::min<std::int64_t>(times, 1)); ++k)
        scan_.AddRow(row);
}

MapCounts MapCounter::Finish() {
    scan_.Finish();
    counts_.stray = scan_.Stray();
    return counts_;
}

MapCounts CountMapOf(const RasterImage& picture, std::int64_t bandPixels) {
    if (picture.IsEmpty())
        return {};
    MapCounter counter(picture.Width());
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandPixels / picture.Width(), 1, picture.Height()));
    // The export's mapping, made once for the picture (its table and the indexed picture it was
    // made from included); each pixel's index depends on its value alone, so a band of rows maps
    // as the whole picture would.
    PaletteMapping mapping(picture);
    RasterImage mapped = MapCanvas(picture.Width(), bandRows);
    for (std::int32_t first = 0; first < picture.Height(); first += bandRows) {
        const std::int32_t rows = std::min(bandRows, picture.Height() - first);
        mapping.MapRows(picture, first, first + rows, mapped, -first);
        counter.AddRows(mapped.Row(0), mapped.Stride(), rows);
    }
    return counter.Finish();
}

} // namespace tidemoor
