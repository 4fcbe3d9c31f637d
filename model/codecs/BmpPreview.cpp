// The BMP preview: only the rows and pixels the thumbnail shows are read (run-length data, which
// cannot be entered in the middle, in one streaming pass through a small buffer).
#include "model/codecs/BmpCodec.h"
#include "model/codecs/BmpRleRuns.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tidemoor {

namespace {

// Rows up to this size are read whole, one read per thumbnail row; wider ones pixel by pixel, so
// that the memory used never follows the picture's width.
constexpr std::uint64_t kRowBufferBytes = std::uint64_t(256) << 10;
// The run-length stream's buffer; it only has to hold the longest command (2 + 256 bytes).
constexpr std::size_t kRleChunkBytes = std::size_t(64) << 10;

void SampleRows(ByteSource& source, const BmpLayout& layout, const std::vector<std::int32_t>& xs,
                const std::vector<std::int32_t>& ys, RasterImage& thumb) {
    const std::uint64_t stride = RasterImage::StrideFor(layout.width, layout.bitsPerPixel);
    const bool wholeRows = stride <= kRowBufferBytes;
    // One stored row, or room for a single pixel: the pixel format decodes through it.
    RasterImage row(wholeRows ? layout.width : 8, 1, layout.bitsPerPixel, layout.colorTable,
                    layout.masks);
    const int bits = layout.bitsPerPixel;
    const std::size_t pixelBytes = std::size_t(std::max(1, bits / 8));
    for (std::size_t j = 0; j < ys.size(); ++j) {
        const std::int32_t fileRow = StoredRow(layout, ys[j]);
        const std::uint64_t rowStart = std::uint64_t(fileRow) * stride;
        if (wholeRows)
            ReadPixelData(source, layout, rowStart, row.Row(0), row.Stride());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            std::int32_t x = xs[i];
            if (!wholeRows) {
                ReadPixelData(source, layout, rowStart + std::uint64_t(x) * bits / 8, row.Row(0),
                              pixelBytes);
                x = bits < 8 ? x % (8 / bits) : 0;
            }
            thumb.WritePixel(std::int32_t(i), std::int32_t(j), row.ReadPixel(x, 0));
        }
    }
}

// Run-length data read from the source through a fixed buffer.
class RleStreamInput {
public:
    RleStreamInput(ByteSource& source, const BmpLayout& layout)
        : source_(source), next_(layout.dataStart), end_(layout.dataStart + layout.dataBytes),
          buffer_(kRleChunkBytes) {}

    std::size_t Ensure(std::size_t want) {
        if (finished_)
            return 0;
        if (last_ - pos_ < want && next_ < end_) {
            std::memmove(buffer_.data(), buffer_.data() + pos_, last_ - pos_);
            last_ -= pos_;
            pos_ = 0;
            const auto n =
                std::size_t(std::min<std::uint64_t>(buffer_.size() - last_, end_ - next_));
            const std::size_t got = source_.ReadAt(next_, buffer_.data() + last_, n);
            last_ += got;
            next_ += got;
            if (got < n)
                end_ = next_; // the source ended early
        }
        return std::min(want, last_ - pos_);
    }
    const std::uint8_t* Data() const { return buffer_.data() + pos_; }
    void Skip(std::size_t n) { pos_ += n; }
    // Nothing more is wanted: the walk ends at its next step.
    void Finish() { finished_ = true; }

private:
    ByteSource& source_;
    std::uint64_t next_;
    std::uint64_t end_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
    std::size_t last_ = 0;
    bool finished_ = false;
};

void SampleRle(ByteSource& source, const BmpLayout& layout, const std::vector<std::int32_t>& xs,
               const std::vector<std::int32_t>& ys, RasterImage& thumb) {
    // The wanted file rows in the order the data reaches them, each with its thumbnail row.
    struct Wanted {
        std::int64_t fileRow;
        std::int32_t thumbRow;
    };
    std::vector<Wanted> rows;
    rows.reserve(ys.size());
    for (std::size_t j = 0; j < ys.size(); ++j)
        rows.push_back({StoredRow(layout, ys[j]), std::int32_t(j)});
    std::sort(rows.begin(), rows.end(),
              [](const Wanted& a, const Wanted& b) { return a.fileRow < b.fileRow; });

    const std::vector<TColor>& table = layout.colorTable;
    RleStreamInput input(source, layout);
    std::size_t next = 0;
    WalkRle(input, layout.bitsPerPixel, layout.width, layout.height,
            [&](std::int64_t y, std::int64_t x, std::int64_t count, auto indexOf) {
                while (next < rows.size() && rows[next].fileRow < y)
                    ++next;
                if (next == rows.size()) {
                    input.Finish();
                    return;
                }
                if (rows[next].fileRow != y)
                    return;
                for (auto it = std::lower_bound(xs.begin(), xs.end(), x);
                     it != xs.end() && *it < x + count; ++it) {
                    const auto index = std::size_t(indexOf(*it - x));
                    thumb.WritePixel(std::int32_t(it - xs.begin()), rows[next].thumbRow,
                                     index < table.size() ? table[index] : clBlack);
                }
            });
}

} // namespace

PicturePreview PreviewBmp(ByteSource& source, std::int32_t side) {
    const BmpLayout layout = ReadBmpLayout(source, true);
    PicturePreview preview;
    preview.width = layout.width;
    preview.height = layout.height;
    if (layout.width == 0 || layout.height == 0)
        return preview;
    const PreviewSamples samples = SamplesOf(layout.width, layout.height, side);
    RasterImage thumb(std::int32_t(samples.xs.size()), std::int32_t(samples.ys.size()), 24);
    if (layout.rle)
        SampleRle(source, layout, samples.xs, samples.ys, thumb);
    else
        SampleRows(source, layout, samples.xs, samples.ys, thumb);
    preview.thumbnail = std::move(thumb);
    return preview;
}

} // namespace tidemoor
