#include "model/editing/CleanUp.h"

#include "model/editing/WaveDirection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace tidemoor {
namespace {

// What each pixel is while the picture is cleaned: one byte a pixel, the only memory the pass
// takes beyond the picture (and a row and the stacks of marker clusters and fills).
enum : std::uint8_t {
    kLand = 0,
    kWater = 1,
    kSpeck = 2,
    kWave = 3,
    kMarker = 4,
    kSeen = 5,
    kSpeckLand = 6,
    kSpeckWater = 7
};

class KindMap {
public:
    explicit KindMap(const RasterImage& raster)
        : width_(raster.Width()), height_(raster.Height()),
          kinds_(std::size_t(width_) * std::size_t(height_), kLand) {}
    std::uint8_t& At(std::int32_t x, std::int32_t y) {
        return kinds_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }
    bool Is(std::int32_t x, std::int32_t y, std::uint8_t kind) {
        return x >= 0 && y >= 0 && x < width_ && y < height_ && At(x, y) == kind;
    }

private:
    std::int32_t width_, height_;
    std::vector<std::uint8_t> kinds_;
};

TColor PixelColor(const RasterImage& raster, std::int32_t x, std::int32_t y) {
    if (raster.BitsPerPixel() == 24) {
        const std::uint8_t* p = raster.Row(y) + std::size_t(x) * 3;
        return MakeColor(p[2], p[1], p[0]);
    }
    return raster.ReadPixel(x, y);
}

// Marks the wave pixels kWave and every other pixel kLand; the markers of stray clusters are
// cleaned like any pixel, as the map's stray rule says.
void MarkWaves(const RasterImage& raster, KindMap& kinds) {
    const std::int32_t width = raster.Width();
    const std::int32_t height = raster.Height();
    bool any = false;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            if (DirectionOfMarker(PixelColor(raster, x, y)) != nullptr) {
                kinds.At(x, y) = kMarker;
                any = true;
            }
    if (!any)
        return;
    std::vector<Point> cluster, stack;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            if (kinds.At(x, y) != kMarker)
                continue;
            cluster.clear();
            stack.assign(1, Point{x, y});
            kinds.At(x, y) = kSeen;
            while (!stack.empty()) {
                const Point p = stack.back();
                stack.pop_back();
                cluster.push_back(p);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (kinds.Is(p.x + dx, p.y + dy, kMarker)) {
                            kinds.At(p.x + dx, p.y + dy) = kSeen;
                            stack.push_back(Point{p.x + dx, p.y + dy});
                        }
            }
            auto solid = [&](Point p) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (!kinds.Is(p.x + dx, p.y + dy, kSeen))
                            return false;
                return true;
            };
            const bool stray = std::any_of(cluster.begin(), cluster.end(), solid);
            for (const Point p : cluster)
                kinds.At(p.x, p.y) = stray ? kLand : kWave;
        }
    // The path red each kept marker starts, along its direction.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            if (kinds.At(x, y) != kWave)
                continue;
            const WaveDirection* d = DirectionOfMarker(PixelColor(raster, x, y));
            if (d == nullptr)
                continue;
            for (std::int32_t px = x + d->dx, py = y + d->dy;
                 raster.Contains(px, py) && PixelColor(raster, px, py) == clRed &&
                 kinds.At(px, py) == kLand;
                 px += d->dx, py += d->dy)
                kinds.At(px, py) = kWave;
        }
}

std::uint8_t Classify(TColor c, const CleanSettings& s, int tolerance2) {
    // The editor's own water and land stay what they are: a fill before a clean holds, and a
    // clean done twice changes nothing the second time.
    if (c == clBlue)
        return kWater;
    if (c == clWhite)
        return kLand;
    const int toWater = ColorDistance(c, s.water);
    const int toLand = ColorDistance(c, s.land);
    if (std::min(toWater, toLand) > tolerance2)
        return kSpeck;
    return toWater < toLand ? kWater : kLand;
}

// The kind most of a speck's classified neighbours have, looked for in ever wider squares; the
// nearer colour where none is near.
std::uint8_t SpeckKind(KindMap& kinds, const RasterImage& raster, std::int32_t x, std::int32_t y,
                       const CleanSettings& s) {
    for (std::int32_t r : {1, 2, 4}) {
        int land = 0, water = 0;
        for (std::int32_t dy = -r; dy <= r; ++dy)
            for (std::int32_t dx = -r; dx <= r; ++dx) {
                land += kinds.Is(x + dx, y + dy, kLand);
                water += kinds.Is(x + dx, y + dy, kWater);
            }
        if (land != water)
            return water > land ? kWater : kLand;
    }
    const TColor c = PixelColor(raster, x, y);
    return ColorDistance(c, s.water) < ColorDistance(c, s.land) ? kWater : kLand;
}

// Writes each pixel's kind as water blue or white, a row at a time, showing the watcher each row
// that changed; a watcher that throws ends it with that row as it was.
void WriteKinds(RasterImage& raster, KindMap& kinds, BlueWaterWatcher* watcher) {
    const std::int32_t width = raster.Width();
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(raster.BitsPerPixel()) + 7) / 8;
    const std::uint32_t blue =
        raster.IsIndexed() ? raster.NearestIndex(clBlue) : raster.EncodeDirect(clBlue);
    const std::uint32_t white =
        raster.IsIndexed() ? raster.NearestIndex(clWhite) : raster.EncodeDirect(clWhite);
    std::vector<std::uint8_t> before;
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        std::uint8_t* row = raster.Row(y);
        before.assign(row, row + rowBytes);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t k = kinds.At(x, y);
            if (k == kWater || k == kSpeckWater)
                raster.WriteRaw(x, y, blue);
            else if (k == kLand || k == kSpeckLand)
                raster.WriteRaw(x, y, white);
        }
        if (watcher == nullptr || std::equal(before.begin(), before.end(), row))
            continue;
        try {
            watcher->Piece(y, 0, width, before.data(), row);
        } catch (...) {
            std::copy(before.begin(), before.end(), row);
            throw;
        }
    }
}

int Squared(int tolerance) {
    const int t = std::clamp(tolerance, 0, 442);
    return t * t;
}

} // namespace

CleanSettings AutoCleanSettings(const RasterImage& raster) {
    CleanSettings settings;
    if (raster.IsEmpty())
        return settings;
    // A coarse histogram (4 bits a channel) over about a million pixels spread over the picture.
    const std::int64_t pixels = std::int64_t(raster.Width()) * raster.Height();
    const std::int32_t step =
        std::max<std::int32_t>(1, std::int32_t(std::sqrt(double(pixels) / 1e6)));
    std::vector<TColor> sample;
    std::array<std::uint32_t, 4096> bins{};
    for (std::int32_t y = 0; y < raster.Height(); y += step)
        for (std::int32_t x = 0; x < raster.Width(); x += step) {
            const TColor c = PixelColor(raster, x, y);
            sample.push_back(c);
            ++bins[std::size_t((RedOf(c) >> 4) | ((GreenOf(c) >> 4) << 4) |
                               ((BlueOf(c) >> 4) << 8))];
        }
    auto centre = [](std::size_t bin) {
        return MakeColor(std::uint8_t((bin & 15) * 16 + 8),
                         std::uint8_t(((bin >> 4) & 15) * 16 + 8),
                         std::uint8_t((bin >> 8) * 16 + 8));
    };
    std::size_t landBin = 4095, waterBin = 0x0F00;
    std::uint32_t landCount = 0, waterCount = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        const TColor c = centre(bin);
        const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
        const bool bluish = b >= r + 24 && b >= g;
        if (!bluish && r + g + b >= 3 * 168 && bins[bin] > landCount) {
            landBin = bin;
            landCount = bins[bin];
        }
        if (bluish && bins[bin] > waterCount) {
            waterBin = bin;
            waterCount = bins[bin];
        }
    }
    TColor land = centre(landBin), water = centre(waterBin);
    // Two rounds of two means, each over the pixels nearer it and not far from either.
    for (int round = 0; round < 3; ++round) {
        std::array<std::int64_t, 8> sum{};
        const int reach = std::max(ColorDistance(land, water) / 4, 24 * 24);
        for (const TColor c : sample) {
            const int dl = ColorDistance(c, land), dw = ColorDistance(c, water);
            if (std::min(dl, dw) > reach)
                continue;
            const std::size_t k = dw < dl ? 4 : 0;
            sum[k] += RedOf(c);
            sum[k + 1] += GreenOf(c);
            sum[k + 2] += BlueOf(c);
            ++sum[k + 3];
        }
        auto mean = [&](std::size_t k, TColor old) {
            if (sum[k + 3] == 0)
                return old;
            const std::int64_t n = sum[k + 3];
            return MakeColor(std::uint8_t((sum[k] + n / 2) / n),
                             std::uint8_t((sum[k + 1] + n / 2) / n),
                             std::uint8_t((sum[k + 2] + n / 2) / n));
        };
        land = mean(0, land);
        water = mean(4, water);
    }
    // The distance that holds 99 % of each cluster's near pixels, short of halfway between them.
    const int between = int(std::sqrt(double(ColorDistance(land, water))));
    std::array<std::vector<std::uint32_t>, 2> spread{std::vector<std::uint32_t>(443),
                                                     std::vector<std::uint32_t>(443)};
    std::array<std::uint32_t, 2> counts{};
    for (const TColor c : sample) {
        const int dl = ColorDistance(c, land), dw = ColorDistance(c, water);
        const std::size_t k = dw < dl ? 1 : 0;
        const int d = int(std::sqrt(double(std::min(dl, dw))));
        if (d > between / 2)
            continue;
        ++spread[k][std::size_t(d)];
        ++counts[k];
    }
    int tolerance = 16;
    for (std::size_t k = 0; k < 2; ++k) {
        std::uint32_t seen = 0;
        for (std::size_t d = 0; d < spread[k].size(); ++d) {
            seen += spread[k][d];
            if (seen * 100 >= counts[k] * 99) {
                tolerance = std::max(tolerance, int(d) + 4);
                break;
            }
        }
    }
    settings.land = land;
    settings.water = water;
    settings.tolerance = std::clamp(tolerance, 0, std::max(between / 2, 0));
    return settings;
}

void CleanUp(RasterImage& raster, const CleanSettings& settings, BlueWaterWatcher* watcher) {
    if (raster.IsEmpty())
        return;
    KindMap kinds(raster);
    MarkWaves(raster, kinds);
    const int tolerance2 = Squared(settings.tolerance);
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            if (kinds.At(x, y) == kLand)
                kinds.At(x, y) = Classify(PixelColor(raster, x, y), settings, tolerance2);
    // Specks are decided from the classified pixels alone, so the order they are met in does not
    // matter: each decided one is marked with a kind of its own, which the neighbours' counts pass
    // over, and no list of them is kept.
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            if (kinds.At(x, y) == kSpeck)
                kinds.At(x, y) =
                    SpeckKind(kinds, raster, x, y, settings) == kWater ? kSpeckWater : kSpeckLand;
    WriteKinds(raster, kinds, watcher);
}

bool FloodFill(RasterImage& raster, Point at, CleanKind kind, int tolerance,
               BlueWaterWatcher* watcher) {
    if (!raster.Contains(at.x, at.y))
        return false;
    KindMap kinds(raster);
    MarkWaves(raster, kinds);
    if (kinds.At(at.x, at.y) == kWave)
        return false;
    const TColor clicked = PixelColor(raster, at.x, at.y);
    const int tolerance2 = Squared(tolerance);
    const std::uint8_t fill = kind == CleanKind::Water ? kWater : kLand;
    // Every pixel not filled keeps its bits: it is marked a wave pixel for the write.
    const std::uint8_t keep = kWave;
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            if (kinds.At(x, y) == kLand)
                kinds.At(x, y) = kSpeck;
    std::vector<Point> stack{at};
    kinds.At(at.x, at.y) = fill;
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        for (const Point n :
             {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1}, Point{p.x, p.y - 1}})
            if (kinds.Is(n.x, n.y, kSpeck) &&
                ColorDistance(PixelColor(raster, n.x, n.y), clicked) <= tolerance2) {
                kinds.At(n.x, n.y) = fill;
                stack.push_back(n);
            }
    }
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            if (kinds.At(x, y) == kSpeck)
                kinds.At(x, y) = keep;
    WriteKinds(raster, kinds, watcher);
    return true;
}

} // namespace tidemoor
