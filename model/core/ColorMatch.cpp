#include "model/core/ColorMatch.h"

namespace tidemoor {

int NearestColorIndex(const TColor* table, std::size_t count, TColor c) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < count; ++i) {
        const int d = ColorDistance(table[i], c);
        // Strictly smaller only: the lowest index keeps a tie, and an exact entry (distance 0)
        // can never be beaten.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

} // namespace tidemoor
