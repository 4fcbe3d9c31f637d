#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"

#include <cstdint>

namespace tidemoor {

// The main window's wave-placement state. Idle: not armed, awaiting the first point. A pending
// first point of a two-click wave survives quick waves placed in between.
struct PlacementState {
    bool AddWaveArmed = false;
    bool CustomMode = false;
    bool AwaitingFirstPoint = true;
    Point FirstPoint{};
    // The path of the most recently completed wave: its marker pixel and its (undrawn) end.
    Segment LastWave{};
    friend bool operator==(const PlacementState&, const PlacementState&) = default;
};

// One click: the path from click, length steps along the direction, marker at the click.
void PlaceQuickWave(RasterImage& raster, PlacementState& state, Point click,
                    const WaveDirection& direction, int length);
// First click of a two-click wave: remembers the point, draws nothing.
void BeginCustomWave(PlacementState& state, Point click);
// Second click: the path from the pending first point to click, marker at the first point.
void FinishCustomWave(RasterImage& raster, PlacementState& state, Point click,
                      const WaveDirection& direction);
// Paints the last wave's path, marker included, in water blue. LastWave stays as it is.
void EraseLastWave(RasterImage& raster, const PlacementState& state);

enum class ClickOutcome {
    Nothing,         // not armed, or no direction chosen: nothing changed
    FirstPointTaken, // the first point of a two-click wave is pending
    WaveCompleted,   // a wave was drawn; placement is disarmed
    NoWorkingRaster, // the click would draw but there is no picture: nothing changed
};

// What a press on the map view does to the placement state and the raster (nullptr when there is
// no working picture). The caller refreshes the view and confirms a completed wave.
ClickOutcome HandleMapClick(RasterImage* raster, PlacementState& state, Point click,
                            int directionIndex, int length);

} // namespace tidemoor
