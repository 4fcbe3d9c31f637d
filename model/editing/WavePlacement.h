#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"

#include <cstdint>
#include <optional>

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

// What a wave draws: its path from the marker pixel towards the (undrawn) end in path red, then
// the marker in the direction's colour at the start. Planned before anything is drawn, so the
// document knows the pixels an edit touches before it records them.
struct WavePlan {
    Segment path;
    TColor marker = clBlack;
    // A two-click wave: it starts at the pending first point, which it uses up.
    bool usesFirstPoint = false;
    friend bool operator==(const WavePlan&, const WavePlan&) = default;
};

// The one-click wave at click: length steps along the direction (clamped to 32 bits).
WavePlan QuickWavePlan(Point click, const WaveDirection& direction, int length);
// The two-click wave from the pending first point to click; the length plays no part.
WavePlan CustomWavePlan(Point firstPoint, Point click, const WaveDirection& direction);
// The wave a press on the map at click would draw now, or nothing: not armed, the first point of
// a two-click wave, or no direction chosen. Needs no picture and changes nothing.
std::optional<WavePlan> PlanWave(const PlacementState& state, Point click, int directionIndex,
                                 int length);
// How much of a wave a width x height picture holds: the pixels of its path that lie inside, its
// marker first, of all of them. A path from a point to itself is its marker alone.
struct WaveExtent {
    std::int64_t inside = 0;
    std::int64_t length = 0;
    friend bool operator==(const WaveExtent&, const WaveExtent&) = default;
};
WaveExtent ExtentOf(const WavePlan& plan, std::int32_t width, std::int32_t height);
// The steps a path takes: the longer of its two spans, at least 1 (a path from a point to itself
// is its marker alone).
std::int64_t PathSteps(const Segment& path);
// Draws the plan's path and marker; pixels outside the raster are skipped.
void DrawWave(RasterImage& raster, const WavePlan& plan);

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

// What a press on the map view does before anything is drawn. The first point of a two-click
// wave is taken here (BeginCustomWave). WaveCompleted comes with the plan of the wave to draw,
// which the caller records and then draws with PlaceClickedWave; the other outcomes change
// nothing more.
struct MapClick {
    ClickOutcome outcome = ClickOutcome::Nothing;
    std::optional<WavePlan> wave;
};
MapClick HandleMapClick(PlacementState& state, Point click, int directionIndex, int length,
                        bool hasRaster);
// Draws the wave a press completed, the one HandleMapClick planned: PlaceQuickWave, or
// FinishCustomWave from the pending first point; then placement is disarmed.
void PlaceClickedWave(RasterImage& raster, PlacementState& state, Point click,
                      const WaveDirection& direction, int length);

} // namespace tidemoor
