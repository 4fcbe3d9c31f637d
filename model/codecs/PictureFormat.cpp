/*
 * Compares the first bytes of a source with the PNG signature and passes the source on to the
 * matching codec, to decode or to preview.
 */
#include "model/codecs/PictureFormat.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/ByteSource.h"
#include "model/codecs/PngCodec.h"

#include <array>

namespace tidemoor {

PictureFormat DetectPictureFormat(ByteSource& source) {
    std::array<std::uint8_t, kPngSignature.size()> head{};
    // The count is tested first: a source shorter than the signature is Bmp whatever its bytes
    // are.
    const bool png =
        source.ReadAt(0, head.data(), head.size()) == head.size() && head == kPngSignature;
    return png ? PictureFormat::Png : PictureFormat::Bmp;
}

void DecodePicture(ByteSource& source, RasterImage& raster) {
    if (DetectPictureFormat(source) == PictureFormat::Png)
        DecodePng(source, raster);
    else
        DecodeBmp(source, true, raster);
}

PicturePreview PreviewPicture(ByteSource& source, std::int32_t side) {
    return DetectPictureFormat(source) == PictureFormat::Png ? PreviewPng(source, side)
                                                             : PreviewBmp(source, side);
}

} // namespace tidemoor
