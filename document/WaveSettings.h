#pragma once

namespace tidemoor::document {

// Where the next wave's direction and length come from (the settings panel). The document asks at
// the moment of the click, so it never holds a copy that could drift from the controls.
class WaveSettings {
public:
    virtual ~WaveSettings() = default;
    // The chosen direction, 0..7, or -1 when none is chosen.
    virtual int DirectionIndex() const = 0;
    // The length of a one-click wave.
    virtual int WaveLength() = 0;
};

} // namespace tidemoor::document
