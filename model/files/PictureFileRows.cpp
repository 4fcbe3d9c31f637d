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

// The rows a band at a time through two buffers: while sink takes one band on this thread, a
// helper reads the next one into the other (or this thread does, after the band, when no helper
// starts), so that reading and mapping overlap and the same two buffers serve every band.
void SendBands(ByteSource& file, const BmpLayout& layout, std::int64_t bandPixels,
               PictureRows::Sink& sink, Progress* progress) {
    sink.Start(layout.width, layout.height);
    if (layout.width == 0 || layout.height == 0)
        return;
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandPixels / layout.width, 1, layout.height));
    const bool several = bandRows < layout.height;
    // The second buffer is made by its first read, on the helper: its fresh pages are cleared
    // while the first band is taken.
    std::array<RasterImage, 2> bands{BandOf(layout, bandRows), RasterImage()};
    auto read = [&](RasterImage& band, std::int32_t first) {
        if (band.IsEmpty())
            band = BandOf(layout, bandRows);
        const std::int32_t rows = std::min(bandRows, layout.height - first);
        if (rows != band.Height())
            band.KeepFirstRows(rows); // the last band
        ReadPictureRows(file, layout, first, rows, band.Row(0));
    };
    WorkerTeam reader(several ? 1 : 0);
    if (progress)
        progress->SetMaximum(layout.height);
    read(bands[0], 0);
    for (std::int32_t first = 0, k = 0; first < layout.height; first += bandRows, k ^= 1) {
        if (progress)
            progress->SetPosition(first);
        const std::int32_t next = first + bandRows;
        reader.Run(next < layout.height ? 2 : 1, [&](std::int32_t part, int) {
            if (part == 0)
                sink.Take(bands[std::size_t(k)], first, nullptr);
            else
                read(bands[std::size_t(k ^ 1)], next);
        });
    }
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
