#pragma once

#include "JournalFiles.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"
#include "model/editing/BlueWater.h"
#include "model/editing/CleanUp.h"
#include "model/editing/DrawSegment.h"
#include "model/files/Descriptor.h"
#include "model/history/PixelChanges.h"
#include "model/journal/BaseWriter.h"
#include "model/journal/JournalRecords.h"
#include "model/journal/JournalWriter.h"

#include <fcntl.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

namespace tidemoor::testing {

// A small picture of land and bluish water.
inline RasterImage SmallMap(int width = 40, int height = 30) {
    RasterImage raster(width, height, 24);
    // Diagonal stripes: columns 0, 3, 6 of row 0 and 2, 5, 8 of row 1 are coloured, the rest
    // white.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster.WritePixel(x, y, (x + y) % 3 == 0 ? TColor(0xE01010) : clWhite);
    return raster;
}

// A picture as the journal's base writer takes one, a copy of picture that nothing edits.
inline LivePicture Held(const RasterImage& picture) {
    return {std::make_shared<const RasterImage>(picture), std::make_shared<PictureLock>()};
}

// Draws a wave into raster and returns its step, as the editor records one.
inline EditRecord WaveStep(RasterImage& raster, Segment path, WaveMemory before) {
    auto store = std::make_shared<StepStore>(std::size_t(1) << 20);
    AppendChangeHeader(raster, *store);
    const PathChange change(raster, path);
    DrawSegment(raster, path.start, path.end, clRed);
    raster.WritePixel(path.start.x, path.start.y, TColor(0x00FF00));
    change.Finish(raster, *store);
    store->Finish();
    return {"Wave", std::move(store),       change.Box(),
            before, WaveMemory{path, true}, PlacedWave{path, 3, 5}};
}

inline EditRecord BlueWaterStep(RasterImage& raster, WaveMemory memory) {
    auto store = std::make_shared<StepStore>(std::size_t(1) << 20);
    AppendChangeHeader(raster, *store);
    RunRecorder recorder(raster, *store);
    NoProgress progress;
    ApplyBlueWater(raster, progress, &recorder);
    store->Finish();
    return {"Blue Water", std::move(store), recorder.Box(), memory, memory, std::nullopt};
}

// Cleans raster (settings given), or fills it from at when a point is given, and returns the
// step, recorded as the editor records it.
inline EditRecord CleanStep(RasterImage& raster, const CleanSettings& settings,
                            std::optional<Point> at = std::nullopt) {
    auto store = std::make_shared<StepStore>(std::size_t(1) << 20);
    AppendChangeHeader(raster, *store);
    RunRecorder recorder(raster, *store);
    if (at)
        FloodFill(raster, *at, CleanKind::Water, settings.tolerance, &recorder);
    else
        CleanUp(raster, settings, &recorder);
    store->Finish();
    return {at ? "Fill" : "Clean Up", std::move(store), recorder.Box(), {}, {}, std::nullopt};
}

// A big picture of one bluish colour: a Blue Water pass over it changes every pixel, and its
// step is big enough to be written behind the editor.
inline RasterImage BluishPicture() {
    RasterImage picture(1800, 1700, 24);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            picture.WritePixel(x, y, TColor(0xE01010));
    return picture;
}

// A new journal in folder begun from live, a small picture, its base on disk.
inline std::unique_ptr<JournalWriter> SmallJournal(const std::string& folder,
                                                   const RasterImage& live) {
    auto writer = JournalWriter::Create(folder);
    writer->StartAnew({0, "small.bmp", {live.Width(), live.Height()}, {}}, Held(live));
    writer->Sync();
    return writer;
}

// Both bounds are inclusive, hence the minus one; the raster must not be empty. Start and end may
// coincide.
inline Segment RandomPath(std::mt19937& random, const RasterImage& raster) {
    std::uniform_int_distribution<int> x(0, raster.Width() - 1), y(0, raster.Height() - 1);
    return {{x(random), y(random)}, {x(random), y(random)}};
}

} // namespace tidemoor::testing
