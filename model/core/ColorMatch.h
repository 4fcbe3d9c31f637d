#pragma once

#include "model/core/Color.h"

#include <cstddef>

namespace tidemoor {

// Index of the table entry nearest to c by squared RGB distance. An entry equal to c always
// wins, and among equally near entries the lowest index wins. An empty table gives 0.
int NearestColorIndex(const TColor* table, std::size_t count, TColor c);

} // namespace tidemoor
