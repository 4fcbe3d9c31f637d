#pragma once

#include "model/core/Geometry.h"
#include "model/editing/CleanUp.h"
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

// Land and water from the scan: with the settings given, or those found in the picture as it is at
// this step.
struct Clean {
    std::optional<CleanSettings> given;
};
// The area around a point filled with one kind; without a tolerance, the one --clean would find.
struct Fill {
    CleanKind kind;
    Point at;
    std::optional<int> tolerance;
};

using Step = std::variant<QuickWave, CustomWave, EraseLast, BlueWater, RemoveWave, Clean, Fill>;

// A direction by index 0..7, by name or by short name in any letter case ("north-east", "NE").
const WaveDirection* ParseDirection(const std::string& text);

// The step an option names, taking its argument when it has one; std::nullopt with a reason in
// error when the option or its argument is not valid.
std::optional<Step> ParseStep(const std::string& option, const std::string* argument,
                              bool& usedArgument, std::string& error);

} // namespace tidemoor::maptool
