#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/core/LittleEndian.h"
#include "model/core/RowTidy.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace tidemoor {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
// From this size on the header holds the red, green and blue masks itself (at 40, 44, 48).
constexpr std::uint32_t kHeaderWithMasks = 52;
constexpr std::uint32_t kMaxTableEntries = 256;

enum Compression : std::uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Reads exactly n bytes at offset or fails with the read error: for headers and tables, which
// must be whole.
void ReadExactly(ByteSource& source, std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    if (offset > source.Size() || source.Size() - offset < n || source.ReadAt(offset, dst, n) != n)
        ThrowReadError();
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
    std::uint32_t size = 0; // of the info header itself
    std::int64_t width = 0;
    std::int64_t height = 0; // absolute
    bool topDown = false;
    unsigned planes = 0;
    int bits = 0;
    std::uint32_t compression = kNone;
    std::uint32_t sizeImage = 0;
    std::uint32_t tableEntries = 0;
    bool tableStated = false; // biClrUsed gives the count, rather than the bit count implying it
    std::uint64_t tableEntrySize = 4;
    ChannelMasks masks;

    bool IsRle() const { return compression == kRle8 || compression == kRle4; }
};

// The 14-byte file header: the magic, and where the pixel data starts.
std::uint64_t ReadFileHeader(ByteSource& source) {
    std::uint8_t fh[kBmpFileHeaderSize];
    ReadExactly(source, 0, fh, sizeof fh);
    if (fh[0] != 'B' || fh[1] != 'M')
        ThrowNotValid();
    return LoadU32(fh + 10);
}

void ReadCoreHeader(ByteSource& source, std::uint64_t pos, Header& h) {
    std::uint8_t b[8];
    ReadExactly(source, pos + 4, b, sizeof b);
    h.width = LoadU16(b);
    h.height = LoadU16(b + 2);
    h.planes = LoadU16(b + 4);
    h.bits = LoadU16(b + 6);
    h.tableEntrySize = 3;
    h.tableEntries = h.bits <= 8 ? (1u << h.bits) : 0;
}

// A header of 40 bytes or more; only its first 52 bytes mean anything here.
void ReadLongHeader(ByteSource& source, std::uint64_t pos, Header& h) {
    std::uint8_t b[kHeaderWithMasks] = {};
    const std::size_t wanted = std::min<std::uint32_t>(h.size, kHeaderWithMasks) - 4;
    ReadExactly(source, pos + 4, b + 4, wanted);
    h.width = LoadI32(b + 4);
    const std::int64_t height = LoadI32(b + 8);
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.planes = LoadU16(b + 12);
    h.bits = LoadU16(b + 14);
    h.compression = LoadU32(b + 16);
    h.sizeImage = LoadU32(b + 20);
    const std::uint32_t clrUsed = LoadU32(b + 32);
    if (clrUsed > kMaxTableEntries)
        ThrowNotValid();
    h.tableStated = clrUsed != 0;
    h.tableEntries = clrUsed != 0 ? clrUsed : (h.bits <= 8 ? (1u << h.bits) : 0);
    if (h.size >= kHeaderWithMasks)
        h.masks = {LoadU32(b + 40), LoadU32(b + 44), LoadU32(b + 48)};
}

// The info header at pos, core or longer; the whole of it must be in the data.
Header ReadInfoHeader(ByteSource& source, std::uint64_t pos) {
    std::uint8_t sizeField[4];
    ReadExactly(source, pos, sizeField, sizeof sizeField);
    Header h;
    h.size = LoadU32(sizeField);
    if (h.size != kCoreHeaderSize && h.size < kBmpInfoHeaderSize)
        ThrowNotValid();
    if (source.Size() - pos < h.size)
        ThrowReadError();
    if (h.size == kCoreHeaderSize)
        ReadCoreHeader(source, pos, h);
    else
        ReadLongHeader(source, pos, h);
    return h;
}

// A form this reader takes and a size within the editor's limits and maxPixelBytes.
void CheckHeader(const Header& h, std::uint64_t maxPixelBytes) {
    if (h.planes != 1)
        ThrowNotValid();
    if (!IsAcceptedForm(h.bits, h.compression))
        ThrowNotValid();
    if (h.width <= 0)
        ThrowNotValid();
    CheckPictureSize(h.width, h.height, h.IsRle() ? 24 : h.bits, maxPixelBytes);
}

// The bit-field masks after a 40-byte header, or the format's default for 16 and 32 bits.
// Returns where the colour table starts.
std::uint64_t ReadMasks(ByteSource& source, std::uint64_t pos, Header& h) {
    if (h.compression == kBitFields) {
        if (h.size < kHeaderWithMasks) {
            std::uint8_t m[12];
            ReadExactly(source, pos, m, sizeof m);
            h.masks = {LoadU32(m), LoadU32(m + 4), LoadU32(m + 8)};
            pos += sizeof m;
        }
    } else if (h.bits == 16 || h.bits == 32) {
        h.masks = {};
    }
    return pos;
}

// Where the pixel data starts. A count the header states is the table's size, and the file
// header's offset counts only when it leaves a gap after that table (writers that point inside a
// stated table mean the pixels to follow it). A count the bit count merely implies is cut short by
// an offset inside the table. An offset inside the headers or past the file's end is ignored.
std::uint64_t PixelDataStart(std::uint64_t pixelOffset, std::uint64_t tableStart,
                             std::uint64_t fileSize, Header& h) {
    const std::uint64_t tableEnd = tableStart + h.tableEntries * h.tableEntrySize;
    const std::uint64_t usableFrom = h.tableStated ? tableEnd : tableStart;
    if (pixelOffset < usableFrom || pixelOffset >= fileSize)
        return tableEnd;
    if (!h.tableStated) {
        const std::uint64_t fits = (pixelOffset - tableStart) / h.tableEntrySize;
        h.tableEntries = static_cast<std::uint32_t>(std::min<std::uint64_t>(h.tableEntries, fits));
    }
    return pixelOffset;
}

// The whole table must be in the data; only indexed pictures keep it, up to 2^bits entries.
std::vector<TColor> ReadColorTable(ByteSource& source, std::uint64_t tableStart, const Header& h) {
    std::uint8_t t[kMaxTableEntries * 4];
    const std::size_t bytes = static_cast<std::size_t>(h.tableEntries * h.tableEntrySize);
    ReadExactly(source, tableStart, t, bytes);
    std::vector<TColor> table;
    if (h.bits <= 8) {
        const std::uint32_t kept = std::min(h.tableEntries, 1u << h.bits);
        table.reserve(kept);
        for (std::uint32_t i = 0; i < kept; ++i) {
            const std::uint8_t* e = t + i * h.tableEntrySize;
            table.push_back(MakeColor(e[2], e[1], e[0]));
        }
    }
    return table;
}

RowOrder OrderOf(const Header& h) {
    return h.topDown ? RowOrder::TopDown : RowOrder::BottomUp;
}

// How many bytes of pixel data from the data start the reader uses, within what the file has:
// what the header declares for run-length data, the whole rows for uncompressed data.
std::uint64_t PixelDataBytes(const Header& h, std::uint64_t available) {
    if (h.IsRle())
        return h.sizeImage != 0 ? std::min<std::uint64_t>(h.sizeImage, available) : available;
    // The whole rows, whatever biSizeImage says: some writers store width x height there,
    // without the rows' padding, and every reader still shows the last rows.
    const std::uint64_t rasterBytes =
        RasterImage::StrideFor(h.width, h.bits) * std::uint64_t(h.height);
    return std::min(available, rasterBytes);
}

// Run-length data, decoded to 24 bits.
RasterImage ReadRleRows(ByteSource& source, std::uint64_t dataStart, std::uint64_t available,
                        const Header& h, const std::vector<TColor>& table) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(PixelDataBytes(h, available)));
    const std::size_t got = source.ReadAt(dataStart, data.data(), data.size());
    data.resize(got);
    RasterImage decoded(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), 24,
                        {}, {}, OrderOf(h));
    DecodeRle(data, h.bits, table, h.topDown, decoded);
    return decoded;
}

// The rows read at a time by ReadPictureRows, in bytes: a block that stays in the processor's
// cache while it is turned over.
constexpr std::size_t kTidyBlockBytes = std::size_t(256) << 10;

// Rows per read of the import: about 4 MiB, so that a picture of many short rows costs a few
// calls rather than one per row, and the import's progress still moves.
constexpr std::uint64_t kRowReadBytes = std::uint64_t(4) << 20;

// Uncompressed rows, straight into the raster, in file order; a short file leaves the rows it does
// not reach zero.
RasterImage ReadRows(ByteSource& source, const BmpLayout& layout) {
    RasterImage image(layout.width, layout.height, layout.bitsPerPixel, layout.colorTable,
                      layout.masks, layout.topDown ? RowOrder::TopDown : RowOrder::BottomUp);
    const std::int32_t height = layout.height;
    const auto perRead = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(kRowReadBytes / image.Stride(), 1, std::uint64_t(height)));
    for (std::int32_t done = 0; done < height; done += perRead) {
        const std::int32_t n = std::min(perRead, height - done);
        const std::int32_t first = layout.topDown ? done : height - done - n;
        ReadPictureRows(source, layout, first, n, image.Row(first));
    }
    return image;
}

// The headers, masks and colour table, read and checked, and where the pixel data lies: all of
// the reading before the pixels, which the preview shares.
struct Head {
    Header h;
    std::vector<TColor> table;
    std::uint64_t dataStart = 0;
    std::uint64_t available = 0; // bytes of the file from dataStart on
};

Head ReadHead(ByteSource& source, bool withFileHeader, std::uint64_t maxPixelBytes) {
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t pixelOffset = withFileHeader ? ReadFileHeader(source) : 0; // 0: none
    const std::uint64_t headerStart = withFileHeader ? kBmpFileHeaderSize : 0;
    Head head;
    head.h = ReadInfoHeader(source, headerStart);
    Header& h = head.h;
    CheckHeader(h, maxPixelBytes);
    const std::uint64_t tableStart = ReadMasks(source, headerStart + h.size, h);
    head.dataStart = PixelDataStart(pixelOffset, tableStart, fileSize, h);
    head.table = ReadColorTable(source, tableStart, h);
    // ReadColorTable has checked that the table, and so dataStart, lies inside the file.
    head.available = fileSize - std::min(head.dataStart, fileSize);
    if (h.height == 0 && head.available != 0)
        ThrowNotValid();
    return head;
}

// What the head says, as BmpLayout tells it (the head has rows).
BmpLayout LayoutOf(Head&& head) {
    const Header& h = head.h;
    BmpLayout layout;
    layout.width = static_cast<std::int32_t>(h.width);
    layout.height = static_cast<std::int32_t>(h.height);
    layout.bitsPerPixel = h.bits;
    layout.rle = h.IsRle();
    layout.topDown = h.topDown;
    layout.colorTable = std::move(head.table);
    layout.masks = h.masks;
    layout.dataStart = head.dataStart;
    layout.dataBytes = PixelDataBytes(h, head.available);
    return layout;
}

void Decode(ByteSource& source, bool withFileHeader, RasterImage& raster,
            std::uint64_t maxPixelBytes) {
    if (source.Size() == 0) {
        raster = RasterImage{};
        return;
    }
    Head head = ReadHead(source, withFileHeader, maxPixelBytes);
    const Header& h = head.h;
    if (h.height == 0)
        raster = RasterImage{};
    else if (h.IsRle())
        raster = ReadRleRows(source, head.dataStart, head.available, h, head.table);
    else
        raster = ReadRows(source, LayoutOf(std::move(head)));
}

} // namespace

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
        ThrowNoMemory();
    } catch (const std::length_error&) {
        raster = RasterImage{};
        ThrowNotValid();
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

BmpLayout ReadBmpLayout(ByteSource& source, bool withFileHeader) {
    BmpLayout layout;
    if (source.Size() == 0)
        return layout;
    Head head = ReadHead(source, withFileHeader, RasterImage::kMaxPixelBytes);
    if (head.h.height == 0)
        return layout;
    return LayoutOf(std::move(head));
}

void ReadPixelData(ByteSource& source, const BmpLayout& layout, std::uint64_t from,
                   std::uint8_t* dst, std::size_t n) {
    const std::size_t want = from < layout.dataBytes
                                 ? std::size_t(std::min<std::uint64_t>(n, layout.dataBytes - from))
                                 : 0;
    const std::size_t got = want != 0 ? source.ReadAt(layout.dataStart + from, dst, want) : 0;
    std::memset(dst + got, 0, n - got);
}

RowsHeld RowsHeldOf(const BmpLayout& layout) {
    if (layout.rle || layout.height == 0)
        return {layout.height, layout.height};
    const std::uint64_t stride = RasterImage::StrideFor(layout.width, layout.bitsPerPixel);
    const std::uint64_t used =
        (std::uint64_t(layout.width) * std::uint64_t(layout.bitsPerPixel) + 7) / 8;
    const std::uint64_t whole =
        layout.dataBytes < used ? 0 : (layout.dataBytes - used) / stride + 1;
    return {static_cast<std::int32_t>(std::min<std::uint64_t>(whole, std::uint64_t(layout.height))),
            layout.height};
}

void ReadPictureRows(ByteSource& source, const BmpLayout& layout, std::int32_t first,
                     std::int32_t count, std::uint8_t* rows) {
    if (count <= 0)
        return;
    const std::size_t stride =
        static_cast<std::size_t>(RasterImage::StrideFor(layout.width, layout.bitsPerPixel));
    // Row padding carries no pixels: keep it zero so equal pictures hold equal bytes.
    const auto used = static_cast<std::size_t>(
        (std::uint64_t(layout.width) * std::uint64_t(layout.bitsPerPixel) + 7) / 8);
    // The rows lie side by side in the file: top first when the file is top-down, else bottom
    // first, to be turned over once read. They are read a block at a time, each block turned over
    // while it is still in the processor's cache.
    const auto blockRows = static_cast<std::int32_t>(
        std::clamp<std::size_t>(kTidyBlockBytes / stride, 1, std::size_t(count)));
    for (std::int32_t done = 0; done < count; done += blockRows) {
        const std::int32_t n = std::min(blockRows, count - done);
        const std::int32_t lowest =
            layout.topDown ? first + done : StoredRow(layout, first + done + n - 1);
        std::uint8_t* block = rows + std::size_t(done) * stride;
        ReadPixelData(source, layout, std::uint64_t(lowest) * stride, block,
                      stride * std::size_t(n));
        TidyRows(block, stride, n, used, !layout.topDown);
    }
}

std::int32_t StoredRow(const BmpLayout& layout, std::int64_t y) {
    return static_cast<std::int32_t>(layout.topDown ? y : layout.height - 1 - y);
}

} // namespace tidemoor
