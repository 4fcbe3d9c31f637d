#include "model/map/MapPalette.h"

#include "model/editing/WaveDirection.h"

namespace tidemoor {

MapPaletteTable BuildMapPalette() {
    MapPaletteTable palette;
    palette.fill(clWhite);
    palette[1] = clBlue;
    for (const WaveDirection& d : kWaveDirections)
        palette[std::size_t(d.paletteEntry)] = d.markerColor;
    for (std::size_t i = 10; i < 16; ++i)
        palette[i] = clBlack;
    // The ramp falls by 14 a step, except once by 13 (157 -> 144), so it ends at 46.
    int r = 255;
    for (std::size_t i = 16; i < 32; ++i) {
        palette[i] = MakeColor(std::uint8_t(r), 0, 0);
        r -= (r == 157) ? 13 : 14;
    }
    return palette;
}

} // namespace tidemoor
