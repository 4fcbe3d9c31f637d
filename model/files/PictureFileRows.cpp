#include "model/files/PictureFileRows.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PictureFormat.h"
#include "model/files/PictureFile.h"

#include <algorithm>
#include <new>

namespace tidemoor {

namespace {

void SendBands(ByteSource& file, const BmpLayout& layout, std::int64_t bandPixels,
               PictureRows::Sink& sink, Progress* progress) {
    sink.Start(layout.width, layout.height);
    if (layout.width == 0 || layout.height == 0)
        return;
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandPixels / layout.width, 1, layout.height));
    RasterImage band;
    try {
        band = RasterImage(layout.width, bandRows, layout.bitsPerPixel, layout.colorTable,
                           layout.masks);
    } catch (const std::bad_alloc&) {
        ThrowNoMemory(); // reading the picture, as the import fails; what sink needs is its own
    }
    if (progress)
        progress->SetMaximum(layout.height);
    for (std::int32_t first = 0; first < layout.height; first += bandRows) {
        if (progress)
            progress->SetPosition(first);
        const std::int32_t rows = std::min(bandRows, layout.height - first);
        if (rows != band.Height())
            band.KeepFirstRows(rows); // the last band
        ReadPictureRows(file, layout, first, rows, band.Row(0));
        sink.Take(band, first, nullptr);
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
            SendBands(file, layout, bandPixels_(layout.bitsPerPixel), sink, progress);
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
