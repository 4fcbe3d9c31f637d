#include "ui/view/PlanTint.h"

#include "document/CleanPreview.h"

#include <array>
#include <vector>

namespace tidemoor::ui {
namespace {

// Half strength: what the picture holds still shows through, so a wrong decision is seen.
constexpr int kAlpha = 128;
// Premultiplied, by outcome (land, water, wave).
constexpr std::array<QRgb, 3> kVeils{qRgba(kAlpha, kAlpha, kAlpha, kAlpha),
                                     qRgba(0, 0, kAlpha, kAlpha), 0};

} // namespace

QImage PlanTint(const document::CleanPreview& preview, const QRect& exposed,
                const ViewScale& scale) {
    QImage tint(exposed.size(), QImage::Format_ARGB32_Premultiplied);
    tint.fill(Qt::transparent);
    if (exposed.isEmpty())
        return tint;
    std::vector<int> columns(std::size_t(exposed.width()));
    for (int i = 0; i < exposed.width(); ++i)
        columns[std::size_t(i)] = scale.PictureX(exposed.left() + i);
    const int top = scale.PictureY(exposed.top());
    const int bottom = scale.PictureY(exposed.bottom()) + 1;
    // The view rows each picture row shows in, walked together with the rows read.
    int j = 0;
    preview.ReadRows(top, bottom, [&](std::int32_t y, const std::uint8_t* outcomes) {
        while (j < exposed.height() && scale.PictureY(exposed.top() + j) < y)
            ++j;
        for (; j < exposed.height() && scale.PictureY(exposed.top() + j) == y; ++j) {
            auto* out = reinterpret_cast<QRgb*>(tint.scanLine(j));
            for (int i = 0; i < exposed.width(); ++i)
                out[i] = kVeils[std::min<std::size_t>(outcomes[columns[std::size_t(i)]], 2)];
        }
    });
    return tint;
}

} // namespace tidemoor::ui
