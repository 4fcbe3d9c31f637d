// libFuzzer entry for the BMP reader: any bytes must load or fail with one of the reader's
// messages, and whatever loads must survive the conversion to a map file and read back the same.
#include "model/codecs/BmpCodec.h"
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

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool IsReaderMessage(const std::string& m) {
    return m == "Stream read error" || m == "Bitmap image is not valid";
}

void ReadAndExport(std::span<const std::uint8_t> bytes, bool withFileHeader) {
    tidemoor::SpanSource source(bytes);
    tidemoor::RasterImage raster;
    try {
        tidemoor::DecodeBmp(source, withFileHeader, raster, kFuzzPixelBytes);
    } catch (const tidemoor::Exception& e) {
        Check(IsReaderMessage(e.Message()) && raster.IsEmpty());
        return;
    }
    // Touch every pixel through the ordinary accessor.
    std::uint64_t sum = 0;
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            sum += std::uint32_t(raster.ReadPixel(x, y));
    (void)sum;

    raster = tidemoor::testing::MapPaletteCopy(raster);
    const std::vector<std::uint8_t> map = tidemoor::testing::MapFileBytes(raster);
    tidemoor::RasterImage back;
    tidemoor::SpanSource mapSource(map);
    // At 8 bits the map may hold more bytes than the picture did (8 times a 1-bit one).
    tidemoor::DecodeBmp(mapSource, true, back);
    Check(back.Width() == raster.Width() && back.Height() == raster.Height());
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            Check(back.ReadRaw(x, y) == raster.ReadRaw(x, y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    ReadAndExport(bytes, true);
    // The same bytes as a picture without its file header, as embedded pictures are stored.
    if (size > 14)
        ReadAndExport(bytes.subspan(14), false);
    return 0;
}
