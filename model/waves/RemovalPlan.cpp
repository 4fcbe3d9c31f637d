#include "model/waves/RemovalPlan.h"

#include "model/editing/SegmentPixels.h"
#include "model/history/PixelChanges.h"
#include "model/map/ColorMapper.h"
#include "model/map/StrayMarkers.h"
#include "model/waves/FoundWave.h"

#include <algorithm>
#include <unordered_map>

namespace tidemoor {

namespace {

std::uint64_t PixelKey(std::int32_t x, std::int32_t y) {
    return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x);
}

bool Overlap(const PixelBox& a, const PixelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The table a removal's recorded values index, when it knows one.
const std::vector<TColor>* Table(const WaveRemoval& removal) {
    return removal.table ? &*removal.table : nullptr;
}

// The colour an index stands for in a table (black past its end, as ReadPixel has it).
TColor StoodFor(const std::vector<TColor>& table, std::uint32_t value) {
    return value < table.size() ? table[value] : clBlack;
}

// What a placed wave's pixels held before its step, except those a later step that stays wrote.
void PlanRestore(WaveRemoval& removal, const DoneSteps& history,
                 const std::vector<WaveRemoval>& removals, const RasterImage& picture) {
    const DoneStep drawn = history.step(*removal.step);
    removal.path = drawn.wave->path;
    std::unordered_map<std::uint64_t, std::uint32_t> before;
    removal.bits = ForEachRecordedPixel(*drawn.changes, [&](const RecordedPixel& p) {
        before.emplace(PixelKey(p.x, p.y), p.before);
    });
    for (int later = *removal.step + 1; later < history.done; ++later) {
        const DoneStep record = history.step(later);
        const bool goesToo = std::any_of(removals.begin(), removals.end(),
                                         [&](const WaveRemoval& r) { return r.step == later; });
        if (goesToo || !Overlap(record.box, drawn.box))
            continue;
        ForEachRecordedPixel(*record.changes,
                             [&](const RecordedPixel& p) { before.erase(PixelKey(p.x, p.y)); });
    }
    // The table the recorded indices stand in: the one the first later step that changed the
    // picture's format found, else the picture's own (which the removal's own format change may
    // change).
    if (removal.bits <= 8) {
        for (int later = *removal.step + 1; later < history.done && !removal.table; ++later)
            removal.table = TableBefore(*history.step(later).changes);
        if (!removal.table && picture.IsIndexed())
            removal.table = picture.ColorTable();
    }
    removal.restore.reserve(before.size());
    for (const auto& [key, value] : before)
        removal.restore.push_back(
            {{std::int32_t(std::uint32_t(key)), std::int32_t(key >> 32)}, value});
    std::sort(removal.restore.begin(), removal.restore.end(), [](const auto& a, const auto& b) {
        return PixelKey(a.first.x, a.first.y) < PixelKey(b.first.x, b.first.y);
    });
}

} // namespace

std::optional<std::uint32_t> CarriedOver(std::uint32_t value, int bits, const RasterImage& raster,
                                         const std::vector<TColor>* table) {
    if (table != nullptr && bits <= 8) {
        const TColor c = StoodFor(*table, value);
        if (!raster.IsIndexed())
            return raster.EncodeDirect(c);
        if (value < (1u << raster.BitsPerPixel()) && raster.TableColor(value) == c)
            return value;
        const std::vector<TColor>& now = raster.ColorTable();
        const auto at = std::find(now.begin(), now.end(), c);
        if (at == now.end())
            return std::nullopt;
        return std::uint32_t(at - now.begin());
    }
    // A widened picture keeps the indices of the narrow one.
    if (bits == raster.BitsPerPixel() || (bits < raster.BitsPerPixel() && raster.IsIndexed()))
        return value;
    const IndexedOrigin* origin = raster.Origin();
    if (bits <= 8 && !raster.IsIndexed() && origin != nullptr)
        return raster.EncodeDirect(StoodFor(origin->table, value));
    return std::nullopt;
}

std::optional<int> StepThatDrew(const DoneSteps& history, Point marker, int direction) {
    for (int i = history.done - 1; i >= 0; --i) {
        const PlacedWave* wave = history.step(i).wave;
        if (wave != nullptr && wave->path.start == marker)
            return wave->direction == direction ? std::optional<int>(i) : std::nullopt;
    }
    return std::nullopt;
}

bool RemovalPlan::Removes(Point marker) const {
    return std::any_of(removals.begin(), removals.end(),
                       [&](const WaveRemoval& r) { return r.marker == marker; });
}

std::vector<TColor> RemovalPlan::Colors() const {
    const bool anyFound =
        std::any_of(removals.begin(), removals.end(), [](const WaveRemoval& r) { return !r.step; });
    std::vector<TColor> colors = restoredColors;
    if (anyFound)
        colors.push_back(clBlue);
    return colors;
}

RemovalPlan PlanWaveRemoval(const RasterImage& picture, std::span<const Point> markers,
                            const DoneSteps& history) {
    RemovalPlan plan;
    const PixelMapIndex map(picture);
    for (Point at : markers) {
        if (!picture.Contains(at.x, at.y) || plan.Removes(at))
            continue;
        const WaveDirection* d = DirectionOfMapIndex(map.At(picture, at.x, at.y));
        if (d != nullptr)
            plan.removals.push_back({at, d, StepThatDrew(history, at, d->index), {}, 24, {}, {}});
    }
    // Placed waves first, the latest step first; found ones keep the order asked.
    std::stable_sort(plan.removals.begin(), plan.removals.end(),
                     [](const WaveRemoval& a, const WaveRemoval& b) {
                         return a.step.value_or(-1) > b.step.value_or(-1);
                     });
    for (WaveRemoval& removal : plan.removals) {
        if (!removal.step)
            continue;
        PlanRestore(removal, history, plan.removals, picture);
        if (!removal.table || !picture.IsIndexed())
            continue;
        for (const auto& [at, value] : removal.restore) {
            const TColor c = StoodFor(*removal.table, value);
            if (!CarriedOver(value, removal.bits, picture, Table(removal)) &&
                std::find(plan.restoredColors.begin(), plan.restoredColors.end(), c) ==
                    plan.restoredColors.end())
                plan.restoredColors.push_back(c);
        }
    }
    return plan;
}

void ApplyWaveRemoval(RasterImage& raster, const RemovalPlan& plan, PathWatcher* watcher) {
    // Made once for the picture as the removal has it (24-bit if it had to become so): the
    // mapping depends on its format and table, which the removals leave alone.
    std::optional<PixelMapIndex> map;
    for (const WaveRemoval& removal : plan.removals) {
        Segment path = removal.path;
        std::vector<Point> crossed;
        if (!removal.step) {
            if (!map)
                map.emplace(raster);
            path = FindWavePath(raster, *map, removal.marker, *removal.direction).path;
            crossed = CrossedPixels(raster, *map, removal.marker, path);
        }
        if (watcher != nullptr)
            watcher->Before(raster, path);
        if (removal.step) {
            for (const auto& [at, value] : removal.restore)
                if (const std::optional<std::uint32_t> carried =
                        CarriedOver(value, removal.bits, raster, Table(removal)))
                    raster.WriteRaw(at.x, at.y, *carried);
        } else {
            // The pixels another wave crosses stay its red; crossed is in drawing order.
            auto next = crossed.begin();
            ForEachSegmentPixel(raster.Width(), raster.Height(), path.start, path.end,
                                [&](std::int32_t x, std::int32_t y) {
                                    if (next != crossed.end() && *next == Point{x, y})
                                        ++next;
                                    else
                                        raster.WritePixel(x, y, clBlue);
                                });
        }
        if (watcher != nullptr)
            watcher->After(raster);
    }
}

} // namespace tidemoor
