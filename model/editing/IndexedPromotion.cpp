#include "model/editing/IndexedPromotion.h"

#include "model/editing/BlueWater.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tidemoor {

bool HoldsExactly(const RasterImage& raster, std::span<const TColor> colors) {
    if (!raster.IsIndexed())
        return true;
    const std::vector<TColor>& table = raster.ColorTable();
    return std::all_of(colors.begin(), colors.end(), [&](TColor c) {
        return std::find(table.begin(), table.end(), c) != table.end();
    });
}

std::array<TColor, 2> WaveColors(const WavePlan& plan) {
    return {clRed, plan.marker};
}

std::array<TColor, 1> PaintOverColors() {
    return {clBlue};
}

std::array<TColor, 2> CleanColors() {
    return {clBlue, clWhite};
}

std::vector<TColor> BlueWaterColors(const RasterImage& raster) {
    if (!raster.IsIndexed())
        return {clBlue};
    const std::vector<TColor>& table = raster.ColorTable();
    // Indices past the table read as black, which is not bluish.
    const bool bluish = std::any_of(table.begin(), table.end(),
                                    [](TColor c) { return IsBluish(c) && c != clBlue; });
    return bluish ? std::vector<TColor>{clBlue} : std::vector<TColor>{};
}

RasterImage PromotedToDirect(const RasterImage& raster) {
    if (!raster.IsIndexed())
        return raster;
    RasterImage out(raster.Width(), raster.Height(), 24, {}, {}, raster.Order());
    out.SetOrigin(
        std::make_shared<IndexedOrigin>(IndexedOrigin{raster.BitsPerPixel(), raster.ColorTable()}));
    // Each index's three bytes once; indices past the table read as black, as ReadPixel has it.
    std::array<std::array<std::uint8_t, 3>, 256> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        const TColor c = raster.TableColor(i);
        bytes[i] = {BlueOf(c), GreenOf(c), RedOf(c)};
    }
    const bool whole = raster.BitsPerPixel() == 8;
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* s = raster.Row(y);
        std::uint8_t* d = out.Row(y);
        for (std::int32_t x = 0; x < raster.Width(); ++x, d += 3)
            std::copy_n(bytes[whole ? s[x] : raster.ReadRaw(x, y)].data(), 3, d);
    }
    return out;
}

std::optional<RasterImage> PromotionFor(const RasterImage& raster, std::span<const TColor> colors) {
    if (HoldsExactly(raster, colors))
        return std::nullopt;
    return PromotedToDirect(raster);
}

bool PromoteFor(RasterImage& raster, std::span<const TColor> colors) {
    std::optional<RasterImage> promoted = PromotionFor(raster, colors);
    if (!promoted)
        return false;
    raster = std::move(*promoted);
    return true;
}

} // namespace tidemoor
