// libFuzzer entry for the PNG reader: any bytes must load or fail with one of the reader's
// messages; whatever loads must give the preview of the same pixels and survive the conversion to
// a PNG map that reads back the same. Debian's libspng is not instrumented: this covers our own
// code around it (limits, scanline placement, the preview's sampling, the map writer).
#include "model/codecs/ByteSource.h"
#include "model/codecs/PngCodec.h"
#include "model/core/Exceptions.h"
#include "model/map/MapExport.h"
#include "tests/support/MapOracle.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

// Small pictures only: a header may honestly ask for 1 GiB, which would only slow the search.
constexpr std::uint64_t kFuzzPixelBytes = std::uint64_t(1) << 20;
constexpr std::int32_t kPreviewSide = 16;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool IsReaderMessage(const std::string& m) {
    return m == "Stream read error" || m == "Bitmap image is not valid";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tidemoor::SpanSource source(std::span<const std::uint8_t>(data, size));
    tidemoor::RasterImage raster;
    try {
        tidemoor::DecodePng(source, raster, kFuzzPixelBytes);
    } catch (const tidemoor::Exception& e) {
        Check(IsReaderMessage(e.Message()) && raster.IsEmpty());
        return 0;
    }
    Check(!raster.IsEmpty());

    // The preview samples exactly the pixels the import gives.
    const tidemoor::PicturePreview preview = tidemoor::PreviewPng(source, kPreviewSide);
    Check(preview.width == raster.Width() && preview.height == raster.Height());
    const tidemoor::RasterImage& thumb = preview.thumbnail;
    for (std::int32_t j = 0; j < thumb.Height(); ++j)
        for (std::int32_t i = 0; i < thumb.Width(); ++i)
            Check(thumb.ReadPixel(i, j) ==
                  raster.ReadPixel(tidemoor::PreviewSample(i, thumb.Width(), raster.Width()),
                                   tidemoor::PreviewSample(j, thumb.Height(), raster.Height())));

    const tidemoor::RasterImage mapped = tidemoor::testing::MapPaletteCopy(raster);
    const std::vector<std::uint8_t> map = tidemoor::EncodeMapPng(mapped);
    tidemoor::SpanSource mapSource(map);
    tidemoor::RasterImage back;
    tidemoor::DecodePng(mapSource, back);
    Check(back == mapped);
    return 0;
}
