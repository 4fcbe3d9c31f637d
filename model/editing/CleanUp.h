#pragma once

#include "model/core/Color.h"
#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/BlueWater.h"

#include <cstdint>
#include <vector>

namespace tidemoor {

// How a scan is turned into land and water: a pixel within tolerance (RGB distance, 0 to 441)
// of the water or the land colour takes the nearer one's kind; a pixel farther than that from
// both, and from every mix of the two (a blend on a coast is no dirt), is a speck and takes the
// kind of what surrounds it: the kind on both sides of it along a line through it, which lets a
// canal or a pier run on under a blot, or else the kind most of the square around it has. A
// pixel about as near one as the other is noise on a coast or a pale sea: it too is decided
// with its surroundings, where its own colour counts most, so that a lone misleading pixel
// follows its neighbours while a feature three pixels wide keeps its kind.
// The farthest two colours can be: sqrt(3 x 255^2), rounded down.
inline constexpr int kMaxCleanTolerance = 441;

struct CleanSettings {
    TColor water = clBlue;
    TColor land = clWhite;
    int tolerance = 0;
    friend bool operator==(const CleanSettings&, const CleanSettings&) = default;
};

enum class CleanKind : std::uint8_t { Land, Water };

// The settings found in the picture: its most common light colour as land, its most common
// bluish colour as water, each refined to the mean of the pixels nearest it, and a tolerance
// that holds nearly all of both clusters' pixels but stays short of halfway between them.
CleanSettings AutoCleanSettings(const RasterImage& raster);

// What the clean makes of each pixel, one byte a pixel: the only per-pixel memory of a clean or
// of a preview. The waves are found once; the rest is decided in bands of rows, so that a
// preview can show the rows that are ready and a change of the settings decides again without
// looking for the waves again.
//
// The pixels of waves keep their bits: a marker pixel (an exact marker colour) that is not part
// of a stray cluster (StrayClusters.h), and the exact path red 8-connected to it through path
// red. Every other pixel, exact editor colours of stray clusters included, becomes water or land.
class CleanPlan {
public:
    enum Outcome : std::uint8_t { Land = 0, Water = 1, Wave = 2 };

    // Finds the waves (a whole pass). Until a row is decided its other pixels read as Land.
    explicit CleanPlan(const RasterImage& picture);

    // Decides rows [top, bottom) (clipped to the picture) for settings. Bands that do not overlap
    // may be decided on different threads at once: a band reads its neighbours' colours, a few
    // rows above and below, and writes only its own rows, so the bytes are the same whatever the
    // banding. picture is the one the plan was made from.
    void Decide(const RasterImage& picture, const CleanSettings& settings, std::int32_t top,
                std::int32_t bottom);

    Outcome At(std::int32_t x, std::int32_t y) const {
        return Outcome(outcomes_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]);
    }
    // Width() Outcome values.
    const std::uint8_t* Row(std::int32_t y) const {
        return outcomes_.data() + std::size_t(y) * std::size_t(width_);
    }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The markers of the waves kept.
    std::uint64_t KeptMarkers() const { return keptMarkers_; }

private:
    // The fill marks its area in the same bytes.
    friend bool FloodFill(RasterImage&, Point, CleanKind, int, BlueWaterWatcher*);
    std::uint8_t* MutableRow(std::int32_t y) {
        return outcomes_.data() + std::size_t(y) * std::size_t(width_);
    }
    void FindWaves(const RasterImage& picture);

    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> outcomes_;
    std::uint64_t keptMarkers_ = 0;
};

// Decides every row of plan for settings, in bands on threads when it can start them (one thread
// otherwise): the bytes are the same either way.
void DecidePlan(CleanPlan& plan, const RasterImage& picture, const CleanSettings& settings);

// Counts of a decided plan: land, water and wave pixels, and the waves kept (by their markers).
struct CleanCounts {
    std::uint64_t land = 0, water = 0, wavePixels = 0, waves = 0;
    friend bool operator==(const CleanCounts&, const CleanCounts&) = default;
};
CleanCounts CountPlan(const CleanPlan& plan);

// Writes a decided plan into the picture it was made from: Land as white, Water as water blue,
// Wave pixels untouched. The watcher is shown every row that changed, as the blue-water pass
// shows its pieces; a watcher that throws ends it with that row as it was. Throws
// std::invalid_argument, changing nothing, for an indexed picture whose table lacks exact water
// blue or white (it is promoted first: IndexedPromotion.h, CleanColors) or a plan of another size.
void ApplyPlan(RasterImage& picture, const CleanPlan& plan, BlueWaterWatcher* watcher = nullptr);

// The whole clean: the plan, every row decided (in bands, on threads when it can start them) and
// applied; byte for byte what CleanPlan + Decide of any banding + ApplyPlan give. An indexed
// picture that cannot hold water blue and white exactly is promoted first (with a watcher, the
// caller promotes it first, as the watcher records one format).
void CleanUp(RasterImage& raster, const CleanSettings& settings,
             BlueWaterWatcher* watcher = nullptr);

// Fills the 4-connected area of colours within tolerance of the clicked pixel's colour with
// water blue or white; wave pixels stop the fill and stay. Returns false, changing nothing, for
// a point outside the picture or on a wave pixel. Promotes as CleanUp does.
bool FloodFill(RasterImage& raster, Point at, CleanKind kind, int tolerance,
               BlueWaterWatcher* watcher = nullptr);

// The tolerance --clean would choose for this picture: AutoCleanSettings(raster).tolerance.
int DefaultFillTolerance(const RasterImage& raster);

} // namespace tidemoor
