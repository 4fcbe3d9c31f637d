#pragma once

#include "document/WaveSettings.h"

namespace tidemoor::document {

// The panel's side of a click, set by the test between clicks.
struct FakeSettings final : WaveSettings {
    int direction = 0;
    int length = 1;
    int DirectionIndex() const override { return direction; }
    int WaveLength() override { return length; }
};

} // namespace tidemoor::document
