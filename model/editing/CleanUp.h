#pragma once

#include "model/core/Color.h"
#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/BlueWater.h"

#include <cstdint>

namespace tidemoor {

// How a scan is turned into land and water: a pixel within tolerance (RGB distance, 0 to 441)
// of the water or the land colour takes the nearer one's kind; a pixel farther than that from
// both is a speck and takes the kind of what surrounds it.
struct CleanSettings {
    TColor water = clBlue;
    TColor land = clWhite;
    int tolerance = 0;
    friend bool operator==(const CleanSettings&, const CleanSettings&) = default;
};

enum class CleanKind : std::uint8_t { Land, Water };

// The settings found in the picture: its most common light colour as land, its most common
// bluish colour as water, each refined to the mean of the pixels nearest it, and a tolerance
// that holds nearly all of both clusters' pixels but stays short of halfway between them.
CleanSettings AutoCleanSettings(const RasterImage& raster);

// Every pixel becomes water blue or white, except the pixels of waves: a marker pixel that is
// not part of a stray cluster (8-connected marker colours holding a solid 3 x 3 square) and the
// path red that follows it along its direction. The watcher is shown every row that changed,
// as the blue-water pass shows its pieces.
void CleanUp(RasterImage& raster, const CleanSettings& settings,
             BlueWaterWatcher* watcher = nullptr);

// Fills the 4-connected area of colours within tolerance of the clicked pixel's colour with
// water blue or white; wave pixels stop the fill and stay. Returns false, changing nothing, for
// a point outside the picture or on a wave pixel.
bool FloodFill(RasterImage& raster, Point at, CleanKind kind, int tolerance,
               BlueWaterWatcher* watcher = nullptr);

} // namespace tidemoor
