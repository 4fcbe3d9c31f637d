#include "resources/Artwork.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/LittleEndian.h"
#include "model/editing/DrawSegment.h"
#include "model/map/MapPalette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace tidemoor::artwork {
namespace {

struct Vec {
    double x = 0;
    double y = 0;
};

// ---------------------------------------------------------------------------------------------
// Arrows

constexpr int kArrowSide = 100;

// The arrow's outline in its own frame: u runs from the tip (0) back to the tail, v across. The
// head is a triangle 38.6 wide and 30 long whose back edge is notched: the shaft joins at u = 22,
// so the barbs sweep back past it. The shaft is 6 thick and ends at u = length.
bool InsideOutline(double u, double v, double length) {
    const Vec outline[] = {{0, 0},       {30, 19.3}, {22, 3},    {length, 3},
                           {length, -3}, {22, -3},   {30, -19.3}};
    bool inside = false;
    constexpr std::size_t n = std::size(outline);
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec a = outline[i];
        const Vec b = outline[j];
        if ((a.y > v) != (b.y > v) && u < (b.x - a.x) * (v - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Red where the outline covers a pixel, mixed with white by the covered share of 8 x 8 samples.
// tip: where the tip lies; along: the unit vector from the tip towards the tail.
RasterImage RenderArrow(Vec tip, Vec along, double length) {
    constexpr int kSamples = 8;
    const Vec across{-along.y, along.x};
    RasterImage arrow(kArrowSide, kArrowSide, 24);
    for (int y = 0; y < kArrowSide; ++y) {
        for (int x = 0; x < kArrowSide; ++x) {
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples - tip.x;
                    const double py = y + (sy + 0.5) / kSamples - tip.y;
                    const double u = px * along.x + py * along.y;
                    const double v = px * across.x + py * across.y;
                    covered += InsideOutline(u, v, length) ? 1 : 0;
                }
            }
            const int shade =
                255 - (255 * covered + kSamples * kSamples / 2) / (kSamples * kSamples);
            arrow.WritePixel(x, y, MakeColor(255, std::uint8_t(shade), std::uint8_t(shade)));
        }
    }
    return arrow;
}

// A picture whose pixel (x, y) is source's pixel from(x, y): mirrors and quarter turns.
template <typename From> RasterImage Remap(const RasterImage& source, From from) {
    RasterImage out(source.Width(), source.Height(), source.BitsPerPixel());
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const Point p = from(x, y);
            out.WritePixel(x, y, source.Contains(p.x, p.y) ? source.ReadPixel(p.x, p.y) : clWhite);
        }
    return out;
}

RasterImage North() {
    // The tip pokes just past the top edge, over the middle of column 51.
    return RenderArrow({51.5, -0.3}, {0, 1}, 95);
}

RasterImage East() {
    // North turned a quarter clockwise, lying on row 48 instead of 51.
    constexpr int kLast = kArrowSide - 1;
    return Remap(North(), [](int x, int y) { return Point{y + 3, kLast - x}; });
}

RasterImage NorthEast() {
    // Tip in the upper-right corner, tail near the lower-left one: a little steeper than 45
    // degrees and, to span the corner, a little longer than the straight arrows.
    constexpr double kAngle = 138.3 * std::numbers::pi / 180; // from the tip towards the tail
    return RenderArrow({89.7, 15.3}, {std::cos(kAngle), std::sin(kAngle)}, 101);
}

// ---------------------------------------------------------------------------------------------
// Sample map

constexpr int kMapWidth = 2338;
constexpr int kMapHeight = 1614;

// Hexagonal cells with pointed tops: 28 wide, rows 18 apart, odd rows shifted by half a cell.
// A pixel belongs to the nearest centre under 27 dx^2 + 49 dy^2, which makes each cell a hexagon
// 24 high whose slanted edges fall 6 rows over half a cell.
constexpr int kCellWidth = 28;
constexpr int kCellRowStep = 18;
constexpr int kGridX = 1582; // a centre column of even rows: cells there start at column 1568
constexpr int kGridY = 75;   // a centre row: cells there reach up to row 64

struct Cell {
    int column; // index along the row
    int row;
    friend auto operator<=>(const Cell&, const Cell&) = default;
};

Point CellCentre(Cell c) {
    return {kGridX + c.column * kCellWidth + ((c.row & 1) != 0 ? kCellWidth / 2 : 0),
            kGridY + c.row * kCellRowStep};
}

int FloorDivide(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

Cell CellOf(int x, int y) {
    const int nearRow = FloorDivide(y - kGridY + kCellRowStep / 2, kCellRowStep);
    Cell best{};
    long bestDistance = std::numeric_limits<long>::max();
    for (int row = nearRow - 1; row <= nearRow + 1; ++row) {
        const int shift = (row & 1) != 0 ? kCellWidth / 2 : 0;
        const int column = FloorDivide(x - kGridX - shift + kCellWidth / 2, kCellWidth);
        const Point c = CellCentre({column, row});
        const long dx = x - c.x;
        const long dy = y - c.y;
        const long distance = 27 * dx * dx + 49 * dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = {column, row};
        }
    }
    return best;
}

// The river's middle line, through these points (Catmull-Rom), from above the top bound to
// past the right one: down the right third, bending left to its westmost reach around rows 1000
// to 1100, then right along the bottom.
constexpr Vec kRiverCourse[] = {{2075, -40},  {2045, 120},  {2022, 330},  {1992, 540},
                                {1900, 690},  {1800, 820},  {1705, 960},  {1660, 1050},
                                {1710, 1190}, {1835, 1320}, {1960, 1420}, {2100, 1468},
                                {2250, 1478}, {2420, 1470}, {2560, 1460}};

std::vector<Vec> RiverLine() {
    std::vector<Vec> line;
    constexpr std::size_t n = std::size(kRiverCourse);
    constexpr int kSteps = 64;
    for (std::size_t i = 1; i + 2 < n; ++i) {
        const Vec p0 = kRiverCourse[i - 1], p1 = kRiverCourse[i], p2 = kRiverCourse[i + 1],
                  p3 = kRiverCourse[i + 2];
        for (int s = 0; s < kSteps; ++s) {
            const double t = double(s) / kSteps;
            const double t2 = t * t, t3 = t2 * t;
            auto at = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                              (-a + 3 * b - 3 * c + d) * t3);
            };
            line.push_back({at(p0.x, p1.x, p2.x, p3.x), at(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    line.push_back(kRiverCourse[n - 2]);
    return line;
}

// Distance from p to the line and the arc length where the nearest point lies.
std::pair<double, double> NearestOnLine(const std::vector<Vec>& line, Vec p) {
    double best = std::numeric_limits<double>::max();
    double bestArc = 0;
    double arc = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec a = line[i], b = line[i + 1];
        const double lx = b.x - a.x, ly = b.y - a.y;
        const double length2 = lx * lx + ly * ly;
        double t = length2 > 0 ? ((p.x - a.x) * lx + (p.y - a.y) * ly) / length2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(a.x + t * lx - p.x, a.y + t * ly - p.y);
        const double length = std::sqrt(length2);
        if (d < best) {
            best = d;
            bestArc = arc + t * length;
        }
        arc += length;
    }
    return {best, bestArc};
}

// The cells of the river: centres within the band's half width (which swells and narrows along
// the course), each cell wholly inside the bounds.
std::vector<Cell> RiverCells() {
    const std::vector<Vec> line = RiverLine();
    std::vector<Cell> cells;
    const int firstRow = -1;
    const int lastRow = (kRiverBottom - kGridY) / kCellRowStep + 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = (kRiverLeft - kGridX) / kCellWidth - 1;
             column <= (kRiverRight - kGridX) / kCellWidth + 1; ++column) {
            const Point c = CellCentre({column, row});
            // A cell holds columns x - 14 .. x + 13 and rows y - 11 .. y + 12 of its centre.
            if (c.x - 14 < kRiverLeft || c.x + 13 > kRiverRight || c.y - 11 < kRiverTop ||
                c.y + 12 > kRiverBottom)
                continue;
            const auto [distance, arc] = NearestOnLine(line, {double(c.x), double(c.y)});
            const double halfWidth = 83 + 12 * std::sin(arc / 170.0);
            if (distance <= halfWidth)
                cells.push_back({column, row});
        }
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

// ---------------------------------------------------------------------------------------------
// Texture noise for the icon and the example image

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// 0..1, varying smoothly over cells of the given size.
double ValueNoise(double x, double y, double cell, std::uint32_t seed) {
    const double fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    auto corner = [&](int cx, int cy) {
        return (Hash(std::uint32_t(cx), std::uint32_t(cy), seed) & 0xFFFF) / 65535.0;
    };
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

std::uint8_t Mix(int a, int b, double t) {
    return std::uint8_t(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

} // namespace

RasterImage DrawArrow(int directionIndex) {
    constexpr int kLast = kArrowSide - 1;
    switch (directionIndex) {
    case 0:
        return North();
    case 1:
        return NorthEast();
    case 2: // North-East turned a quarter clockwise
        return Remap(NorthEast(), [](int x, int y) { return Point{y, kLast - x}; });
    case 3:
        return East();
    case 4: // North mirrored top to bottom
        return Remap(North(), [](int x, int y) { return Point{x, kLast - y}; });
    case 5: // North-East turned by a half
        return Remap(NorthEast(), [](int x, int y) { return Point{kLast - x, kLast - y}; });
    case 6: // East mirrored left to right
        return Remap(East(), [](int x, int y) { return Point{kLast - x, y}; });
    case 7: // North-East turned three quarters clockwise
        return Remap(NorthEast(), [](int x, int y) { return Point{kLast - y, x}; });
    default:
        throw std::invalid_argument("no arrow for direction " + std::to_string(directionIndex));
    }
}

const std::vector<SampleWave>& SampleWaves() {
    // The bends make the diagonal waves wavy; each path's pixel count is that of its segments.
    static const std::vector<SampleWave> waves = {
        {{2017, 280}, 7, {2017, 384}, 104, {}},
        {{2004, 500}, 5, {1957, 580}, 93, {{1990, 529}, {1963, 543}}},
        {{1831, 765}, 5, {1787, 862}, 109, {{1825, 800}, {1801, 812}}},
        {{1866, 1348}, 5, {1944, 1406}, 94, {{1890, 1376}, {1916, 1366}}},
        {{2034, 1472}, 9, {2126, 1472}, 92, {}},
    };
    return waves;
}

RasterImage DrawSampleMap() {
    const MapPaletteTable palette = BuildMapPalette();
    RasterImage map(kMapWidth, kMapHeight, 8,
                    std::vector<TColor>(palette.begin(), palette.begin() + kMapOwnEntries));
    // Every pixel starts as index 0, white land.

    const std::vector<Cell> cells = RiverCells();
    for (int y = kRiverTop; y <= kRiverBottom; ++y) {
        std::uint8_t* row = map.Row(y);
        for (int x = kRiverLeft; x <= kRiverRight; ++x)
            if (std::binary_search(cells.begin(), cells.end(), CellOf(x, y)))
                row[x] = kMapWater;
    }

    for (const SampleWave& wave : SampleWaves()) {
        Point from = wave.marker;
        std::vector<Point> stops = wave.bends;
        stops.push_back(wave.end);
        for (Point to : stops) {
            DrawSegment(map, from, to, clRed);
            from = to;
        }
        map.WriteRaw(wave.end.x, wave.end.y, kMapPath);
        map.WriteRaw(wave.marker.x, wave.marker.y, wave.markerIndex);
    }
    return map;
}

RasterImage DrawIcon(int side) {
    if (side < 1)
        throw std::invalid_argument("icon side " + std::to_string(side));
    // Entries 0..159: the mottled ground from rust red to brown; 160..255: the emblem from dark
    // brown to black.
    std::vector<TColor> table(256);
    for (int i = 0; i < 160; ++i) {
        const double t = i / 159.0;
        table[std::size_t(i)] = MakeColor(Mix(188, 92, t), Mix(70, 50, t), Mix(28, 26, t));
    }
    for (int i = 160; i < 256; ++i) {
        const double t = (i - 160) / 95.0;
        table[std::size_t(i)] = MakeColor(Mix(66, 0, t), Mix(36, 0, t), Mix(20, 0, t));
    }
    RasterImage icon(side, side, 8, table);
    // The picture is laid out on the 32-pixel grid; each pixel takes the value at its centre
    // there, so that at 32 a side (u, v) is exactly (x, y).
    const double scale = double(kIconSide) / side;
    for (int y = 0; y < side; ++y) {
        const double v = (y + 0.5) * scale - 0.5;
        for (int x = 0; x < side; ++x) {
            const double u = (x + 0.5) * scale - 0.5;
            const double mottle = 0.65 * ValueNoise(u, v, 5, 11) + 0.35 * ValueNoise(u, v, 2, 12);
            std::uint32_t index = std::uint32_t(std::lround(mottle * 159));
            // The emblem: a crest of a wave across the middle, three pixels thick, darker
            // towards its core.
            const double crest = 16 + 4.5 * std::sin((u - 4) * std::numbers::pi / 12.0);
            const double off = std::abs(v + 0.5 - crest);
            if (off < 2.6 && u >= 3 && u <= 28)
                index = std::uint32_t(
                    160 + std::lround(95 * (1 - off / 2.6) * 0.8 + 19 * ValueNoise(u, v, 3, 13)));
            icon.WriteRaw(x, y, std::min<std::uint32_t>(index, 255));
        }
    }
    return icon;
}

RasterImage DrawExampleWater(int width, int height) {
    if (width < 64 || height < 64)
        throw std::invalid_argument("example water image smaller than 64 a side");
    RasterImage image(width, height, 24);
    const double w = width, h = height;
    for (int y = 0; y < height; ++y) {
        // A river winding down the picture, wider in the middle, and a round lake to its left.
        const double centre = w * (0.58 + 0.16 * std::sin(y / h * 2.2 * std::numbers::pi + 0.4));
        const double half = w * (0.055 + 0.02 * std::sin(y / h * 5.0 + 1.0));
        for (int x = 0; x < width; ++x) {
            const double river = std::abs(x - centre) - half;
            const double lake =
                std::hypot((x - w * 0.24) / (w * 0.12), (y - h * 0.66) / (h * 0.16));
            const double shore = std::min(river / (w * 0.01), (lake - 1) * 8);
            if (shore > 0) {
                image.WritePixel(x, y, clWhite);
                continue;
            }
            // Deep water darker and greener, shallows paler; speckles on top. Blue stays from
            // 150 to 250, green never reaches 255: every shade is in the bluish range.
            const double depth = std::clamp(-shore / 3.0, 0.0, 1.0);
            const double mottle = ValueNoise(x, y, 9, 21);
            const std::uint32_t speckle = Hash(std::uint32_t(x), std::uint32_t(y), 22) & 0x1F;
            const std::uint8_t blue = Mix(250, 150, 0.7 * depth + 0.3 * mottle);
            const auto green =
                std::uint8_t(Mix(215, 70, depth * (0.6 + 0.4 * mottle)) + (speckle & 0xF));
            const auto red = std::uint8_t(Mix(190, 10, depth) + (speckle >> 1));
            image.WritePixel(x, y, MakeColor(red, green, blue));
        }
    }
    return image;
}

RasterImage DrawExampleScan(int width, int height) {
    const RasterImage water = DrawExampleWater(width, height);
    RasterImage scan(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool land = water.ReadPixel(x, y) == clWhite;
            // The paper yellows towards the bottom-right corner; the grain moves every channel.
            const double grain = ValueNoise(x, y, 3, 31) - 0.5;
            const double age = 0.5 * (double(x) / width + double(y) / height);
            const auto channel = [&](int paper, int ink, int yellowing) {
                return std::uint8_t(std::clamp(
                    int(std::lround((land ? paper - age * yellowing : ink) + 14 * grain)), 0, 255));
            };
            TColor c =
                MakeColor(channel(246, 104, 6), channel(243, 146, 10), channel(236, 196, 30));
            // Dust and ink: about one pixel in 300, dark grey on either kind.
            if (Hash(std::uint32_t(x), std::uint32_t(y), 32) % 300 == 0)
                c = MakeColor(64, 60, 58);
            scan.WritePixel(x, y, c);
        }
    return scan;
}

std::vector<std::uint8_t> EncodeDib(const RasterImage& raster, const DibFields& fields) {
    const int bits = raster.BitsPerPixel();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        throw std::invalid_argument("device-independent bitmaps here are 1, 4, 8 or 24 bits");
    // The header's count of colours says how long the table is (0: 2^bits entries).
    const std::size_t tableSize = raster.ColorTable().size();
    const std::uint32_t fullTable = bits <= 8 ? 1u << bits : 0;
    std::uint32_t colorsUsed = fields.colorsUsed;
    if (colorsUsed == 0 && tableSize != fullTable)
        colorsUsed = std::uint32_t(tableSize);
    if (bits <= 8 && colorsUsed != 0 && colorsUsed != tableSize)
        throw std::invalid_argument("colour count differs from the raster's colour table");
    std::vector<std::uint8_t> dib = BmpHead({.width = raster.Width(),
                                             .height = raster.Height(),
                                             .bitsPerPixel = bits,
                                             .pixelsPerMetre = fields.pixelsPerMetre,
                                             .colorsUsed = colorsUsed,
                                             .colorsImportant = fields.colorsImportant},
                                            raster.ColorTable(), false);
    AppendBmpRows(dib, raster);
    return dib;
}

std::vector<std::uint8_t> AddFileHeader(const std::vector<std::uint8_t>& dib) {
    if (dib.size() < kBmpInfoHeaderSize)
        throw std::invalid_argument("a device-independent bitmap has a 40-byte header");
    const std::uint32_t bits = LoadU16(dib.data() + 14);
    const std::uint32_t colorsUsed = LoadU32(dib.data() + 32);
    const std::uint32_t tableEntries = bits <= 8 ? (colorsUsed != 0 ? colorsUsed : 1u << bits) : 0;
    const std::size_t headers = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    std::vector<std::uint8_t> file(kBmpFileHeaderSize);
    PutBmpFileHeader(file.data(), std::uint32_t(kBmpFileHeaderSize + dib.size()),
                     std::uint32_t(headers + tableEntries * 4));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

std::vector<std::uint8_t> EncodeBmpFile(const RasterImage& raster, const DibFields& fields) {
    return AddFileHeader(EncodeDib(raster, fields));
}

std::vector<std::uint8_t> DrawPictureDib(std::string_view name) {
    constexpr std::int32_t kPixelsPerMetre = 2834; // 72 dots per inch
    if (name.size() == 7 && name.substr(0, 6) == "ID_BMP" && name[6] >= '1' && name[6] <= '8')
        return EncodeDib(DrawArrow(name[6] - '1'), {kPixelsPerMetre, 0, 0});
    if (name == "ID_PAL")
        return EncodeDib(DrawSampleMap(), {kPixelsPerMetre, 32, 32});
    if (name == "MAINICON")
        return EncodeDib(DrawIcon(), {0, 256, 0});
    throw std::invalid_argument("no picture is drawn under the name " + std::string(name));
}

} // namespace tidemoor::artwork
