/*
 * Turns presses on the map into waves in two stages. HandleMapClick judges the press against
 * PlacementState and returns a plan without drawing; PlaceClickedWave then builds the path anew
 * from the same state and draws it. Between the two calls the mode and the pending first point
 * must therefore stay as they are, and click, direction and length must be passed unchanged, or
 * the wave drawn differs from the one planned.
 */
#include "model/editing/WavePlacement.h"

#include "model/editing/DrawSegment.h"
#include "model/editing/SegmentPixels.h"

#include <algorithm>
#include <limits>

namespace tidemoor {

namespace {

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// What a drawn plan leaves in the placement: the wave is the last one, and a first point it
// started from is used up. Whether placement stays armed is the caller's.
void RecordWave(PlacementState& state, const WavePlan& plan) {
    state.LastWave = plan.path;
    // A quick wave skips this, which is how a pending first point outlives it.
    if (plan.usesFirstPoint) {
        state.FirstPoint = {};
        state.AwaitingFirstPoint = true;
    }
}

} // namespace

WavePlan QuickWavePlan(Point click, const WaveDirection& direction, int length) {
    // From (10, 20) heading North-East (+1, -1) with length 5 the end is (15, 15). The sums are
    // 64-bit and each axis is clamped alone, so a huge length stops at the limit instead of
    // wrapping round.
    const Point end{Clamp32(std::int64_t(click.x) + std::int64_t(direction.dx) * length),
                    Clamp32(std::int64_t(click.y) + std::int64_t(direction.dy) * length)};
    return {{click, end}, direction.markerColor, false};
}

WavePlan CustomWavePlan(Point firstPoint, Point click, const WaveDirection& direction) {
    return {{firstPoint, click}, direction.markerColor, true};
}

std::optional<WavePlan> PlanWave(const PlacementState& state, Point click, int directionIndex,
                                 int length) {
    // FirstPoint means something only once AwaitingFirstPoint is false, so it is not read before
    // that.
    if (!state.AddWaveArmed || (state.CustomMode && state.AwaitingFirstPoint))
        return std::nullopt;
    const WaveDirection* direction = FindWaveDirection(directionIndex);
    if (direction == nullptr)
        return std::nullopt;
    if (state.CustomMode)
        return CustomWavePlan(state.FirstPoint, click, *direction);
    return QuickWavePlan(click, *direction, length);
}

WaveExtent ExtentOf(const WavePlan& plan, std::int32_t width, std::int32_t height) {
    const Point start = plan.path.start, end = plan.path.end;
    WaveExtent extent;
    extent.length = PathSteps(plan.path);
    // The marker is the whole wave here: inside becomes 1 or 0, against the length of 1 that
    // PathSteps gives.
    if (start == end) {
        extent.inside = start.x >= 0 && start.y >= 0 && start.x < width && start.y < height;
        return extent;
    }
    // The pixels DrawWave draws, walked as it walks them.
    ForEachSegmentPixel(width, height, start, end,
                        [&extent](std::int32_t, std::int32_t) { ++extent.inside; });
    return extent;
}

std::int64_t PathSteps(const Segment& path) {
    // From (2, 3) to (7, 1) the spans are 5 and 2, so the path takes 5 steps. The difference of
    // two 32-bit coordinates may need 33 bits, hence the widening.
    const std::int64_t dx = std::int64_t(path.end.x) - path.start.x;
    const std::int64_t dy = std::int64_t(path.end.y) - path.start.y;
    return std::max<std::int64_t>({dx < 0 ? -dx : dx, dy < 0 ? -dy : dy, 1});
}

void DrawWave(RasterImage& raster, const WavePlan& plan) {
    DrawSegment(raster, plan.path.start, plan.path.end, clRed);
    // The marker goes on after the path, whose red would otherwise cover it at the start pixel.
    raster.WritePixel(plan.path.start.x, plan.path.start.y, plan.marker);
}

void PlaceQuickWave(RasterImage& raster, PlacementState& state, Point click,
                    const WaveDirection& direction, int length) {
    const WavePlan plan = QuickWavePlan(click, direction, length);
    DrawWave(raster, plan);
    RecordWave(state, plan);
}

void BeginCustomWave(PlacementState& state, Point click) {
    state.FirstPoint = click;
    state.AwaitingFirstPoint = false;
}

void FinishCustomWave(RasterImage& raster, PlacementState& state, Point click,
                      const WaveDirection& direction) {
    // The plan copies FirstPoint before RecordWave resets it.
    const WavePlan plan = CustomWavePlan(state.FirstPoint, click, direction);
    DrawWave(raster, plan);
    RecordWave(state, plan);
}

void EraseLastWave(RasterImage& raster, const PlacementState& state) {
    DrawSegment(raster, state.LastWave.start, state.LastWave.end, clBlue);
}

MapClick HandleMapClick(PlacementState& state, Point click, int directionIndex, int length,
                        bool hasRaster) {
    if (!state.AddWaveArmed)
        return {};
    // Placement stays armed after this press, so the next one can complete the wave.
    if (state.CustomMode && state.AwaitingFirstPoint) {
        // Taking a point needs neither a picture nor a direction.
        BeginCustomWave(state, click);
        return {ClickOutcome::FirstPointTaken, std::nullopt};
    }
    // Tested ahead of the direction, so a press with neither picture nor direction reports
    // NoWorkingRaster.
    if (!hasRaster)
        return {ClickOutcome::NoWorkingRaster, std::nullopt};
    const std::optional<WavePlan> plan = PlanWave(state, click, directionIndex, length);
    if (!plan)
        return {};
    return {ClickOutcome::WaveCompleted, plan};
}

void PlaceClickedWave(RasterImage& raster, PlacementState& state, Point click,
                      const WaveDirection& direction, int length) {
    // Nothing is checked again here: in custom mode a first point must already be pending.
    if (state.CustomMode)
        FinishCustomWave(raster, state, click, direction);
    else
        PlaceQuickWave(raster, state, click, direction, length);
    state.AddWaveArmed = false;
}

} // namespace tidemoor
