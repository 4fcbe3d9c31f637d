#pragma once

// Maps of map palette indices drawn in text, and the stray markers the map's own scan finds in
// them, for the tests of the stray-cluster rule.
#include "model/editing/WaveDirection.h"
#include "model/map/StrayMarkers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tidemoor::testing {

// '#' land, '.' water, 'r' wave path, 'x' another index (black), '0'..'7' the marker of that
// direction index.
struct TextMap {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> indices;
};

inline TextMap ParseTextMap(const std::vector<std::string>& rows) {
    TextMap m;
    m.height = static_cast<std::int32_t>(rows.size());
    m.width = rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size());
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), std::size_t(m.width));
        for (const char c : row) {
            if (c >= '0' && c <= '7')
                m.indices.push_back(
                    std::uint8_t(kWaveDirections[std::size_t(c - '0')].paletteEntry));
            else
                m.indices.push_back(c == '#' ? 0 : c == '.' ? 1 : c == 'r' ? 16 : 10);
        }
    }
    return m;
}

// The stray markers StrayMarkerScan finds, the rows given top row first.
inline DirectionCounts ScanStray(const TextMap& m) {
    StrayMarkerScan scan(m.width);
    for (std::int32_t y = 0; y < m.height; ++y)
        scan.AddRow(m.indices.data() + std::size_t(y) * std::size_t(m.width));
    scan.Finish();
    return scan.Stray();
}

} // namespace tidemoor::testing
