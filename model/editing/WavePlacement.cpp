#include "model/editing/WavePlacement.h"

#include "model/editing/DrawSegment.h"

#include <algorithm>
#include <limits>

namespace tidemoor {

namespace {

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void PlaceQuickWave(RasterImage& raster, PlacementState& state, Point click,
                    const WaveDirection& direction, int length) {
    const Point end{Clamp32(std::int64_t(click.x) + std::int64_t(direction.dx) * length),
                    Clamp32(std::int64_t(click.y) + std::int64_t(direction.dy) * length)};
    DrawSegment(raster, click, end, clRed);
    raster.WritePixel(click.x, click.y, direction.markerColor);
    state.LastWave = {click, end};
}

void BeginCustomWave(PlacementState& state, Point click) {
    state.FirstPoint = click;
    state.AwaitingFirstPoint = false;
}

void FinishCustomWave(RasterImage& raster, PlacementState& state, Point click,
                      const WaveDirection& direction) {
    DrawSegment(raster, state.FirstPoint, click, clRed);
    raster.WritePixel(state.FirstPoint.x, state.FirstPoint.y, direction.markerColor);
    state.LastWave = {state.FirstPoint, click};
    state.FirstPoint = {};
    state.AwaitingFirstPoint = true;
}

void EraseLastWave(RasterImage& raster, const PlacementState& state) {
    DrawSegment(raster, state.LastWave.start, state.LastWave.end, clBlue);
}

ClickOutcome HandleMapClick(RasterImage* raster, PlacementState& state, Point click,
                            int directionIndex, int length) {
    if (!state.AddWaveArmed)
        return ClickOutcome::Nothing;
    const bool startsCustomWave = state.CustomMode && state.AwaitingFirstPoint;
    if (startsCustomWave) {
        // Taking a point needs neither a picture nor a direction.
        BeginCustomWave(state, click);
        return ClickOutcome::FirstPointTaken;
    }
    if (raster == nullptr)
        return ClickOutcome::NoWorkingRaster;
    const WaveDirection* direction = FindWaveDirection(directionIndex);
    if (direction == nullptr)
        return ClickOutcome::Nothing;
    if (state.CustomMode)
        FinishCustomWave(*raster, state, click, *direction);
    else
        PlaceQuickWave(*raster, state, click, *direction, length);
    state.AddWaveArmed = false;
    return ClickOutcome::WaveCompleted;
}

} // namespace tidemoor
