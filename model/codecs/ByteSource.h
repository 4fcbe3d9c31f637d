#pragma once

// What every picture reader shares: where its bytes come from, its two failures and the largest
// picture it accepts.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemoor {

// Where a reader takes its bytes from: a file on disk or a buffer in memory. Reading at an offset
// lets a reader put pixel rows straight into the raster, never holding the file twice.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to n bytes from offset into dst and returns how many there were (fewer only at
    // the end of the data). Throws the read error when the medium fails.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;
};

class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// The readers' failures: Exception of kind ReadError ("Stream read error": the data ends too soon
// or the medium fails) and of kind NotValid ("Bitmap image is not valid"); and where the picture
// is within the limits but the machine has not the memory for it, the system's own refusal
// (SystemError(ENOMEM), Exceptions.h), so that it is never taken for a damaged file.
[[noreturn]] void ThrowReadError();
[[noreturn]] void ThrowNotValid();
[[noreturn]] void ThrowNoMemory();

// The size check every reader makes from the headers alone, before anything is allocated for the
// pixels: a raster of width x height at bitsPerPixel must stay within RasterImage's limits (sides
// up to RasterImage::kMaxSide, pixel data up to RasterImage::kMaxPixelBytes) and within
// maxPixelBytes (lower for the fuzzers). Throws the NotValid failure otherwise.
void CheckPictureSize(std::int64_t width, std::int64_t height, int bitsPerPixel,
                      std::uint64_t maxPixelBytes);

} // namespace tidemoor
