#pragma once

#include <cstdint>

namespace tidemoor::document {

// The tool that is on, at most one: Place Waves keeps Add Wave armed from one wave to the next;
// the Clean Up window's picks and fills take a press on the map instead of a wave, never
// together with Add Wave.
enum class MapTool : std::uint8_t { None, PlaceWaves, PickWater, PickLand, FillWater, FillLand };

// Whether a press on the map goes to the tool rather than to wave placement.
constexpr bool TakesMapPress(MapTool tool) {
    return tool != MapTool::None && tool != MapTool::PlaceWaves;
}

} // namespace tidemoor::document
