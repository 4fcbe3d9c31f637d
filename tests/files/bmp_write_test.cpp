// The codec's writer against the independent builder: the same bytes for every depth the
// writers use, with and without the file header, and rows padded with zeros whatever the
// raster's padding holds.
#include "BmpBuilder.h"

#include "model/codecs/BmpCodec.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

struct WriteCase {
    const char* name;
    std::int32_t width;
    int bits;
    std::vector<TColor> table;
    std::uint32_t colorsUsed;
    // Stored values of the rows, top row first; the stored bytes of the same rows, bottom first.
    std::vector<std::vector<std::uint32_t>> values;
    std::vector<Bytes> storedBottomUp;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<WriteCase> WriteCases() {
    return {
        // 9 pixels: two bytes, the second holding one pixel in its high bit.
        {"oneBit",
         9,
         1,
         {clBlack, clWhite},
         0,
         {{1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
         {{0x00, 0x80}, {0xAA, 0x80}}},
        // 3 pixels: the third fills the high nibble of the second byte.
        {"fourBitsShortTable",
         3,
         4,
         {clWhite, clBlue, clRed},
         3,
         {{0, 1, 2}, {2, 2, 1}},
         {{0x22, 0x10}, {0x01, 0x20}}},
        {"eightBits",
         5,
         8,
         {clWhite, clBlue, clRed, 0x123456},
         4,
         {{0, 1, 2, 3, 0}, {3, 3, 3, 3, 3}, {1, 0, 0, 0, 2}},
         {{1, 0, 0, 0, 2}, {3, 3, 3, 3, 3}, {0, 1, 2, 3, 0}}},
        // 2 pixels: six bytes and two of padding.
        {"twentyFourBits",
         2,
         24,
         {},
         0,
         {{0x112233, 0x445566}},
         {{0x33, 0x22, 0x11, 0x66, 0x55, 0x44}}},
    };
}

RasterImage RasterOf(const WriteCase& c) {
    const auto height = static_cast<std::int32_t>(c.values.size());
    RasterImage r(c.width, height, c.bits, c.table);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < c.width; ++x)
            r.WriteRaw(x, y, c.values[std::size_t(y)][std::size_t(x)]);
    return r;
}

// The raster's padding bytes set to nonsense: no writer may pass them on.
void DirtyPadding(RasterImage& r) {
    const std::size_t used = (std::size_t(r.Width()) * std::size_t(r.BitsPerPixel()) + 7) / 8;
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::size_t i = used; i < r.Stride(); ++i)
            r.Row(y)[i] = 0xEE;
}

FilePieces ExpectedPieces(const WriteCase& c, std::size_t stride) {
    const auto height = static_cast<std::int32_t>(c.values.size());
    return {.header = InfoHeader({.width = c.width,
                                  .height = height,
                                  .bits = std::uint16_t(c.bits),
                                  .sizeImage = std::uint32_t(stride * c.values.size()),
                                  .clrUsed = c.colorsUsed}),
            .table = Table(c.table),
            .pixels = Rows(c.storedBottomUp, stride)};
}

class BmpWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BmpWrite, WritesWhatTheBuilderBuildsAndReadsBack) {
    const WriteCase& c = GetParam();
    RasterImage raster = RasterOf(c);
    DirtyPadding(raster);
    const BmpFormat format{.width = raster.Width(),
                           .height = raster.Height(),
                           .bitsPerPixel = c.bits,
                           .pixelsPerMetre = 2835, // as the builder writes
                           .colorsUsed = c.colorsUsed};
    const FilePieces expected = ExpectedPieces(c, raster.Stride());

    std::vector<std::uint8_t> file = BmpHead(format, raster.ColorTable(), true);
    AppendBmpRows(file, raster);
    EXPECT_EQ(file, Bmp(expected));

    std::vector<std::uint8_t> dib = BmpHead(format, raster.ColorTable(), false);
    AppendBmpRows(dib, raster);
    EXPECT_EQ(dib, Dib(expected));

    RasterImage back;
    ReadBmp(file, back);
    RasterImage clean = RasterOf(c);
    EXPECT_EQ(back, clean);
}

TEST_P(BmpWrite, RowPiecesInPlaceMatchTheCopiedRows) {
    const WriteCase& c = GetParam();
    RasterImage raster = RasterOf(c);
    DirtyPadding(raster);
    std::vector<std::span<const std::uint8_t>> pieces;
    AppendBmpRowPieces(pieces, raster);
    Bytes joined;
    for (std::span<const std::uint8_t> piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    EXPECT_EQ(joined, Rows(c.storedBottomUp, raster.Stride()));
    EXPECT_EQ(raster, RasterOf(c)) << "only the padding was cleared";
}

INSTANTIATE_TEST_SUITE_P(Codec, BmpWrite, ::testing::ValuesIn(WriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpWrite, RowFillSeesEveryRowOnceBottomFirstIntoZeroedRows) {
    // 3 x 4 at 24 bits: 9 bytes used, 3 of padding a row.
    const BmpFormat format{.width = 3, .height = 4, .bitsPerPixel = 24};
    std::vector<std::uint8_t> out{7, 7}; // rows are appended after what is there
    std::vector<std::int32_t> seen;
    AppendBmpRows(out, format, [&](std::int32_t y, std::uint8_t* row) {
        seen.push_back(y);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(row[i], 0) << "a row starts zeroed";
        for (int i = 0; i < 9; ++i)
            row[i] = std::uint8_t(y + 1);
    });
    EXPECT_EQ(seen, (std::vector<std::int32_t>{3, 2, 1, 0}));
    Bytes expected{7, 7};
    const Bytes rows = Rows({Bytes(9, 4), Bytes(9, 3), Bytes(9, 2), Bytes(9, 1)}, 12);
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(out, expected);
}

TEST(BmpWrite, FileHeaderNamesTheSizeAndTheOffsetLittleEndian) {
    std::uint8_t header[kBmpFileHeaderSize];
    std::fill(std::begin(header), std::end(header), 0xCC);
    PutBmpFileHeader(header, 0x01020304, 0x0A0B0C0D);
    const Bytes expected{'B', 'M', 4, 3, 2, 1, 0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(Bytes(std::begin(header), std::end(header)), expected);
}

} // namespace
} // namespace tidemoor
