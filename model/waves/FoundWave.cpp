#include "model/waves/FoundWave.h"

#include "model/editing/SegmentPixels.h"
#include "model/map/MapPalette.h"
#include "model/map/StrayMarkers.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace tidemoor {

namespace {

constexpr int kMaxFoundLength = 1 + kMaxFoundRun;

// A slope as an exact fraction (den > 0): its ends come from pixel edges, (2j +- 1) / 2k, so
// numerators and denominators stay within a few thousand.
struct Slope {
    std::int64_t num, den;
};
bool Less(Slope a, Slope b) {
    return a.num * b.den < b.num * a.den;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a / b - ((a % b != 0 && a < 0) ? 1 : 0);
}

// The slopes s in [lo, hi) of the lines from the marker whose pixels so far are all red.
struct Slopes {
    Slope lo, hi;
};

// The segments from the marker along one half axis: the major coordinate grows by sign a step,
// the minor one is round(k s) at step k, with halves up, as SegmentPixels.h rounds: a segment of
// n pixels ending minor offset m away has the slope m / n.
class HalfAxisSearch {
public:
    HalfAxisSearch(std::int32_t width, std::int32_t height, const MapIndexAt& indexAt, Point marker,
                   bool xMajor, int sign)
        : width_(width), height_(height), indexAt_(indexAt), marker_(marker), xMajor_(xMajor),
          sign_(sign) {
        // x-major segments take the diagonals (|dx| = |dy|), as the segment rule does; the top
        // slope 1 is kept with an end a little past it that no step below 500 can tell from it.
        live_.push_back(xMajor ? Slopes{{-1, 1}, {4 * kMaxFoundLength + 1, 4 * kMaxFoundLength}}
                               : Slopes{{-1, 1}, {1, 1}});
    }

    // Keeps the slopes whose pixel at step k is red; false when none are left.
    bool Step(std::int64_t k) {
        next_.clear();
        for (const Slopes& s : live_) {
            // The minor offsets j whose pixel cell [(2j - 1) / 2k, (2j + 1) / 2k) meets [lo, hi).
            const std::int64_t first = FloorDiv(2 * k * s.lo.num + s.lo.den, 2 * s.lo.den);
            const std::int64_t last = FloorDiv(2 * k * s.hi.num + s.hi.den - 1, 2 * s.hi.den);
            std::int64_t runStart = 0;
            bool inRun = false;
            for (std::int64_t j = first; j <= last + 1; ++j) {
                const bool red = j <= last && Red(k, j);
                if (red && !inRun) {
                    runStart = j;
                    inRun = true;
                } else if (!red && inRun) {
                    inRun = false;
                    const Slope lo{2 * runStart - 1, 2 * k}, hi{2 * (j - 1) + 1, 2 * k};
                    next_.push_back({Less(s.lo, lo) ? lo : s.lo, Less(hi, s.hi) ? hi : s.hi});
                }
            }
        }
        live_.swap(next_);
        return !live_.empty();
    }

    // The end of the n-pixel segment along the live slopes nearest to target, by the header's
    // order, or false when no live slope is m / n for an integer m.
    bool NearestEnd(std::int64_t n, Point target, Point& end) const {
        const std::int64_t targetMinor = (xMajor_ ? target.y : target.x) - MinorOrigin();
        bool found = false;
        for (const Slopes& s : live_) {
            // Integers m with lo <= m / n < hi.
            const std::int64_t low = std::max(-FloorDiv(-n * s.lo.num, s.lo.den), -n);
            const std::int64_t high = std::min(FloorDiv(n * s.hi.num - 1, s.hi.den), n);
            if (low > high)
                continue;
            const Point candidate = EndAt(n, std::clamp(targetMinor, low, high));
            if (!found || Before(candidate, end, target)) {
                end = candidate;
                found = true;
            }
        }
        return found;
    }

    static bool Before(Point a, Point b, Point target) {
        const auto key = [&](Point p) {
            const std::int64_t dx = std::int64_t(p.x) - target.x, dy = std::int64_t(p.y) - target.y;
            return std::make_tuple(dx * dx + dy * dy, p.y, p.x);
        };
        return key(a) < key(b);
    }

private:
    std::int64_t MinorOrigin() const { return xMajor_ ? marker_.y : marker_.x; }

    Point EndAt(std::int64_t n, std::int64_t minor) const {
        const std::int64_t major = (xMajor_ ? marker_.x : marker_.y) + sign_ * n;
        const std::int64_t other = MinorOrigin() + minor;
        return xMajor_ ? Point{std::int32_t(major), std::int32_t(other)}
                       : Point{std::int32_t(other), std::int32_t(major)};
    }

    bool Red(std::int64_t k, std::int64_t j) const {
        const std::int64_t major = (xMajor_ ? marker_.x : marker_.y) + sign_ * k;
        const std::int64_t minor = MinorOrigin() + j;
        const std::int64_t x = xMajor_ ? major : minor, y = xMajor_ ? minor : major;
        return x >= 0 && y >= 0 && x < width_ && y < height_ &&
               indexAt_(std::int32_t(x), std::int32_t(y)) == kMapPath;
    }

    std::int32_t width_, height_;
    const MapIndexAt& indexAt_;
    Point marker_;
    bool xMajor_;
    int sign_;
    std::vector<Slopes> live_, next_;
};

std::uint64_t Key(std::int32_t x, std::int32_t y) {
    return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x);
}

} // namespace

FoundPath FindWavePath(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                       const WaveDirection& direction) {
    return FindWavePathIn(picture.Width(), picture.Height(), marker, direction,
                          [&](std::int32_t x, std::int32_t y) { return map.At(picture, x, y); });
}

FoundPath FindWavePathIn(std::int32_t width, std::int32_t height, Point marker,
                         const WaveDirection& direction, const MapIndexAt& indexAt) {
    const auto targetOf = [&](std::int64_t n) {
        return Point{std::int32_t(marker.x + direction.dx * n),
                     std::int32_t(marker.y + direction.dy * n)};
    };
    FoundPath best{{marker, targetOf(1)}, 1};
    for (const bool xMajor : {true, false})
        for (const int sign : {+1, -1}) {
            HalfAxisSearch search(width, height, indexAt, marker, xMajor, sign);
            for (std::int64_t n = 2; n <= kMaxFoundLength && search.Step(n - 1); ++n) {
                Point end;
                if (n < best.length || !search.NearestEnd(n, targetOf(n), end))
                    continue;
                if (n > best.length || HalfAxisSearch::Before(end, best.path.end, targetOf(n)))
                    best = {{marker, end}, int(n)};
            }
        }
    return best;
}

int FoundWaveLength(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                    const WaveDirection& direction) {
    return FindWavePath(picture, map, marker, direction).length;
}

std::vector<Point> CrossedPixels(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                                 const Segment& path) {
    const auto isWave = [&](std::int32_t x, std::int32_t y) {
        return IsWaveIndex(map.At(picture, x, y));
    };
    std::vector<Point> pixels;
    std::unordered_set<std::uint64_t> onPath;
    ForEachSegmentPixel(picture.Width(), picture.Height(), path.start, path.end,
                        [&](std::int32_t x, std::int32_t y) {
                            pixels.push_back({x, y});
                            onPath.insert(Key(x, y));
                        });
    // Another path that meets this one, crossing it or running along it, leaves a wave pixel
    // beside it somewhere; without one the markers around need not be looked at. The marker is
    // never another path's (a found path's pixels after its own marker are red).
    bool touched = false;
    for (const Point p : pixels)
        for (std::int32_t dy = -1; dy <= 1 && !touched; ++dy)
            for (std::int32_t dx = -1; dx <= 1 && !touched; ++dx) {
                const std::int32_t x = p.x + dx, y = p.y + dy;
                touched = picture.Contains(x, y) && onPath.count(Key(x, y)) == 0 && isWave(x, y);
            }
    if (!touched)
        return {};
    std::unordered_set<std::uint64_t> open;
    PixelBox reach{picture.Width(), picture.Height(), 0, 0};
    for (const Point p : pixels) {
        if (p == marker)
            continue;
        open.insert(Key(p.x, p.y));
        reach = {std::min(reach.left, p.x), std::min(reach.top, p.y),
                 std::max(reach.right, p.x + 1), std::max(reach.bottom, p.y + 1)};
    }
    if (open.empty())
        return {};
    reach = {std::max(reach.left - kMaxFoundRun, 0), std::max(reach.top - kMaxFoundRun, 0),
             std::min(reach.right + kMaxFoundRun, picture.Width()),
             std::min(reach.bottom + kMaxFoundRun, picture.Height())};
    std::unordered_set<std::uint64_t> crossed;
    std::vector<std::uint8_t> row(std::size_t(reach.right - reach.left));
    for (std::int32_t y = reach.top; y < reach.bottom; ++y) {
        map.Span(picture, y, reach.left, reach.right, row.data());
        for (std::int32_t x = reach.left; x < reach.right; ++x) {
            const WaveDirection* other = DirectionOfMapIndex(row[std::size_t(x - reach.left)]);
            if (other == nullptr || Point{x, y} == marker)
                continue;
            const FoundPath found = FindWavePath(picture, map, {x, y}, *other);
            if (found.length == 1)
                continue;
            // A path whose red all lies on this one is no more than this one read from a marker
            // beside it or in line with it: it crosses nothing.
            std::vector<std::uint64_t> shared;
            bool ownRed = false;
            ForEachSegmentPixel(picture.Width(), picture.Height(), found.path.start, found.path.end,
                                [&](std::int32_t px, std::int32_t py) {
                                    if (open.count(Key(px, py)) != 0)
                                        shared.push_back(Key(px, py));
                                    else if (Point{px, py} != Point{x, y})
                                        ownRed = true;
                                });
            if (ownRed)
                crossed.insert(shared.begin(), shared.end());
        }
    }
    std::vector<Point> kept;
    for (const Point p : pixels)
        if (crossed.count(Key(p.x, p.y)) != 0)
            kept.push_back(p);
    return kept;
}

} // namespace tidemoor
