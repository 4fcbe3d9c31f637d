#pragma once

#include "model/core/Geometry.h"
#include "model/editing/WaveDirection.h"

#include <optional>
#include <string>
#include <variant>

namespace tidemoor::maptool {

struct QuickWave {
    const WaveDirection* direction;
    int length;
    Point click;
};
struct CustomWave {
    const WaveDirection* direction;
    Point from;
    Point to;
};
struct EraseLast {};
struct BlueWater {};
// The wave whose marker is at this pixel, taken out by the found-wave rule (FoundWave.h).
struct RemoveWave {
    Point marker;
};

using Step = std::variant<QuickWave, CustomWave, EraseLast, BlueWater, RemoveWave>;

// A direction by index 0..7, by name or by short name in any letter case ("north-east", "NE").
const WaveDirection* ParseDirection(const std::string& text);

// The step an option names, taking its argument when it has one; std::nullopt with a reason in
// error when the option or its argument is not valid.
std::optional<Step> ParseStep(const std::string& option, const std::string* argument,
                              bool& usedArgument, std::string& error);

} // namespace tidemoor::maptool
