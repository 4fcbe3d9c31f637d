#include "model/BmpImport.h"

#include "model/BmpCodec.h"
#include "model/PictureFile.h"
#include "model/PngCodec.h"

namespace tidemoor {

void ReadBmp(std::span<const std::uint8_t> file, RasterImage& raster) {
    SpanSource source(file);
    DecodeBmp(source, true, raster);
}

void ReadDib(std::span<const std::uint8_t> dib, RasterImage& raster) {
    SpanSource source(dib);
    DecodeBmp(source, false, raster);
}

void ImportWaterImage(const std::string& path, RasterImage& raster) {
    raster = RasterImage{};
    ReadBmpFile(path, [&](ByteSource& source) {
        StartsWithPngSignature(source) ? DecodePng(source, raster)
                                       : DecodeBmp(source, true, raster);
    });
}

void ReadBmpFile(const std::string& path, const std::function<void(ByteSource&)>& read) {
    // Opened without blocking and only when it is a regular file: a pipe or a device fails at once.
    PictureFile file = OpenPictureFile(path);
    read(file);
}

} // namespace tidemoor
