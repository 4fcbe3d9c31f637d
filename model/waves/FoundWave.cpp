#include "model/waves/FoundWave.h"


namespace tidemoor {

int FoundWaveLength(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                    const WaveDirection& direction) {
    return FoundWaveLengthIn(picture.Width(), picture.Height(), marker, direction,
                             [&](std::int32_t x, std::int32_t y) { return map.At(picture, x, y); });
}

Segment FoundWavePath(Point marker, const WaveDirection& direction, int length) {
    return {marker,
            {static_cast<std::int32_t>(marker.x + std::int64_t(direction.dx) * length),
             static_cast<std::int32_t>(marker.y + std::int64_t(direction.dy) * length)}};
}

} // namespace tidemoor
