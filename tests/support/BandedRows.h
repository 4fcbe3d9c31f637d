#pragma once

#include "model/core/Exceptions.h"
#include "model/core/PictureRows.h"
#include "model/core/RasterImage.h"

#include <algorithm>
#include <cstdint>

namespace tidemoor::testing {

// A picture's rows handed over in bands of bandRows rows (the last one shorter), as a picture file
// hands them over; the reading fails as a read fails ("Stream read error") after failAfter bands.
class BandedRows final : public PictureRows {
public:
    BandedRows(const RasterImage& picture, std::int32_t bandRows, int failAfter = 1000)
        : picture_(picture), bandRows_(bandRows), failAfter_(failAfter) {}
    void SendTo(Sink& sink, Progress*) override {
        sink.Start(picture_.Width(), picture_.Height());
        int sent = 0;
        for (std::int32_t first = 0; first < picture_.Height(); first += bandRows_) {
            if (sent++ == failAfter_)
                throw Exception(ErrorKind::ReadError, "Stream read error");
            const std::int32_t rows = std::min(bandRows_, picture_.Height() - first);
            RasterImage band(picture_.Width(), rows, picture_.BitsPerPixel(), picture_.ColorTable(),
                             picture_.Masks());
            for (std::int32_t y = 0; y < rows; ++y)
                std::copy_n(picture_.Row(first + y), picture_.Stride(), band.Row(y));
            sink.Take(band, first, nullptr);
        }
    }

private:
    const RasterImage& picture_;
    std::int32_t bandRows_;
    int failAfter_;
};

} // namespace tidemoor::testing
