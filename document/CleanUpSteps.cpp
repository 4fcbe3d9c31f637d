// Clean Up and Fill: steps of the history like Blue Water, their runs recorded as the passes
// leave them.
#include "document/MapDocument.h"

#include "model/editing/CleanUp.h"
#include "model/editing/IndexedPromotion.h"

#include <array>

namespace tidemoor::document {
namespace {

// A fill that changed nothing leaves no step behind.
struct NothingFilled {};

} // namespace

bool MapDocument::CleanUp(const CleanSettings& settings, const CleanPlan* plan) {
    if (!workBitmap_)
        return false;
    if (plan != nullptr &&
        (plan->Width() != workBitmap_->Width() || plan->Height() != workBitmap_->Height()))
        plan = nullptr;
    const PathEdit clean = [&](RasterImage& raster, StepRecorder& step,
                               std::optional<PlacedWave>&) {
        return step.Runs(raster, [&](BlueWaterWatcher* watcher) {
            if (plan != nullptr)
                ApplyPlan(raster, *plan, watcher);
            else
                tidemoor::CleanUp(raster, settings, watcher);
        });
    };
    // The waves stay as they are, the last one too.
    EditPaths(tr("Clean Up"), canEraseLastWave_, CleanColors(), clean);
    return true;
}

bool MapDocument::Fill(Point at, CleanKind kind, int tolerance) {
    if (!workBitmap_ || at.x < 0 || at.y < 0 || at.x >= workBitmap_->Width() ||
        at.y >= workBitmap_->Height())
        return false;
    // As the clean: the fill's picture holds both its colours exactly.
    const std::array<TColor, 2> colors = CleanColors();
    const PathEdit fill = [&](RasterImage& raster, StepRecorder& step, std::optional<PlacedWave>&) {
        bool filled = false;
        const PixelBox box = step.Runs(raster, [&](BlueWaterWatcher* watcher) {
            filled = FloodFill(raster, at, kind, tolerance, watcher);
        });
        if (!filled || box.IsEmpty())
            throw NothingFilled{};
        return box;
    };
    try {
        EditPaths(tr("Fill"), canEraseLastWave_, colors, fill);
    } catch (const NothingFilled&) {
        return false;
    }
    return true;
}

} // namespace tidemoor::document
