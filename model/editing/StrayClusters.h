#pragma once

#include <cstdint>

namespace tidemoor {

// The stray-cluster rule, the one the map's check (model/map/StrayMarkers.h), the marker index
// and the clean all keep:
//
// Marker pixels form clusters of 8-connected pixels. A cluster is stray when it holds a solid
// 3 x 3 square of markers, that is a marker whose eight neighbours are markers too (a pixel at
// the picture's edge has neighbours outside it, which are no markers); every marker of a stray
// cluster is stray. A wave puts one marker at its start, so waves alone make such a square only
// where nine of their surviving markers fill it: waves of any length placed one by one, side by
// side in a row or in two adjacent rows, or crossing one another never do, while a picture's
// shades of marker colours make solid areas.
//
// Its marking form, for a grid of one byte a cell (width x height, row after row): every cell
// holding marker that belongs to a stray cluster is set to stray (which must differ from marker);
// no other cell changes. Linear in the cells; the only memory is the fill's stack of row spans.
void MarkStrayClusters(std::uint8_t* cells, std::int32_t width, std::int32_t height,
                       std::uint8_t marker, std::uint8_t stray);

} // namespace tidemoor
