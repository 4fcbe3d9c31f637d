#pragma once

#include <cstdint>

namespace tidemoor::document {

// What a press on the map does instead of placing a wave: the Clean Up window's tools. At most
// one is armed, and never together with Add Wave.
enum class MapTool : std::uint8_t { None, PickWater, PickLand, FillWater, FillLand };

} // namespace tidemoor::document
