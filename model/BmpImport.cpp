#include "model/BmpImport.h"

#include "model/BmpCodec.h"
#include "model/PictureFile.h"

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
    PictureFile file = OpenPictureFile(path);
    DecodeBmp(file, true, raster);
}

} // namespace tidemoor
