#pragma once

#include "model/core/Progress.h"
#include "model/core/RasterImage.h"
#include "model/map/ColorMapper.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tidemoor {

class WorkerTeam;

// A new 8-bit raster of the map palette, every index 0 (land).
RasterImage MapCanvas(std::int32_t width, std::int32_t height);

// The export's mapping of a picture's pixels onto the map palette, made once for the picture's
// format (its table, masks and origin) and then applied to its rows a band at a time. An 8-bit
// indexed picture maps its table straight onto the map; every other picture goes through the
// 256-colour halftone reduction first (a table that took new colours: ColorMapper::OfEntry). Each
// pixel's index depends on its value alone, so the map does not depend on how the rows are split
// into bands.
class PaletteMapping {
public:
    // format: the picture, or any band of it.
    explicit PaletteMapping(const RasterImage& format);
    ~PaletteMapping();
    PaletteMapping(PaletteMapping&&) noexcept;
    PaletteMapping& operator=(PaletteMapping&&) noexcept;

    // A band is spread over the cores when each of them gets this many of its pixels at least
    // (about a tenth of a millisecond of direct colours), on kMaxThreads threads at most, a team
    // started with the first such band and kept for the next ones (WorkerTeam.h).
    static constexpr std::int64_t kPixelsPerThread = std::int64_t(1) << 16;
    static constexpr std::int64_t kMaxThreads = 8;

    // Maps rows first..last - 1 of band (a band of the picture, in its format) into out, an 8-bit
    // raster at least as wide, row y going to row y + shift. A big band is spread over the cores.
    // progress, when given, follows the rows. Leaves each row's padding as it was.
    void MapRows(const RasterImage& band, std::int32_t first, std::int32_t last, RasterImage& out,
                 std::int32_t shift, Progress* progress = nullptr);

private:
    ColorMapper mapper_;
    std::array<std::uint8_t, 256> lut_{};           // an indexed picture's map index by table index
    std::vector<std::uint16_t> pairs_;              // an 8-bit picture's, two pixels at a time
    std::vector<std::optional<ColorCache>> caches_; // direct colours': one for each thread
    std::unique_ptr<WorkerTeam> team_;
};

} // namespace tidemoor
