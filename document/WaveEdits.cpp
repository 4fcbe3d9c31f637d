// The document's operations on single waves of the picture: their removal, and the selected
// wave picked up, moved, turned and resized, each as one step of the history.
#include "document/MapDocument.h"

#include "document/OutOfMemory.h"
#include "model/core/Exceptions.h"
#include "model/editing/DrawSegment.h"
#include "model/history/PixelChanges.h"
#include "model/map/ColorMapper.h"
#include "model/map/StrayMarkers.h"
#include "model/waves/RemovalPlan.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace tidemoor::document {
namespace {

// Whether the pixel of picture holds a marker, as the export would write it.
bool HoldsMarker(const RasterImage& picture, Point pixel) {
    return picture.Contains(pixel.x, pixel.y) &&
           DirectionOfMapIndex(PixelMapIndex(picture).At(picture, pixel.x, pixel.y)) != nullptr;
}

// Passes the paths a removal writes on to the step's records, and keeps the last one: the path
// of the wave taken away, by whichever rule the removal measured it.
class PathSeen final : public PathWatcher {
public:
    explicit PathSeen(PathWatcher& records) : records_(records) {}
    void Before(const RasterImage& raster, const Segment& path) override {
        path_ = path;
        records_.Before(raster, path);
    }
    void After(const RasterImage& raster) override { records_.After(raster); }
    const Segment& Path() const { return path_; }

private:
    PathWatcher& records_;
    Segment path_;
};

// A reshape that would leave the wave as it is: the edit is put back and makes no step.
struct Unchanged {};

} // namespace

std::optional<PlacedWave> MapDocument::PlacedWaveAt(Point marker, int direction) const {
    const std::optional<int> step = StepThatDrew(history_.Done(), marker, direction);
    return step ? history_.RecordAt(*step).wave : std::nullopt;
}

std::size_t MapDocument::RemoveWaves(std::span<const Point> markers) try {
    if (!CanRemoveWaves())
        return 0;
    const RemovalPlan plan = PlanWaveRemoval(*workBitmap_, markers, history_.Done());
    if (plan.Empty())
        return 0;
    const bool lastWaveGoes = plan.Removes(placement_.LastWave.start);
    const QString text = plan.removals.size() == 1 ? tr("Remove Wave") : tr("Remove Waves");
    EditPaths(text, canEraseLastWave_ && !lastWaveGoes, plan.Colors(),
              [&](RasterImage& raster, StepRecorder& step, std::optional<PlacedWave>&) {
                  ApplyWaveRemoval(raster, plan, &step);
                  return step.PathsBox();
              });
    if (lastWaveGoes)
        SetCanEraseLastWave(false);
    return plan.removals.size();
} catch (const std::bad_alloc&) {
    // Before the edit: what the removals need is worked out first.
    ThrowOutOfMemory();
}

bool MapDocument::SelectWaveAt(Point pixel) try {
    const bool found = CanRemoveWaves() && HoldsMarker(*workBitmap_, pixel);
    selection_.Set(found ? std::optional<Point>(pixel) : std::nullopt);
    return found;
} catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
}

void MapDocument::KeepSelectionOnMarker() {
    const std::optional<Point> marker = selection_.Marker();
    if (!marker)
        return;
    bool kept = false;
    try {
        kept = shownPicture_ != nullptr && HoldsMarker(*shownPicture_, *marker);
    } catch (const std::bad_alloc&) {
        // Told of a change that is made already: without the memory to look, the wave is let go.
    }
    if (!kept)
        selection_.Set(std::nullopt);
}

bool MapDocument::RemoveSelectedWave() {
    const std::optional<Point> marker = selection_.Marker();
    return marker && RemoveWaves(std::span<const Point>(&*marker, 1)) == 1;
}

bool MapDocument::MoveSelectedWave(Point offset) {
    return ReshapeSelectedWave(tr("Move Wave"), nullptr,
                               [offset](const WaveShape& wave) { return MovedWave(wave, offset); });
}

bool MapDocument::TurnSelectedWave(int direction) {
    const WaveDirection* turned = FindWaveDirection(direction);
    if (turned == nullptr)
        return false;
    return ReshapeSelectedWave(tr("Turn Wave"), turned, [turned](const WaveShape& wave) {
        return TurnedWave(wave, *turned);
    });
}

bool MapDocument::ResizeSelectedWave(int steps) {
    return ReshapeSelectedWave(tr("Resize Wave"), nullptr,
                               [steps](const WaveShape& wave) { return ResizedWave(wave, steps); });
}

bool MapDocument::ReshapeSelectedWave(const QString& text, const WaveDirection* turnedTo,
                                      const std::function<WaveShape(const WaveShape&)>& reshape) {
    const std::optional<Point> marker = selection_.Marker();
    if (!marker || !CanRemoveWaves())
        return false;
    std::optional<Point> movedTo;
    try {
        const RemovalPlan plan =
            PlanWaveRemoval(*workBitmap_, std::span<const Point>(&*marker, 1), history_.Done());
        if (plan.Empty())
            return false;
        const WaveDirection& was = *plan.removals.front().direction;
        const WaveDirection& direction = turnedTo != nullptr ? *turnedTo : was;
        std::vector<TColor> colors = plan.Colors();
        colors.insert(colors.end(), {clRed, direction.markerColor});
        const bool lastWaveGoes = plan.Removes(placement_.LastWave.start);
        EditPaths(
            text, canEraseLastWave_ && !lastWaveGoes, colors,
            [&](RasterImage& raster, StepRecorder& step, std::optional<PlacedWave>& drawn) {
                // The wave goes first, as a removal takes it; its path, as the removal
                // found it, is the one reshaped.
                PathSeen seen(step);
                ApplyWaveRemoval(raster, plan, &seen);
                const WaveShape before{seen.Path(), &was};
                const WaveShape after = reshape(before);
                if (after == before || !raster.Contains(after.path.start.x, after.path.start.y))
                    throw Unchanged{};
                step.Before(raster, after.path);
                DrawWave(raster, WavePlan{after.path, direction.markerColor, false});
                step.After(raster);
                drawn = PlacedWave{after.path, direction.index,
                                   int(std::min<std::int64_t>(PathSteps(after.path), INT32_MAX))};
                movedTo = after.path.start;
                return step.PathsBox();
            });
        if (lastWaveGoes)
            SetCanEraseLastWave(false);
    } catch (const Unchanged&) {
        return false;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    // Undo and redo take the selection along, as long as the step is kept; without the memory
    // to note it the move stands all the same.
    std::erase_if(movedMarkers_, [](const MovedMarker& m) { return m.step.expired(); });
    if (*movedTo != *marker && history_.Count() > 0) {
        const EditRecord& pushed = history_.RecordAt(history_.Count() - 1);
        if (pushed.wave && pushed.wave->path.start == *movedTo) {
            try {
                movedMarkers_.push_back({pushed.changes, *marker, *movedTo});
            } catch (const std::bad_alloc&) {
            }
        }
    }
    selection_.Set(movedTo);
    return true;
}

void MapDocument::FollowMovedWave(const EditRecord& step, ChangeDirection direction,
                                  std::optional<Point> selected) {
    for (const MovedMarker& moved : movedMarkers_) {
        if (moved.step.lock() != step.changes)
            continue;
        const bool undo = direction == ChangeDirection::Undo;
        if (selected == (undo ? moved.to : moved.from))
            SelectWaveAt(undo ? moved.from : moved.to);
        return;
    }
}

} // namespace tidemoor::document
