#pragma once

#include "model/editing/WaveDirection.h"

#include <optional>

class QKeyEvent;

namespace tidemoor::ui {

// The direction a digit key stands for, in the numeric keypad's layout (8 North, 9 North-East,
// 6 East, 3 South-East, 2 South, 1 South-West, 4 West, 7 North-West), from the number row or the
// keypad with Num Lock on; none for 5, any other key, or a digit with Ctrl or Alt.
const WaveDirection* DirectionOfKey(const QKeyEvent& key);

// The change of a one-click wave's length a bracket key stands for: "]" +1, "[" -1, and "}" +10,
// "{" -10 (Shift with the same keys, matched by the key so that any layout's Shift+] counts);
// none for any other key.
std::optional<int> LengthStepOfKey(const QKeyEvent& key);

} // namespace tidemoor::ui
