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

using Step = std::variant<QuickWave, CustomWave, EraseLast, BlueWater>;

// A direction by index 0..7 or by name in any letter case ("north-east").
const WaveDirection* ParseDirection(const std::string& text);

// The step an option names, taking its argument when it has one; std::nullopt with a reason in
// error when the option or its argument is not valid.
std::optional<Step> ParseStep(const std::string& option, const std::string* argument,
                              bool& usedArgument, std::string& error);

} // namespace tidemoor::maptool
