#pragma once

// An indexed picture holds only the colours of its table: a colour it lacks is stored as the
// nearest entry, which on a map is another class of pixel (a light blue becomes a direction
// marker, red a shade of land). So the first edit that must write a colour the table does not
// hold exactly turns the picture into a 24-bit one of the same colours, and the map still gives
// every pixel that edit did not touch the index the indexed picture would have given it.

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
// depth and table as the IndexedOrigin (a direct raster comes back as it is). Throws
// std::bad_alloc when there is no memory for it; raster is untouched either way.
RasterImage PromotedToDirect(const RasterImage& raster);

// The 24-bit picture that takes raster's place for an edit that writes colors, or none when
// raster holds them exactly. Throws std::bad_alloc as PromotedToDirect does.
std::optional<RasterImage> PromotionFor(const RasterImage& raster, std::span<const TColor> colors);

// Makes raster a 24-bit picture when it cannot hold colors exactly. Returns whether it did.
bool PromoteFor(RasterImage& raster, std::span<const TColor> colors);

} // namespace tidemoor
