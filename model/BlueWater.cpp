/*
 * Recolours bluish pixels in place, one column after another, so progress is reported once per
 * column and not per pixel.
 */
#include "model/BlueWater.h"

namespace tidemoor {

void ApplyBlueWater(RasterImage& raster, Progress& progress) {
    progress.SetMaximum(raster.Width());
    for (int x = 0; x < raster.Width(); ++x) {
        progress.SetPosition(x);
        for (int y = 0; y < raster.Height(); ++y)
            if (IsBluish(raster.ReadPixel(x, y)))
                raster.WritePixel(x, y, clBlue);
    }
    progress.SetPosition(0);
}

} // namespace tidemoor
