#pragma once

#include "model/core/PictureRows.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/map/StrayMarkers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor::maptool {

struct MarkerPixel {
    std::int32_t x;
    std::int32_t y;
    const WaveDirection* direction;
};

// A wave as the editor's Waves window lists it: a pixel the export writes as a direction index,
// its found length (FoundWaveLength, the pixels of its found path) and whether it is stray.
struct ListedWave {
    std::int32_t x;
    std::int32_t y;
    const WaveDirection* direction;
    int length;
    bool stray;
    // What the file tells may be wrong with it (model/waves/WaveNotes.h): "on land", "no path",
    // "against its path"; none for a stray marker.
    std::vector<std::string> notes;
};

// What a map holds, by the index the export gives each pixel (on a map, its own), as Check Map
// counts: so on a picture that is not a map yet, the shades that would export as markers count
// as markers, and the counts agree with the waves.
struct MapSurvey {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 0;
    bool mapPalette = false; // the colour table begins with the map palette's 32 own entries
    std::uint64_t land = 0, water = 0, path = 0, marker = 0, other = 0;
    std::vector<MarkerPixel> markers; // top row first, left to right: all or the first ones
    DirectionCounts stray{};          // by direction index (see model/map/StrayMarkers.h)
    std::optional<std::vector<ListedWave>> waves; // when asked for
};

// How many marker pixels the text form lists unless asked for all.
inline constexpr std::size_t kListedMarkers = 20;

// The survey of the picture whose rows come from rows (a file a band at a time, PictureFileRows,
// or a picture in memory), holding only a band of its map at a time, and with withWaves the rows a
// wave can reach from the band's markers. withWaves adds every wave of the picture, by the
// editor's rule: the marker index of the picture as read, in the order of y then x. Rows handed
// over as repeats of one row without markers (the rows a file cut short lacks) are counted, not
// mapped one by one. keptMarkers: how many markers are listed (the first ones; all with waves).
// Fails as reading the picture fails.
MapSurvey Survey(PictureRows& rows, bool withWaves = false, std::size_t keptMarkers = SIZE_MAX);
// "2 waves have notes: on land 1, no path 1", or empty when none has any.
std::string NotesSummary(const std::vector<ListedWave>& waves);
std::string AsText(const MapSurvey& s, bool allMarkers = false);
std::string AsJson(const MapSurvey& s);

} // namespace tidemoor::maptool
