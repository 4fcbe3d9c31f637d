#include "model/BmpImport.h"

#include "model/BmpDecode.h"
#include "model/Exceptions.h"
#include "model/LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tidemoor {

namespace {

const char kReadError[] = "Stream read error";
const char kNotValid[] = "Bitmap image is not valid";

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// From this size on the header holds the red, green and blue masks itself (at 40, 44, 48).
constexpr std::uint32_t kHeaderWithMasks = 52;
constexpr std::uint32_t kMaxTableEntries = 256;

enum Compression : std::uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

[[noreturn]] void Fail(const char* message) {
    throw Exception(message);
}

// Reads exactly n bytes at offset or fails with the read error: for headers and tables, which
// must be whole.
void ReadExactly(ByteSource& source, std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset > source.Size() || source.Size() - offset < n || source.ReadAt(offset, dst, n) != n)
        Fail(kReadError);
}

bool IsAcceptedForm(int bits, std::uint32_t compression) {
    switch (compression) {
    case kNone:
        return RasterImage::IsSupportedDepth(bits);
    case kRle8:
        return bits == 8;
    case kRle4:
        return bits == 4;
    case kBitFields:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // absolute
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kNone;
    std::uint32_t sizeImage = 0;
    std::uint32_t tableEntries = 0;
    std::uint64_t tableEntrySize = 4;
    ChannelMasks masks;
};

void Decode(ByteSource& source, bool withFileHeader, RasterImage& raster,
            std::uint64_t maxPixelBytes) {
    const std::uint64_t fileSize = source.Size();
    if (fileSize == 0) {
        raster = RasterImage{};
        return;
    }

    std::uint64_t pos = 0;
    std::uint64_t pixelOffset = 0; // 0: none given
    if (withFileHeader) {
        std::uint8_t fh[kFileHeaderSize];
        ReadExactly(source, 0, fh, sizeof fh);
        if (fh[0] != 'B' || fh[1] != 'M')
            Fail(kNotValid);
        pixelOffset = LoadU32(fh + 10);
        pos = kFileHeaderSize;
    }

    std::uint8_t sizeField[4];
    ReadExactly(source, pos, sizeField, sizeof sizeField);
    const std::uint32_t headerSize = LoadU32(sizeField);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        Fail(kNotValid);
    // The whole header must be in the file, though only its first 52 bytes mean anything here.
    if (fileSize - pos < headerSize)
        Fail(kReadError);

    Header h;
    unsigned planes = 0;
    if (headerSize == kCoreHeaderSize) {
        std::uint8_t b[8];
        ReadExactly(source, pos + 4, b, sizeof b);
        h.width = LoadU16(b);
        h.height = LoadU16(b + 2);
        planes = LoadU16(b + 4);
        h.bits = LoadU16(b + 6);
        h.tableEntrySize = 3;
        h.tableEntries = h.bits <= 8 ? (1u << h.bits) : 0;
    } else {
        std::uint8_t b[kHeaderWithMasks] = {};
        const std::size_t wanted = std::min<std::uint32_t>(headerSize, kHeaderWithMasks) - 4;
        ReadExactly(source, pos + 4, b + 4, wanted);
        h.width = LoadI32(b + 4);
        const std::int64_t height = LoadI32(b + 8);
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        planes = LoadU16(b + 12);
        h.bits = LoadU16(b + 14);
        h.compression = LoadU32(b + 16);
        h.sizeImage = LoadU32(b + 20);
        const std::uint32_t clrUsed = LoadU32(b + 32);
        if (clrUsed > kMaxTableEntries)
            Fail(kNotValid);
        h.tableEntries = clrUsed != 0 ? clrUsed : (h.bits <= 8 ? (1u << h.bits) : 0);
        if (headerSize >= kHeaderWithMasks)
            h.masks = {LoadU32(b + 40), LoadU32(b + 44), LoadU32(b + 48)};
    }
    pos += headerSize;

    if (planes != 1)
        Fail(kNotValid);
    if (!IsAcceptedForm(h.bits, h.compression))
        Fail(kNotValid);
    if (h.width <= 0 || h.width > RasterImage::kMaxSide || h.height > RasterImage::kMaxSide)
        Fail(kNotValid);
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const int rasterBits = rle ? 24 : h.bits;
    if (!RasterImage::FitsLimits(h.width, h.height, rasterBits) ||
        RasterImage::StrideFor(h.width, rasterBits) * std::uint64_t(h.height) > maxPixelBytes)
        Fail(kNotValid);

    if (h.compression == kBitFields) {
        if (headerSize < kHeaderWithMasks) {
            std::uint8_t m[12];
            ReadExactly(source, pos, m, sizeof m);
            h.masks = {LoadU32(m), LoadU32(m + 4), LoadU32(m + 8)};
            pos += sizeof m;
        }
    } else if (h.bits == 16 || h.bits == 32) {
        h.masks = {}; // the format's default
    }

    // The pixel data starts at the file header's offset when that lies after the headers and
    // inside the file; a colour table that would run past it keeps only the entries that fit.
    const std::uint64_t tableStart = pos;
    std::uint64_t dataStart;
    if (pixelOffset >= tableStart && pixelOffset < fileSize) {
        const std::uint64_t fits = (pixelOffset - tableStart) / h.tableEntrySize;
        h.tableEntries = static_cast<std::uint32_t>(std::min<std::uint64_t>(h.tableEntries, fits));
        dataStart = pixelOffset;
    } else {
        dataStart = tableStart + h.tableEntries * h.tableEntrySize;
    }

    std::vector<TColor> table;
    {
        std::uint8_t t[kMaxTableEntries * 4];
        const std::size_t bytes = static_cast<std::size_t>(h.tableEntries * h.tableEntrySize);
        ReadExactly(source, tableStart, t, bytes);
        if (h.bits <= 8) {
            const std::uint32_t kept = std::min(h.tableEntries, 1u << h.bits);
            table.reserve(kept);
            for (std::uint32_t i = 0; i < kept; ++i) {
                const std::uint8_t* e = t + i * h.tableEntrySize;
                table.push_back(MakeColor(e[2], e[1], e[0]));
            }
        }
    }
    // ReadExactly has checked that the table, and so dataStart, lies inside the file.
    const std::uint64_t available = fileSize - std::min(dataStart, fileSize);

    if (h.height == 0) {
        if (available != 0)
            Fail(kNotValid);
        raster = RasterImage{};
        return;
    }

    const auto width = static_cast<std::int32_t>(h.width);
    const auto height = static_cast<std::int32_t>(h.height);
    const RowOrder order = h.topDown ? RowOrder::TopDown : RowOrder::BottomUp;

    if (rle) {
        const std::uint64_t size =
            h.sizeImage != 0 ? std::min<std::uint64_t>(h.sizeImage, available) : available;
        std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
        const std::size_t got = source.ReadAt(dataStart, data.data(), data.size());
        data.resize(got);
        RasterImage decoded(width, height, 24, {}, {}, order);
        DecodeRle(data, h.bits, table, h.topDown, decoded);
        raster = std::move(decoded);
        return;
    }

    RasterImage image(width, height, h.bits, std::move(table), h.masks, order);
    const std::uint64_t stride = image.Stride();
    const std::uint64_t rasterBytes = stride * std::uint64_t(height);
    const std::uint64_t declared = h.sizeImage != 0 ? h.sizeImage : rasterBytes;
    // A short file leaves the rows it does not reach zero.
    const std::uint64_t take = std::min({declared, available, rasterBytes});
    const std::size_t used = static_cast<std::size_t>((std::uint64_t(width) * h.bits + 7) / 8);
    for (std::int32_t i = 0; std::uint64_t(i) * stride < take; ++i) {
        const std::uint64_t rowOffset = std::uint64_t(i) * stride;
        const auto n = static_cast<std::size_t>(std::min(stride, take - rowOffset));
        std::uint8_t* row = image.Row(h.topDown ? i : height - 1 - i);
        const std::size_t got = source.ReadAt(dataStart + rowOffset, row, n);
        // Row padding carries no pixels: keep it zero so equal pictures hold equal bytes.
        if (got > used)
            std::memset(row + used, 0, got - used);
        if (got < n)
            break;
    }
    raster = std::move(image);
}

class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, dst + done, n - done, off_t(offset + done));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                Fail(kReadError);
            }
            if (r == 0)
                break;
            done += std::size_t(r);
        }
        return done;
    }

private:
    int fd_;
    std::uint64_t size_;
};

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::size_t SpanSource::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset >= bytes_.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(dst, bytes_.data() + offset, count);
    return count;
}

void DecodeBmp(ByteSource& source, bool withFileHeader, RasterImage& raster,
               std::uint64_t maxPixelBytes) {
    try {
        Decode(source, withFileHeader, raster, maxPixelBytes);
    } catch (const Exception&) {
        raster = RasterImage{};
        throw;
    } catch (const std::bad_alloc&) {
        // Within the size limit yet more than this machine can give.
        raster = RasterImage{};
        Fail(kNotValid);
    } catch (const std::length_error&) {
        raster = RasterImage{};
        Fail(kNotValid);
    }
}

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
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // Only a regular file has a length to read up to; a folder or a device is no picture file.
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Exception("Cannot open file " + path);
    FileSource source(file.Get(), std::uint64_t(st.st_size));
    DecodeBmp(source, true, raster);
}

} // namespace tidemoor
