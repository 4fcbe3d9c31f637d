/*
 * Keeps a reduced copy of a picture by point sampling and maps positions between the two. Build
 * chooses the sample columns and rows and fills the image; Update finds the samples inside a
 * changed rectangle and reads just those again. The search for them is binary, so the sample lists
 * must be ascending, and Build sets lists and image together so that one index fits both.
 */
#include "ui/overview/OverviewImage.h"

#include "ui/view/DisplayImage.h"

#include <algorithm>

namespace tidemoor::ui {

namespace {

// The overview columns (rows) whose samples lie in [first, last).
std::pair<std::size_t, std::size_t> Between(const std::vector<std::int32_t>& samples,
                                            std::int32_t first, std::int32_t last) {
    // With samples 2, 7 and 12, the range [5, 12) gives {1, 2}, column 1 alone. A range that falls
    // between two samples gives two equal indexes.
    const auto a = std::lower_bound(samples.begin(), samples.end(), first);
    const auto b = std::lower_bound(a, samples.end(), last);
    return {std::size_t(a - samples.begin()), std::size_t(b - samples.begin())};
}

} // namespace

void OverviewImage::Build(const RasterImage* picture, QSize area) {
    // The null image left here is what the other methods test to know there is no picture.
    if (picture == nullptr || picture->IsEmpty() || area.isEmpty()) {
        samples_ = {};
        picture_ = {};
        image_ = {};
        return;
    }
    picture_ = QSize(picture->Width(), picture->Height());
    samples_ = SamplesFitting(picture->Width(), picture->Height(), area.width(), area.height());
    image_ = QImage(int(samples_.xs.size()), int(samples_.ys.size()), QImage::Format_RGB32);
    Sample(*picture, 0, samples_.xs.size(), 0, samples_.ys.size());
}

void OverviewImage::Update(const RasterImage& picture, const QRect& rect) {
    if (image_.isNull() || QSize(picture.Width(), picture.Height()) != picture_) {
        // The area given to Build is not kept, so a picture of another size is fitted into the old
        // image's size. Without an image the empty area makes Build clear everything.
        Build(&picture, image_.isNull() ? QSize() : image_.size());
        return;
    }
    const auto [i0, i1] = Between(samples_.xs, rect.left(), rect.left() + rect.width());
    const auto [j0, j1] = Between(samples_.ys, rect.top(), rect.top() + rect.height());
    Sample(picture, i0, i1, j0, j1);
}

void OverviewImage::Sample(const RasterImage& picture, std::size_t i0, std::size_t i1,
                           std::size_t j0, std::size_t j1) {
    for (std::size_t j = j0; j < j1; ++j) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(int(j)));
        for (std::size_t i = i0; i < i1; ++i)
            line[i] = ToQRgb(picture.ReadPixel(samples_.xs[i], samples_.ys[j]));
    }
}

Point OverviewImage::PictureAt(QPoint at) const {
    if (image_.isNull())
        return {};
    const int i = std::clamp(at.x(), 0, image_.width() - 1);
    const int j = std::clamp(at.y(), 0, image_.height() - 1);
    return {samples_.xs[std::size_t(i)], samples_.ys[std::size_t(j)]};
}

QRect OverviewImage::ToOverview(const QRect& rect) const {
    if (image_.isNull())
        return {};
    const QRect inside = rect.intersected(QRect(QPoint(0, 0), picture_));
    if (inside.isEmpty())
        return {};
    auto [i0, i1] = Between(samples_.xs, inside.left(), inside.left() + inside.width());
    auto [j0, j1] = Between(samples_.ys, inside.top(), inside.top() + inside.height());
    // A rectangle narrower than a sample step still shows, over the column it lies in.
    if (i1 == i0)
        i1 = (i0 = std::min(i0 == 0 ? 0 : i0 - 1, samples_.xs.size() - 1)) + 1;
    // Rows 8 and 9 between samples 7 and 12 give j0 = j1 = 2, so row 1, sampled at 7, is taken.
    if (j1 == j0)
        j1 = (j0 = std::min(j0 == 0 ? 0 : j0 - 1, samples_.ys.size() - 1)) + 1;
    return QRect(int(i0), int(j0), int(i1 - i0), int(j1 - j0));
}

} // namespace tidemoor::ui
