#pragma once

// An indexed picture holds only the colours of its table: a colour it lacks is stored as the
// nearest entry, which on a map is another class of pixel (a light blue becomes a direction
// marker, red a shade of land). So an edit that must write a colour the table does not hold
// exactly first makes room for it: an index no pixel holds takes the colour, and the picture
// stays as it is; without one a 1- or 4-bit picture widens to 8 bits, and only a full 8-bit one
// becomes a 24-bit picture of the same colours. Either way the picture remembers its own table
// (IndexedOrigin), so the map still gives every pixel that edit did not touch the index the
// picture as imported would have given it.

#include "model/core/Color.h"
#include "model/core/RasterImage.h"
#include "model/editing/WavePlacement.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace tidemoor {

// Whether writing each of colors keeps it exactly: always on a direct picture, and on an indexed
// one when its table holds the colour itself.
bool HoldsExactly(const RasterImage& raster, std::span<const TColor> colors);

// What each edit writes, for the editor's steps and the batch tool's alike (without memory of
// their own: an edit that runs out of memory must not fail before it starts). A wave: path red
// and its marker.
std::array<TColor, 2> WaveColors(const WavePlan& plan);
// Delete Last Wave, and the removal of a wave found in the picture: water blue.
std::array<TColor, 1> PaintOverColors();

// Clean Up and Fill: water blue and white.
std::array<TColor, 2> CleanColors();
// The colours the blue-water pass would write on this picture: water blue when some pixel value
// it reads can be bluish (on an indexed picture: a table entry that is bluish and is not water
// blue already), none otherwise.
std::vector<TColor> BlueWaterColors(const RasterImage& raster);

// The 24-bit picture with the same colour at every pixel of an indexed raster, remembering its
// depth and table as the IndexedOrigin, or the origin raster has (a direct raster comes back as
// it is). Throws
// std::bad_alloc when there is no memory for it; raster is untouched either way.
RasterImage PromotedToDirect(const RasterImage& raster);

// The 8-bit picture with the same indices and table as a 1- or 4-bit raster, remembering it as
// PromotedToDirect does (any other raster comes back as it is). Throws
// std::bad_alloc when there is no memory for it.
RasterImage WidenedToEight(const RasterImage& raster);

// Gives an indexed raster a new table, its pixels left alone; the first time, its own table
// becomes its IndexedOrigin.
void TakeTable(RasterImage& raster, std::vector<TColor> table);

// How a picture comes to hold the colours an edit writes.
enum class TableRoom {
    Held,       // it holds them already (a direct picture always does)
    NewEntries, // indices no pixel holds take them; nothing else changes
    Widened,    // a 1- or 4-bit picture becomes 8-bit, and indices past its old ones take them
    Direct,     // an 8-bit picture with too few free indices becomes 24-bit
};

struct FormatChange {
    TableRoom room = TableRoom::Held;
    // NewEntries and Widened: the table after, each lacking colour at an index no pixel holds,
    // past the table's end first (entries skipped on the way are black, as they read already),
    // then the lowest unused entry.
    std::vector<TColor> table;
};

// What an edit that writes colors must do to raster first: one pass over its indices when a
// colour is lacking, none otherwise.
FormatChange FormatChangeFor(const RasterImage& raster, std::span<const TColor> colors);

// The picture change makes of raster in place of it (Widened, Direct; raster is untouched), or
// none when raster stays itself (Held, NewEntries: see TakeTable). Throws std::bad_alloc.
std::optional<RasterImage> ChangedPicture(const RasterImage& raster, const FormatChange& change);

// Makes raster hold colors exactly, as the editor's edits do (the batch tool's road). Returns
// whether raster changed. Throws std::bad_alloc.
bool PromoteFor(RasterImage& raster, std::span<const TColor> colors);

} // namespace tidemoor
