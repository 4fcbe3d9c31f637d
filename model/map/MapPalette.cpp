/*
 * Builds the fixed colour table of an exported map in layers over white, with a compile-time check
 * that keeps the direction markers off the other entries.
 */
#include "model/map/MapPalette.h"

#include "model/editing/WaveDirection.h"

namespace tidemoor {

namespace {

constexpr bool MarkersInTheirEntries() {
    for (const WaveDirection& d : kWaveDirections)
        if (d.paletteEntry < kMapFirstMarker || d.paletteEntry > kMapLastMarker)
            return false;
    return true;
}
static_assert(MarkersInTheirEntries(), "every direction's marker lies among the marker entries");

} // namespace

MapPaletteTable BuildMapPalette() {
    MapPaletteTable palette;
    // Must come first: land and entries 32..255 get their white only here.
    palette.fill(clWhite);
    palette[kMapWater] = clBlue;
    for (const WaveDirection& d : kWaveDirections)
        palette[std::size_t(d.paletteEntry)] = d.markerColor;
    for (std::size_t i = kMapBlack; i < kMapPath; ++i)
        palette[i] = clBlack;
    // The ramp falls by 14 a step, except once by 13 (157 -> 144), so it ends at 46.
    int r = 255;
    for (std::size_t i = kMapPath; i < kMapOwnEntries; ++i) {
        palette[i] = MakeColor(std::uint8_t(r), 0, 0);
        // Entry 23 holds 157 and entry 24 holds 144; r never drops below 0, so the cast above
        // loses nothing.
        r -= (r == 157) ? 13 : 14;
    }
    return palette;
}

} // namespace tidemoor
