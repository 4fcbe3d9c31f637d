#include "model/waves/FoundWave.h"

#include "model/map/MapPalette.h"

namespace tidemoor {

int FoundWaveLength(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                    const WaveDirection& direction) {
    int run = 0;
    std::int64_t x = marker.x, y = marker.y;
    while (run < kMaxFoundRun) {
        x += direction.dx;
        y += direction.dy;
        if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
            break;
        if (map.At(picture, std::int32_t(x), std::int32_t(y)) != kMapPath)
            break;
        ++run;
    }
    return 1 + run;
}

Segment FoundWavePath(Point marker, const WaveDirection& direction, int length) {
    return {marker,
            {static_cast<std::int32_t>(marker.x + std::int64_t(direction.dx) * length),
             static_cast<std::int32_t>(marker.y + std::int64_t(direction.dy) * length)}};
}

} // namespace tidemoor
