#pragma once

#include "model/history/EditRecord.h"
#include "model/history/PixelChanges.h"

#include "model/core/Color.h"
#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/history/StepStore.h"
#include "model/history/WaveMemory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tidemoor {

// The position of the done step that drew the wave with its marker at marker, the latest one if
// several did; none when no done step did, or when the latest that did drew it in another
// direction (the marker was drawn over since).
std::optional<int> StepThatDrew(const DoneSteps& history, Point marker, int direction);

// A stored value recorded on a picture of bits per pixel, as raster stores it now. Given the
// table the value indexed (an indexed picture whose format or table changed since), it is
// written as the colour it stood for, at an entry that holds that colour exactly. Without: a
// widened picture keeps the index, and one made 24-bit takes its origin's table colour. None
// when the value cannot be carried over.
std::optional<std::uint32_t> CarriedOver(std::uint32_t value, int bits, const RasterImage& raster,
                                         const std::vector<TColor>* table = nullptr);

// One wave to take out.
struct WaveRemoval {
    Point marker;
    const WaveDirection* direction = nullptr;
    // The done step that drew it; none: a wave found in the picture (FoundWave.h), painted over
    // in water blue along its found path but for the pixels other waves cross, both found when
    // the removal is carried out.
    std::optional<int> step;
    // A placed wave: the path its step drew, and the stored value each of its pixels held
    // before that step, in the format of the picture the step changed (bits per pixel), except
    // the pixels a later step wrote that stays. In the order of y then x.
    Segment path;
    int bits = 24;
    std::vector<std::pair<Point, std::uint32_t>> restore;
    // The table those values index when the step changed an indexed picture: the one it left,
    // which a later step or the removal may have changed (the values then go back as its
    // colours).
    std::optional<std::vector<TColor>> table;
};

// Which pixels a removal gives what back, worked out before anything changes, so that a history
// that cannot be read back refuses it whole.
struct RemovalPlan {
    // In the order they are carried out: the placed waves first, the latest step first, so that
    // crossing waves removed together each get back what was there before them; then the found
    // ones in the order asked.
    std::vector<WaveRemoval> removals;
    // Colours placed waves give back that the picture's table no longer holds.
    std::vector<TColor> restoredColors;

    bool Empty() const { return removals.empty(); }
    // Whether the wave with its marker at marker goes.
    bool Removes(Point marker) const;
    // What the removal writes, which an indexed picture must hold exactly (IndexedPromotion.h):
    // water blue when a found wave is painted over, and the restored colours its table lost.
    std::vector<TColor> Colors() const;
};

// The plan to remove the waves whose markers are at these pixels of picture (a pixel that holds
// no marker, lies outside or is asked twice is passed over). A wave a done step drew gets back
// what its pixels held before it, except where a later step wrote them (unless that step's wave
// goes too); any other is a found wave. Throws as ForEachRecordedPixel does on records it cannot
// read.
RemovalPlan PlanWaveRemoval(const RasterImage& picture, std::span<const Point> markers,
                            const DoneSteps& history);

// Carries the plan out on raster: the picture it was planned on, or that picture after the
// format change Colors() asked for (a value recorded on an indexed picture whose format or table
// changed since is written as the colour it stood for; one that cannot be carried over is left
// alone).
void ApplyWaveRemoval(RasterImage& raster, const RemovalPlan& plan, PathWatcher* watcher = nullptr);

} // namespace tidemoor
