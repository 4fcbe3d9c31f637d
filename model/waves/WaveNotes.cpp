/*
 * Judges waves from two kinds of evidence and words the result. A found wave is judged by the map
 * indices around its marker and by its found path, a placed one by its done step: the path drawn,
 * how much of it lies inside the picture, and the recorded pixels. Both routes share RunsAgainst
 * and end in a WaveNotes, which NoteCounts tallies and NoteTexts turns into text.
 */
#include "model/waves/WaveNotes.h"

#include "model/history/PixelChanges.h"
#include "model/map/MapPalette.h"
#include "model/waves/RemovalPlan.h"

#include <memory>

namespace tidemoor {

// A wave with several notes counts once under each, so the four sums can add up to more than the
// number of waves.
void NoteCounts::Add(const WaveNotes& notes) {
    onLand += notes.onLand ? 1 : 0;
    cut += notes.cut ? 1 : 0;
    noPath += notes.noPath ? 1 : 0;
    againstItsPath += notes.againstItsPath ? 1 : 0;
}

bool RunsAgainst(const Segment& path, const WaveDirection& direction) {
    const std::int64_t dx = std::int64_t(path.end.x) - path.start.x;
    const std::int64_t dy = std::int64_t(path.end.y) - path.start.y;
    // The sign of the dot product decides: a path of (10, 3) against direction (-1, 0) gives -10
    // and counts, while against a perpendicular direction it gives 0 and does not.
    return dx * direction.dx + dy * direction.dy < 0;
}

WaveNotes FoundWaveNotes(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                         const WaveDirection& direction, const FoundPath& path) {
    return FoundWaveNotesIn(picture.Width(), picture.Height(), marker, direction, path,
                            [&](std::int32_t x, std::int32_t y) { return map.At(picture, x, y); });
}

WaveNotes FoundWaveNotesIn(std::int32_t width, std::int32_t height, Point marker,
                           const WaveDirection& direction, const FoundPath& path,
                           const MapIndexAt& indexAt) {
    WaveNotes notes;
    int land = 0, other = 0;
    for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx) {
            const std::int32_t x = marker.x + dx, y = marker.y + dy;
            if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const std::uint8_t index = indexAt(x, y);
            // The wave's own red would otherwise count as not land: with 4 land, 3 water and 1 red
            // neighbour, 4 > 3 is on land, but 4 > 4 would not be.
            if (IsWaveIndex(index))
                continue;
            ++(index == kMapLand ? land : other);
        }
    // A tie is not land, nor is a marker with no neighbour left to count (0 > 0).
    notes.onLand = land > other;
    notes.noPath = path.length == 1;
    notes.againstItsPath = path.length > 1 && RunsAgainst(path.path, direction);
    return notes;
}

WaveNotes PlacedWaveNotes(const RasterImage& picture, const PixelMapIndex& map,
                          const DoneStep& step) {
    WaveNotes notes;
    // The step must hold a wave; this is not checked here.
    const PlacedWave& wave = *step.wave;
    const WaveDirection& direction = kWaveDirections[std::size_t(wave.direction)];
    const WaveExtent extent =
        ExtentOf({wave.path, direction.markerColor, false}, picture.Width(), picture.Height());
    if (extent.inside < extent.length)
        notes.cut = extent;
    notes.againstItsPath = wave.path.start != wave.path.end && RunsAgainst(wave.path, direction);

    // The marker's pixel as the step found it: the first record of it (the path's first pixel,
    // which the marker then replaced).
    if (step.changes == nullptr)
        return notes;
    std::optional<std::uint32_t> before;
    const int bits = ForEachRecordedPixel(*step.changes, [&](const RecordedPixel& p) {
        // Later records of the same pixel are passed over, since they hold what the step itself
        // had already written there.
        if (!before && Point{p.x, p.y} == wave.path.start)
            before = p.before;
    });
    if (before) {
        // A value that cannot be carried over leaves onLand false.
        if (const std::optional<std::uint32_t> value = CarriedOver(*before, bits, picture)) {
            // One pixel of the picture's own format, so that the picture's indices apply.
            RasterImage pixel(1, 1, picture.BitsPerPixel(), picture.ColorTable(), picture.Masks());
            if (picture.Origin() != nullptr)
                pixel.SetOrigin(std::make_shared<IndexedOrigin>(*picture.Origin()));
            // The value is already in the picture's stored format, so it goes in raw, not as a
            // colour.
            pixel.WriteRaw(0, 0, *value);
            notes.onLand = map.At(pixel, 0, 0) == kMapLand;
        }
    }
    return notes;
}

std::vector<std::string> NoteTexts(const WaveNotes& notes) {
    std::vector<std::string> texts;
    if (notes.onLand)
        texts.emplace_back("on land");
    if (notes.cut)
        texts.push_back("cut at the edge: " + std::to_string(notes.cut->inside) + " of " +
                        std::to_string(notes.cut->length));
    if (notes.noPath)
        texts.emplace_back("no path");
    if (notes.againstItsPath)
        texts.emplace_back("against its path");
    return texts;
}

} // namespace tidemoor
