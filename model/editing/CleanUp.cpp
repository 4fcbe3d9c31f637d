#include "model/editing/CleanUp.h"

#include "model/core/ThreadStart.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/ScanlineFill.h"
#include "model/editing/StrayClusters.h"
#include "model/editing/WaveDirection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tidemoor {
namespace {

// The editor's exact colours a plan looks for, one bit each: the eight markers (bit = direction
// index), path red, water blue and white. A colour is one of them when the bits of its three
// channels share that bit.
constexpr unsigned kRedBit = 1U << kDirectionCount;
constexpr unsigned kBlueBit = kRedBit << 1;
constexpr unsigned kWhiteBit = kRedBit << 2;
constexpr unsigned kMarkerBits = kRedBit - 1;

struct ExactColors {
    std::array<std::uint16_t, 256> red{}, green{}, blue{};
    constexpr ExactColors() {
        for (const WaveDirection& d : kWaveDirections)
            Add(d.markerColor, 1U << unsigned(d.index));
        Add(clRed, kRedBit);
        Add(clBlue, kBlueBit);
        Add(clWhite, kWhiteBit);
    }
    constexpr void Add(TColor c, unsigned bit) {
        red[RedOf(c)] = std::uint16_t(red[RedOf(c)] | bit);
        green[GreenOf(c)] = std::uint16_t(green[GreenOf(c)] | bit);
        blue[BlueOf(c)] = std::uint16_t(blue[BlueOf(c)] | bit);
    }
    unsigned Of(TColor c) const {
        return unsigned(red[RedOf(c)] & green[GreenOf(c)] & blue[BlueOf(c)]);
    }
};
constexpr ExactColors kExact;

// What the plan's bytes hold while the waves are looked for, beside its outcomes.
enum : std::uint8_t { kMarkerCell = 3, kRedCell = 4, kStrayCell = 5, kFilledCell = 3 };

TColor PixelColor(const RasterImage& raster, std::int32_t x, std::int32_t y) {
    if (raster.BitsPerPixel() == 24) {
        const std::uint8_t* p = raster.Row(y) + std::size_t(x) * 3;
        return MakeColor(p[2], p[1], p[0]);
    }
    return raster.ReadPixel(x, y);
}

// The colours of row y, width of them.
void ReadColors(const RasterImage& raster, std::int32_t y, TColor* out) {
    const std::int32_t width = raster.Width();
    const std::uint8_t* row = raster.Row(y);
    if (raster.BitsPerPixel() == 24) {
        for (std::int32_t x = 0; x < width; ++x, row += 3)
            out[x] = MakeColor(row[2], row[1], row[0]);
    } else if (raster.BitsPerPixel() == 8) {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = raster.TableColor(row[x]);
    } else {
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = raster.ReadPixel(x, y);
    }
}

// Calls visit(x, colour) for every pixel of row y: straight from the bytes of a 24-bit row; other
// rows through buffer (width colours).
template <typename Visit>
void ForEachColor(const RasterImage& raster, std::int32_t y, std::vector<TColor>& buffer,
                  Visit visit) {
    const std::int32_t width = raster.Width();
    if (raster.BitsPerPixel() == 24) {
        const std::uint8_t* p = raster.Row(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3)
            visit(x, MakeColor(p[2], p[1], p[0]));
        return;
    }
    buffer.resize(std::size_t(width));
    ReadColors(raster, y, buffer.data());
    for (std::int32_t x = 0; x < width; ++x)
        visit(x, buffer[std::size_t(x)]);
}

// Runs work(top, bottom) over bands of rows [0, rows), on as many threads as pay for the pixels
// and can start; a band whose thread does not start is worked on the calling thread. A failure in
// a band is rethrown here once every thread has ended.
template <typename Work> void ForBands(std::int32_t rows, std::int32_t width, Work work) {
    constexpr std::int32_t kBandRows = 128;
    constexpr std::int64_t kPixelsPerThread = std::int64_t(1) << 20;
    const std::int64_t bands = (rows + kBandRows - 1) / kBandRows;
    const std::int32_t threads =
        ThreadsFor(std::int64_t(rows) * width, kPixelsPerThread, std::min<std::int64_t>(16, bands));
    std::atomic<std::int32_t> next{0};
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    auto run = [&](std::int32_t index) {
        try {
            for (;;) {
                const std::int32_t top = next.fetch_add(kBandRows);
                if (top >= rows)
                    return;
                work(top, std::min(rows, top + kBandRows));
            }
        } catch (...) {
            failures[std::size_t(index)] = std::current_exception();
            next.store(rows);
        }
    };
    std::vector<std::thread> helpers;
    for (std::int32_t index = 1; index < threads; ++index) {
        std::thread helper = StartThread([&run, index] { run(index); });
        if (!helper.joinable())
            break;
        helpers.push_back(std::move(helper));
    }
    run(0);
    for (std::thread& t : helpers)
        t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

int Squared(int tolerance) {
    const int t = std::clamp(tolerance, 0, 442);
    return t * t;
}

// How much a pixel's colour says water (positive) or land (negative), -126 to 126: by where it
// lies between the land and the water colour, saturated a quarter of the way from either, so only
// the middle half is doubtful. The editor's water blue and white say it fully (a fill before a
// clean holds). A speck, farther than the tolerance from both colours and from every mix of the
// two (a blend on a coast or in a thin feature is no dirt), says nothing, and an exact marker or
// path red neither: what surrounds them decides.
class Scores {
public:
    static constexpr int kFull = 126;
    explicit Scores(const CleanSettings& s)
        : water_(s.water), land_(s.land), tolerance2_(Squared(s.tolerance)),
          span2_(ColorDistance(s.water, s.land)), dr_(int(RedOf(s.water)) - int(RedOf(s.land))),
          dg_(int(GreenOf(s.water)) - int(GreenOf(s.land))),
          db_(int(BlueOf(s.water)) - int(BlueOf(s.land))) {
        // Sure a quarter of the way from either colour, unless the tolerance (the spread the
        // grain gives) reaches farther than that: then only beyond half the tolerance from the
        // middle, and when the two colours are that close, never.
        const float span = std::sqrt(float(span2_));
        const float tolerance = float(std::max(s.tolerance, 0));
        faint_ = span < 2 * tolerance;
        if (span2_ > 0)
            scale_ = 2.0F * float(kFull) * (faint_ ? span / (2 * tolerance) : 1.0F) / float(span2_);
    }
    // In whole numbers but for the last step: with d the colour's projection on the way from
    // land to water times the way's squared length, it lies at d / span2 along the way, and its
    // squared distance from the way is |c - land|^2 - d^2 / span2 between the ends.
    std::int16_t Of(TColor c) const {
        const unsigned exact = kExact.Of(c);
        if (exact != 0)
            return std::int16_t((exact & kBlueBit) != 0    ? kFull
                                : (exact & kWhiteBit) != 0 ? -kFull
                                                           : 0);
        const int r = int(RedOf(c)) - int(RedOf(land_));
        const int g = int(GreenOf(c)) - int(GreenOf(land_));
        const int b = int(BlueOf(c)) - int(BlueOf(land_));
        const std::int64_t d = std::int64_t(r * dr_ + g * dg_ + b * db_);
        const int toLand = r * r + g * g + b * b;
        bool speck = false;
        if (d <= 0)
            speck = toLand > tolerance2_;
        else if (d >= span2_)
            speck = ColorDistance(c, water_) > tolerance2_;
        else
            speck = std::int64_t(toLand) * span2_ - d * d > std::int64_t(tolerance2_) * span2_;
        if (speck)
            return 0;
        const float score = float(2 * d - span2_) * scale_;
        const float rounded = score + (score >= 0 ? 0.5F : -0.5F);
        return std::int16_t(std::clamp(int(rounded), -kFull, kFull));
    }
    // Whether the grain reaches farther than the way between the colours' middle and either.
    bool Faint() const { return faint_; }
    bool NearerWater(TColor c) const { return ColorDistance(c, water_) < ColorDistance(c, land_); }

private:
    TColor water_, land_;
    int tolerance2_, span2_;
    int dr_, dg_, db_;
    float scale_ = 0;
    bool faint_ = false;
};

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
    // The grain: how much each channel differs from the pixel beside it, whose median edges and
    // specks do not move.
    std::array<std::array<std::uint32_t, 256>, 3> steps{};
    std::uint32_t stepCount = 0;
    for (std::int32_t y = 0; y < raster.Height(); y += step)
        for (std::int32_t x = 0; x < raster.Width(); x += step) {
            const TColor c = PixelColor(raster, x, y);
            sample.push_back(c);
            if (x + 1 < raster.Width()) {
                const TColor n = PixelColor(raster, x + 1, y);
                ++steps[0][std::size_t(std::abs(RedOf(c) - RedOf(n)))];
                ++steps[1][std::size_t(std::abs(GreenOf(c) - GreenOf(n)))];
                ++steps[2][std::size_t(std::abs(BlueOf(c) - BlueOf(n)))];
                ++stepCount;
            }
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
    tolerance = std::clamp(tolerance, 0, std::max(between / 2, 0));
    // Grain wider than that: the colours spread round the way between land and water as far as
    // nearly all the grain reaches (3.5 of its standard deviations, which a median step of a
    // channel gives as about 1.05 times that step), so that it is no speck.
    double grain2 = 0;
    for (const auto& channel : steps) {
        std::uint32_t seen = 0;
        std::size_t median = 0;
        while (median < channel.size() && (seen += channel[median]) * 2 < stepCount)
            ++median;
        grain2 += std::pow(1.05 * double(median), 2);
    }
    const int grain = int(std::lround(3.5 * std::sqrt(grain2))) + 4;
    settings.land = land;
    settings.water = water;
    settings.tolerance = std::clamp(std::max(tolerance, grain), 0, 96);
    return settings;
}

CleanPlan::CleanPlan(const RasterImage& picture)
    : width_(picture.Width()), height_(picture.Height()),
      outcomes_(std::size_t(width_) * std::size_t(height_), Land) {
    if (!outcomes_.empty())
        FindWaves(picture);
}

void CleanPlan::FindWaves(const RasterImage& picture) {
    // The exact markers and path red first, in bands; most rows of a scan hold neither.
    std::atomic<bool> anyMarker{false}, anyRed{false};
    ForBands(height_, width_, [&](std::int32_t top, std::int32_t bottom) {
        std::vector<TColor> colors;
        bool marker = false, red = false;
        for (std::int32_t y = top; y < bottom; ++y) {
            std::uint8_t* out = MutableRow(y);
            ForEachColor(picture, y, colors, [&](std::int32_t x, TColor c) {
                const unsigned exact = kExact.Of(c);
                if ((exact & kMarkerBits) != 0) {
                    out[x] = kMarkerCell;
                    marker = true;
                } else if ((exact & kRedBit) != 0) {
                    out[x] = kRedCell;
                    red = true;
                }
            });
        }
        if (marker)
            anyMarker.store(true, std::memory_order_relaxed);
        if (red)
            anyRed.store(true, std::memory_order_relaxed);
    });
    if (!anyMarker.load() && !anyRed.load())
        return;
    MarkStrayClusters(outcomes_.data(), width_, height_, kMarkerCell, kStrayCell);
    // The markers left start waves: they and the path red 8-connected to them through path red
    // stay.
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* row = MutableRow(y);
        for (std::int32_t x = 0; x < width_; ++x) {
            if (row[x] != kMarkerCell)
                continue;
            row[x] = Wave;
            ++keptMarkers_;
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    ScanlineFill(
                        width_, height_, x + dx, y + dy, true,
                        [&](std::int32_t cx, std::int32_t cy) {
                            return MutableRow(cy)[cx] == kRedCell;
                        },
                        [&](std::int32_t cy, std::int32_t x0, std::int32_t x1) {
                            std::memset(MutableRow(cy) + x0, Wave, std::size_t(x1 - x0));
                        });
        }
    }
    for (std::uint8_t& cell : outcomes_)
        if (cell != Wave)
            cell = Land;
}

void CleanPlan::Decide(const RasterImage& picture, const CleanSettings& settings, std::int32_t top,
                       std::int32_t bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_);
    if (top >= bottom || width_ == 0)
        return;
    // Every pixel's score from its colour alone, for the band's rows and kReach rows around them,
    // in a ring of rows: a band reads no byte another band writes.
    constexpr std::int32_t kReach = 4;
    constexpr std::int32_t kRing = 2 * kReach + 1;
    const Scores scores(settings);
    const auto w = std::size_t(width_);
    std::vector<std::int16_t> ring(kRing * w);
    std::vector<TColor> colors;
    auto scoreRow = [&](std::int32_t y) { return ring.data() + std::size_t(y % kRing) * w; };
    // The sum of the scores of the square of radius r around (x, y), within the picture.
    auto sum = [&](std::int32_t x, std::int32_t y, std::int32_t r) {
        int total = 0;
        const std::int32_t x0 = std::max(0, x - r), x1 = std::min(width_ - 1, x + r);
        for (std::int32_t sy = std::max(0, y - r); sy <= std::min(height_ - 1, y + r); ++sy) {
            const std::int16_t* row = scoreRow(sy);
            for (std::int32_t sx = x0; sx <= x1; ++sx)
                total += row[sx];
        }
        return total;
    };
    // What the four lines through a speck at (x, y) say: along each, the first pixel on either
    // side whose colour says its kind clearly, within kReach; a line whose two sides agree is
    // for that kind. Lines for both kinds: a thin feature crosses the other's area here, so the
    // kind fewer of the pixels around have. Positive for water, negative for land, 0 for none.
    auto side = [&](std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
        for (std::int32_t step = 1; step <= kReach; ++step) {
            const std::int32_t sx = x + dx * step, sy = y + dy * step;
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_)
                return 0;
            const int score = scoreRow(sy)[sx];
            if (std::abs(score) >= Scores::kFull / 3)
                return score > 0 ? 1 : -1;
        }
        return 0;
    };
    auto throughLines = [&](std::int32_t x, std::int32_t y) {
        bool water = false, land = false;
        for (const auto& [dx, dy] :
             {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}, std::pair{1, -1}}) {
            const int a = side(x, y, dx, dy);
            if (a != 0 && a == side(x, y, -dx, -dy))
                (a > 0 ? water : land) = true;
        }
        if (water && land)
            return sum(x, y, kReach) > 0 ? -1 : 1;
        return water ? 1 : land ? -1 : 0;
    };
    // The three rows' sums of each column, with a zero column on either side: the square of
    // radius 1 then costs two additions a pixel.
    std::vector<int> columns(w + 2);
    std::int32_t scored = std::max(0, top - kReach);
    const std::int32_t last = std::min(height_, bottom + kReach);
    for (std::int32_t y = top; y < bottom; ++y) {
        for (; scored < std::min(last, y + kReach + 1); ++scored) {
            std::int16_t* s = scoreRow(scored);
            ForEachColor(picture, scored, colors,
                         [&](std::int32_t x, TColor c) { s[x] = scores.Of(c); });
        }
        const std::int16_t* own = scoreRow(y);
        const std::int16_t* above = y > 0 ? scoreRow(y - 1) : nullptr;
        const std::int16_t* below = y + 1 < height_ ? scoreRow(y + 1) : nullptr;
        for (std::size_t x = 0; x < w; ++x)
            columns[x + 1] =
                int(own[x]) + (above != nullptr ? above[x] : 0) + (below != nullptr ? below[x] : 0);
        std::uint8_t* out = MutableRow(y);
        for (std::int32_t x = 0; x < width_; ++x) {
            if (out[x] == Wave)
                continue;
            const auto s0 = static_cast<int>(own[x]);
            // A sure colour of the pixel's own counts five times each neighbour's, so a feature
            // three pixels wide keeps its kind; a doubtful one twice, so noise follows what
            // surrounds it. Where that says nothing, wider squares do, and in the end the nearer
            // colour.
            const auto c = std::size_t(x);
            if (s0 == 0) {
                // A speck: where lines through it find one kind on both sides, a feature runs
                // through it (a canal or a pier under a blot of ink) or it lies inside one area.
                const int across = throughLines(x, y);
                if (across != 0) {
                    out[x] = across > 0 ? Water : Land;
                    continue;
                }
            }
            int vote = (std::abs(s0) >= Scores::kFull ? 4 : 1) * s0 + columns[c] + columns[c + 1] +
                       columns[c + 2];
            if (vote == 0 || scores.Faint())
                vote += sum(x, y, 2);
            if (vote == 0)
                vote = sum(x, y, kReach);
            if (vote == 0)
                vote = scores.NearerWater(PixelColor(picture, x, y)) ? 1 : -1;
            out[x] = vote > 0 ? Water : Land;
        }
    }
}

void DecidePlan(CleanPlan& plan, const RasterImage& picture, const CleanSettings& settings) {
    ForBands(plan.Height(), plan.Width(), [&](std::int32_t top, std::int32_t bottom) {
        plan.Decide(picture, settings, top, bottom);
    });
}

CleanCounts CountPlan(const CleanPlan& plan) {
    CleanCounts counts;
    for (std::int32_t y = 0; y < plan.Height(); ++y) {
        const std::uint8_t* row = plan.Row(y);
        for (std::int32_t x = 0; x < plan.Width(); ++x) {
            counts.land += row[x] == CleanPlan::Land;
            counts.water += row[x] == CleanPlan::Water;
            counts.wavePixels += row[x] == CleanPlan::Wave;
        }
    }
    counts.waves = plan.KeptMarkers();
    return counts;
}

void ApplyPlan(RasterImage& picture, const CleanPlan& plan, BlueWaterWatcher* watcher) {
    if (plan.Width() != picture.Width() || plan.Height() != picture.Height())
        throw std::invalid_argument("a clean plan of another picture");
    std::array<std::uint32_t, 2> values{}; // by outcome: Land, Water
    const std::array<TColor, 2> colors{clWhite, clBlue};
    for (std::size_t k = 0; k < 2; ++k) {
        if (!picture.IsIndexed()) {
            values[k] = picture.EncodeDirect(colors[k]);
            continue;
        }
        const std::vector<TColor>& table = picture.ColorTable();
        const auto at = std::find(table.begin(), table.end(), colors[k]);
        if (at == table.end())
            throw std::invalid_argument("an indexed picture without water blue or white");
        values[k] = std::uint32_t(at - table.begin());
    }
    const std::int32_t width = picture.Width();
    auto writeRow = [&](std::int32_t y) {
        const std::uint8_t* kinds = plan.Row(y);
        if (picture.BitsPerPixel() == 24) {
            std::uint8_t* p = picture.Row(y);
            // Water blue is blue 255, green 0, red 0; white all 255.
            for (std::int32_t x = 0; x < width; ++x, p += 3) {
                if (kinds[x] == CleanPlan::Wave)
                    continue;
                const std::uint8_t rest = kinds[x] == CleanPlan::Water ? 0 : 0xFF;
                p[0] = 0xFF;
                p[1] = rest;
                p[2] = rest;
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                if (kinds[x] != CleanPlan::Wave)
                    picture.WriteRaw(x, y, values[kinds[x]]);
        }
    };
    if (watcher == nullptr) {
        ForBands(picture.Height(), width, [&](std::int32_t top, std::int32_t bottom) {
            for (std::int32_t y = top; y < bottom; ++y)
                writeRow(y);
        });
        return;
    }
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(picture.BitsPerPixel()) + 7) / 8;
    std::vector<std::uint8_t> before;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        std::uint8_t* row = picture.Row(y);
        before.assign(row, row + rowBytes);
        writeRow(y);
        if (std::equal(before.begin(), before.end(), row))
            continue;
        try {
            watcher->Piece(y, 0, width, before.data(), row);
        } catch (...) {
            std::copy(before.begin(), before.end(), row);
            throw;
        }
    }
}

void CleanUp(RasterImage& raster, const CleanSettings& settings, BlueWaterWatcher* watcher) {
    if (raster.IsEmpty())
        return;
    if (watcher == nullptr)
        PromoteFor(raster, CleanColors());
    CleanPlan plan(raster);
    DecidePlan(plan, raster, settings);
    ApplyPlan(raster, plan, watcher);
}

bool FloodFill(RasterImage& raster, Point at, CleanKind kind, int tolerance,
               BlueWaterWatcher* watcher) {
    if (!raster.Contains(at.x, at.y))
        return false;
    CleanPlan plan(raster);
    if (plan.At(at.x, at.y) == CleanPlan::Wave)
        return false;
    const TColor clicked = PixelColor(raster, at.x, at.y);
    const int tolerance2 = Squared(tolerance);
    ScanlineFill(
        raster.Width(), raster.Height(), at.x, at.y, false,
        [&](std::int32_t x, std::int32_t y) {
            const std::uint8_t cell = plan.MutableRow(y)[x];
            return cell != CleanPlan::Wave && cell != kFilledCell &&
                   ColorDistance(PixelColor(raster, x, y), clicked) <= tolerance2;
        },
        [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
            std::memset(plan.MutableRow(y) + x0, kFilledCell, std::size_t(x1 - x0));
        });
    // The area takes the kind; every other pixel keeps its bits, as a wave's do.
    const std::uint8_t fill = kind == CleanKind::Water ? CleanPlan::Water : CleanPlan::Land;
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        std::uint8_t* row = plan.MutableRow(y);
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            row[x] = row[x] == kFilledCell ? fill : std::uint8_t(CleanPlan::Wave);
    }
    if (watcher == nullptr)
        PromoteFor(raster, CleanColors());
    ApplyPlan(raster, plan, watcher);
    return true;
}

int DefaultFillTolerance(const RasterImage& raster) {
    return AutoCleanSettings(raster).tolerance;
}

} // namespace tidemoor
