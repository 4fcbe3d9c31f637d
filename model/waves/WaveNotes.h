#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "model/history/EditRecord.h"
#include "model/map/ColorMapper.h"
#include "model/waves/FoundWave.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor {

// What may be wrong with a wave, told beside it: nothing is refused for it. A wave can have
// several.
struct WaveNotes {
    bool onLand = false;
    // A wave this history placed whose path left the picture: its pixels inside, of all.
    std::optional<WaveExtent> cut;
    // A found marker with no path red after it, as dirt makes.
    bool noPath = false;
    // Its path runs more than 90 degrees away from its direction.
    bool againstItsPath = false;

    bool Any() const { return onLand || cut || noPath || againstItsPath; }
    friend bool operator==(const WaveNotes&, const WaveNotes&) = default;
};

// How many waves have each note, in the order of WaveNotes.
struct NoteCounts {
    std::uint64_t onLand = 0, cut = 0, noPath = 0, againstItsPath = 0;
    void Add(const WaveNotes& notes);
    friend bool operator==(const NoteCounts&, const NoteCounts&) = default;
};

// Whether path runs more than 90 degrees away from direction (a path of its marker alone never
// does).
bool RunsAgainst(const Segment& path, const WaveDirection& direction);

// What the picture alone tells of the found wave at marker whose found path is path: on land
// when most of the marker's neighbours inside the picture that are not part of a wave (path red
// or a marker) export as land; no path when its path is the marker alone; against its path.
WaveNotes FoundWaveNotes(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                         const WaveDirection& direction, const FoundPath& path);
// The same over a map whose index at (x, y) indexAt gives (FindWavePathIn).
WaveNotes FoundWaveNotesIn(std::int32_t width, std::int32_t height, Point marker,
                           const WaveDirection& direction, const FoundPath& path,
                           const MapIndexAt& indexAt);

// What the history tells of the wave a done step placed on picture (map: picture's indices): on
// land when the pixel its marker replaced, as the step recorded it, exports as land; cut at the
// edge when its path left the picture; against its path. A wave of length 1 is no note: it was
// placed so. Without records (changes null) it tells all but on land. Throws as
// ForEachRecordedPixel does on records it cannot read.
WaveNotes PlacedWaveNotes(const RasterImage& picture, const PixelMapIndex& map,
                          const DoneStep& step);

// The notes as texts, in the order of WaveNotes: "on land", "cut at the edge: 21 of 100",
// "no path", "against its path".
std::vector<std::string> NoteTexts(const WaveNotes& notes);

} // namespace tidemoor
