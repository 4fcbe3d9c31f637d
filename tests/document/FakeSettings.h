#pragma once

#include "document/MapDocument.h"
#include "document/WaveSettings.h"

#include <gtest/gtest.h>

namespace tidemoor::document {

// The panel's side of a click, set by the test between clicks.
struct FakeSettings final : WaveSettings {
    int direction = 0;
    int length = 1;
    int DirectionIndex() const override { return direction; }
    int WaveLength() override { return length; }
};

// A quick wave in this direction and length, placed with a click at at.
inline void PlaceWave(MapDocument& d, FakeSettings& settings, int direction, int length, Point at) {
    settings.direction = direction;
    settings.length = length;
    d.ArmAddWave();
    ASSERT_EQ(d.ClickOnMap(at), ClickOutcome::WaveCompleted);
}

} // namespace tidemoor::document
