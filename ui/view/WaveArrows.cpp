#include "ui/view/WaveArrows.h"

#include "model/editing/WaveDirection.h"
#include "model/waves/MarkerIndex.h"
#include "ui/view/DisplayImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tidemoor::ui {
namespace {

// One pixel of an arrow, relative to its marker's view pixel.
struct Dot {
    int dx;
    int dy;
    QRgb colour;
};
using Sprite = std::vector<Dot>;

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Black around a light marker colour, white around a dark one.
QRgb OutlineFor(TColor colour) {
    const int luma = (299 * RedOf(colour) + 587 * GreenOf(colour) + 114 * BlueOf(colour)) / 1000;
    return luma > 110 ? kBlack : kWhite;
}

// A shaft three pixels wide and a head nine wide along the direction, the fill inside a square of
// kArrowSize - 2 so that the outline, one pixel around it, stays inside kArrowSize. A diagonal
// arrow is as long as the square's diagonal allows, so it looks no smaller than the others.
Sprite MakeSprite(const WaveDirection& direction) {
    const double norm = std::hypot(double(direction.dx), double(direction.dy));
    const double cx = direction.dx / norm;
    const double cy = direction.dy / norm;
    const int box = kArrowHalf - 1;
    const double reach = box / std::max(std::abs(cx), std::abs(cy)) + 0.01;
    const auto inside = [&](int u, int v) {
        if (std::abs(u) > box || std::abs(v) > box)
            return false;
        const double along = u * cx + v * cy;
        const double across = std::abs(v * cx - u * cy);
        if (along < -reach || along > reach)
            return false;
        return along < 0 ? across <= 1.01 : across <= (reach - along) * 0.9;
    };
    Sprite sprite;
    const QRgb fill = ToQRgb(direction.markerColor);
    const QRgb outline = OutlineFor(direction.markerColor);
    for (int v = -kArrowHalf; v <= kArrowHalf; ++v)
        for (int u = -kArrowHalf; u <= kArrowHalf; ++u) {
            if (inside(u, v)) {
                sprite.push_back({u, v, fill});
                continue;
            }
            bool edge = false;
            for (int dv = -1; dv <= 1 && !edge; ++dv)
                for (int du = -1; du <= 1 && !edge; ++du)
                    edge = inside(u + du, v + dv);
            if (edge)
                sprite.push_back({u, v, outline});
        }
    return sprite;
}

const std::array<Sprite, kDirectionCount>& Sprites() {
    static const std::array<Sprite, kDirectionCount> sprites = [] {
        std::array<Sprite, kDirectionCount> made;
        for (const WaveDirection& d : kWaveDirections)
            made[std::size_t(d.index)] = MakeSprite(d);
        return made;
    }();
    return sprites;
}

// Writes into a Format_RGB32 image, dropping what falls outside it.
class Canvas {
public:
    explicit Canvas(QImage& image)
        : bits_(reinterpret_cast<QRgb*>(image.bits())), stride_(image.bytesPerLine() / 4),
          width_(image.width()), height_(image.height()) {}

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void Set(int x, int y, QRgb colour) {
        if (Contains(x, y))
            bits_[y * stride_ + x] = colour;
    }
    // The sprite's pixels as offsets into this image's rows, worked out once per drawing.
    struct Placed {
        qsizetype offset;
        QRgb colour;
    };
    std::vector<Placed> Place(const Sprite& sprite) const {
        std::vector<Placed> placed;
        placed.reserve(sprite.size());
        for (const Dot& d : sprite)
            placed.push_back({d.dy * stride_ + d.dx, d.colour});
        return placed;
    }
    void Stamp(int x, int y, const Sprite& sprite, const std::vector<Placed>& placed) {
        if (x >= kArrowHalf && y >= kArrowHalf && x < width_ - kArrowHalf &&
            y < height_ - kArrowHalf) {
            QRgb* at = bits_ + y * stride_ + x;
            for (const Placed& p : placed)
                at[p.offset] = p.colour;
            return;
        }
        for (const Dot& d : sprite)
            Set(x + d.dx, y + d.dy, d.colour);
    }

private:
    QRgb* bits_;
    qsizetype stride_;
    int width_;
    int height_;
};

// Black and white dashes, fixed to the view so that they line up across repaints.
QRgb Dash(int viewX, int viewY) {
    return ((viewX + viewY) & 2) != 0 ? kWhite : kBlack;
}

bool IsStray(const MarkerIndex& index, Point pixel) {
    const std::optional<std::size_t> at = index.Find(pixel);
    return at && index.Markers()[*at].stray;
}

// The view pixels that show the picture pixel, or the one that stands for it when none does.
QRect Cell(const ViewScale& scale, Point pixel) {
    const QRect cell = scale.ToView(QRect(pixel.x, pixel.y, 1, 1));
    return cell.isEmpty() ? QRect(scale.Centre(pixel), QSize(1, 1)) : cell;
}

// A line one view pixel outside each side of the cell whose neighbour is no stray marker.
void OutlineStray(Canvas& canvas, QPoint origin, const ViewScale& scale, const MarkerIndex& index,
                  Point pixel) {
    const QRect cell = Cell(scale, pixel).translated(-origin);
    const auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                canvas.Set(x, y, Dash(x + origin.x(), y + origin.y()));
    };
    const int l = cell.left() - 1, t = cell.top() - 1, r = cell.right() + 1, b = cell.bottom() + 1;
    if (!IsStray(index, {pixel.x - 1, pixel.y}))
        line(l, t, l, b);
    if (!IsStray(index, {pixel.x + 1, pixel.y}))
        line(r, t, r, b);
    if (!IsStray(index, {pixel.x, pixel.y - 1}))
        line(l, t, r, t);
    if (!IsStray(index, {pixel.x, pixel.y + 1}))
        line(l, b, r, b);
}

} // namespace

QRect ArrowReach(const ViewScale& scale, const QRect& picture) {
    // From the first view pixel of the first picture pixel to the first one past the last: every
    // marker's centre lies in there, also where a pixel has no view pixel of its own.
    const QRect cells(QPoint(scale.ViewX(picture.left()), scale.ViewY(picture.top())),
                      QPoint(scale.ViewX(picture.right() + 1), scale.ViewY(picture.bottom() + 1)));
    return cells.adjusted(-kArrowHalf - 1, -kArrowHalf - 1, kArrowHalf + 1, kArrowHalf + 1);
}

void DrawWaveArrows(QImage& block, QPoint origin, const ViewScale& scale,
                    const MarkerIndex& index) {
    if (block.isNull() || index.Count() == 0)
        return;
    // The picture pixels whose arrows or outlines can fall on the block: those whose view pixels
    // lie within an arrow's half size of it, and one more on each side for pixels that have no
    // view pixel of their own (a view smaller than the picture).
    const QRect area(origin, block.size());
    const QRect grown = area.adjusted(-kArrowHalf - 1, -kArrowHalf - 1, kArrowHalf, kArrowHalf);
    const int left = scale.PictureX(grown.left()), right = scale.PictureX(grown.right());
    const int top = scale.PictureY(grown.top()), bottom = scale.PictureY(grown.bottom());

    Canvas canvas(block);
    const std::array<Sprite, kDirectionCount>& sprites = Sprites();
    std::array<std::vector<Canvas::Placed>, kDirectionCount> placed;
    for (std::size_t d = 0; d < placed.size(); ++d)
        placed[d] = canvas.Place(sprites[d]);
    const std::vector<Marker>& markers = index.Markers();
    const auto byColumn = [](const Marker& m, std::int32_t x) { return m.at.x < x; };
    const bool identity = scale.IsIdentity();
    std::vector<Point> stray;
    for (int y = top; y <= bottom; ++y) {
        const auto [lo, hi] = index.RowRange(y, y + 1);
        if (lo == hi)
            continue;
        // The markers of one row share their view row.
        const int viewY = (identity ? y : scale.Centre({left, y}).y()) - origin.y();
        auto it = std::lower_bound(markers.begin() + std::ptrdiff_t(lo),
                                   markers.begin() + std::ptrdiff_t(hi), left, byColumn);
        for (; it != markers.begin() + std::ptrdiff_t(hi) && it->at.x <= right; ++it) {
            const int viewX = (identity ? it->at.x : scale.Centre(it->at).x()) - origin.x();
            canvas.Stamp(viewX, viewY, sprites[it->direction], placed[it->direction]);
            if (it->stray)
                stray.push_back(it->at);
        }
    }
    // Over the arrows, so that a cluster's edge shows even where its arrows crowd.
    for (const Point pixel : stray)
        OutlineStray(canvas, origin, scale, index, pixel);
}

} // namespace tidemoor::ui
