#include "model/files/PictureFileRows.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PictureFormat.h"
#include "model/core/WorkerTeam.h"
#include "model/files/PictureFile.h"

#include <algorithm>
#include <array>
#include <new>

namespace tidemoor {

namespace {

// A band of the picture's rows in its format, or the reader's failure for want of memory.
RasterImage BandOf(const BmpLayout& layout, std::int32_t rows) {
    try {
        return RasterImage(layout.width, rows, layout.bitsPerPixel, layout.colorTable,
                           layout.masks);
    } catch (const std::bad_alloc&) {
        ThrowNoMemory(); // reading the picture, as the import fails; what sink needs is its own
    }
}

// The picture rows of which the file holds no byte at all, as [first, first + count): the top ones
// of a bottom-up file cut short, the bottom ones of a top-down one.
struct BlankRows {
    std::int32_t first = 0;
    std::int32_t count = 0;
};

BlankRows BlankRowsOf(const BmpLayout& layout) {
    const std::uint64_t stride = RasterImage::StrideFor(layout.width, layout.bitsPerPixel);
    const std::uint64_t touched = (layout.dataBytes + stride - 1) / stride; // stored rows
    const auto blank = static_cast<std::int32_t>(std::uint64_t(layout.height) -
                                                 std::min<std::uint64_t>(touched, layout.height));
    return {layout.topDown ? layout.height - blank : 0, blank};
}

// The rows a band at a time through two buffers: while sink takes one band on this thread, a
// helper reads the next one into the other (or this thread does, after the band, when no helper
// starts), so that reading and mapping overlap and the same two buffers serve every band. The
// rows the file lacks are handed over as repeats of one row of zeros, as the reader gives them.
void SendBands(ByteSource& file, const BmpLayout& layout, std::int64_t bandPixels,
               PictureRows::Sink& sink, Progress* progress) {
    sink.Start(layout.width, layout.height);
    if (layout.width == 0 || layout.height == 0)
        return;
    const BlankRows blank = BlankRowsOf(layout);
    // The rows the file holds, in one stretch beside the blank ones.
    const std::int32_t dataFirst = blank.first == 0 ? blank.count : 0;
    const std::int32_t dataEnd = blank.first == 0 ? layout.height : blank.first;
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandPixels / layout.width, 1, std::max(dataEnd - dataFirst, 1)));
    if (progress)
        progress->SetMaximum(layout.height);
    auto sendBlank = [&] {
        if (blank.count == 0)
            return;
        if (progress)
            progress->SetPosition(blank.first);
        sink.TakeRepeated(BandOf(layout, 1), blank.first, blank.count);
    };
    if (blank.first == 0)
        sendBlank();
    if (dataFirst < dataEnd) {
        const bool several = bandRows < dataEnd - dataFirst;
        std::array<RasterImage, 2> bands;
        auto read = [&](RasterImage& band, std::int32_t first) {
            const std::int32_t rows = std::min(bandRows, dataEnd - first);
            if (rows != band.Height())
                band.KeepFirstRows(rows); // the last band
            ReadPictureRows(file, layout, first, rows, band.Row(0));
        };
        WorkerTeam reader(several ? 1 : 0);
        // The second buffer is made on the helper while the first band is read: the fresh pages
        // of each are cleared side by side.
        reader.Run(several ? 2 : 1, [&](std::int32_t part, int) {
            bands[std::size_t(part)] = BandOf(layout, bandRows);
            if (part == 0)
                read(bands[0], dataFirst);
        });
        for (std::int32_t first = dataFirst, k = 0; first < dataEnd; first += bandRows, k ^= 1) {
            if (progress)
                progress->SetPosition(first);
            const std::int32_t next = first + bandRows;
            reader.Run(next < dataEnd ? 2 : 1, [&](std::int32_t part, int) {
                if (part == 0)
                    sink.Take(bands[std::size_t(k)], first, nullptr);
                else
                    read(bands[std::size_t(k ^ 1)], next);
            });
        }
    }
    if (blank.first != 0)
        sendBlank();
    if (progress)
        progress->SetPosition(layout.height);
}

} // namespace

void PictureFileRows::SendTo(Sink& sink, Progress* progress) {
    PictureFile file = OpenPictureFile(path_);
    if (DetectPictureFormat(file) == PictureFormat::Bmp) {
        const BmpLayout layout = ReadBmpLayout(file, true);
        held_ = RowsHeldOf(layout);
        if (!layout.rle) {
            SendBands(file, layout, bandPixels_, sink, progress);
            return;
        }
    }
    // Neither run-length rows nor compressed ones can be entered in the middle: the whole picture.
    RasterImage picture;
    DecodePicture(file, picture);
    held_ = {picture.Height(), picture.Height()};
    RasterRows(picture).SendTo(sink, nullptr);
}

} // namespace tidemoor
