#pragma once

#include "model/core/RasterImage.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tidemoor {

// The embedded pictures, by name: ID_BMP1..ID_BMP8 (the direction arrows), ID_PAL (the sample
// map) and MAINICON. Each is a device-independent bitmap (a BMP without its file header); the
// icon too, as a plain 32 x 32 8-bit picture, so LoadResourcePicture gives it as a raster.
// Returns an empty span for a name with no picture.
std::span<const std::uint8_t> FindResourcePicture(std::string_view name);

// Loads the named picture into raster. A name with no picture fails with Exception of kind
// ResourceMissing, "Resource <name> not found", before raster is touched.
void LoadResourcePicture(std::string_view name, RasterImage& raster);

} // namespace tidemoor
