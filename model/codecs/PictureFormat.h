#pragma once

// The one place that tells a picture file's format and hands it to its codec. A source that
// begins with the 8-byte PNG signature is PNG; every other source, an empty or a shorter one
// among them, goes to the BMP reader, which accepts or rejects it. The import, a drop, the open
// dialog's preview, the batch tool and the streaming conversion all choose here.

#include "model/codecs/PicturePreview.h"
#include "model/core/RasterImage.h"

#include <cstdint>

namespace tidemoor {

class ByteSource;

enum class PictureFormat { Bmp, Png };

// By the signature alone. Throws the read error when the medium fails.
PictureFormat DetectPictureFormat(ByteSource& source);

// The whole picture in source into raster, by its format (DecodeBmp with its file header, or
// DecodePng); fails as they do and then leaves raster empty.
void DecodePicture(ByteSource& source, RasterImage& raster);

// The open dialog's preview of the picture in source, by its format (PreviewBmp or PreviewPng).
PicturePreview PreviewPicture(ByteSource& source, std::int32_t side);

} // namespace tidemoor
