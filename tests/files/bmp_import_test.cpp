/*
 * Checks how bitmap files become RasterImage objects: the tests build a file from pieces in memory
 * (header, table, gap, pixels), read it, and compare size, format, colour table and pixels, or the
 * message and kind of the exception. ReadBmp is called on the bytes directly, ReadDib covers the
 * form without a file header, and ImportWaterImage and PictureFileRows go through a file on disk.
 * kFour, kRows8 and BottomUp8 give a common 5 x 3 picture, so that variants of the file can be
 * held against the same expected pixels. Failures are tried on a raster that already holds a
 * picture, because a failed read has to leave it empty.
 */
#include "AddressSpace.h"
#include "BmpBuilder.h"
#include "TempDir.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/files/PictureFileRows.h"
#include "model/files/PictureImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

// Two failures are told apart throughout: this text goes with data that ends too soon, kNotValid
// with data that is there but holds a value the reader refuses.
const std::string kReadError = "Stream read error";
const std::string kNotValid = "Bitmap image is not valid";

// Four different colours, so a wrong index shows. A TColor has red in its lowest byte: 0x123456 is
// blue 0x12, green 0x34, red 0x56, so swapped channels show as well.
const std::vector<TColor> kFour{clWhite, clBlue, clRed, 0x123456};

// A raster that is not empty, so each failure can show that it empties it.
RasterImage Previous() {
    return RasterImage(2, 2, 24);
}

struct Failure {
    std::string message;
    std::optional<ErrorKind> kind; // none: nothing failed
};

// Turns the exception into a value that a test can compare. When nothing is thrown, kind stays
// unset, so a comparison with an expected ErrorKind fails along with the message.
Failure ReadFailure(const Bytes& file) {
    RasterImage r = Previous();
    try {
        ReadBmp(file, r);
    } catch (const Exception& e) {
        EXPECT_TRUE(r.IsEmpty()) << "a failed read leaves the raster empty";
        // Equality with a default raster also covers whatever else operator== compares, beyond
        // being empty.
        EXPECT_EQ(r, RasterImage());
        return {e.Message(), e.Kind()};
    }
    return {"no error"};
}

// Lets exceptions through, so a file that should be readable fails its test when it is refused.
RasterImage Read(const Bytes& file) {
    RasterImage r;
    ReadBmp(file, r);
    return r;
}

// 5 x 3 at 8 bits, rows top to bottom as they appear on screen.
const std::vector<Bytes> kRows8{{0, 1, 2, 3, 0}, {1, 1, 1, 1, 1}, {2, 0, 3, 1, 2}};

// Compares stored indices, with y counted from the top, so the result does not depend on the
// colour table. The ASSERTs keep the loops inside the raster, but they return from this function
// only; the calling test goes on.
void ExpectIndices8(const RasterImage& r) {
    ASSERT_EQ(r.Width(), 5);
    ASSERT_EQ(r.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(r.ReadRaw(x, y), kRows8[std::size_t(y)][std::size_t(x)])
                << "(" << x << ", " << y << ")";
}

// The common good file: 14 + 40 bytes of headers, 16 of table and 3 rows of 8 bytes, 94 in all.
// Fields the caller sets, such as sizeImage, are kept, except for the four overwritten here.
Bytes BottomUp8(Info info = {}) {
    info.width = 5;
    info.height = 3;
    info.bits = 8;
    info.clrUsed = 4;
    // A positive height stores the bottom row first, hence rows 2, 1, 0. Five pixels at 8 bits
    // take 5 bytes, and rows are padded to a multiple of four, so each takes 8 bytes in the file.
    return Bmp({.header = InfoHeader(info),
                .table = Table(kFour),
                .pixels = Rows({kRows8[2], kRows8[1], kRows8[0]}, 8)});
}

TEST(BmpImport, EmptyFileIsAnEmptyRasterWithoutError) {
    RasterImage r = Previous();
    // No bytes at all is not an error, while a single byte is one (oneByte in FailCases). The old
    // picture has to go all the same.
    ReadBmp({}, r);
    EXPECT_TRUE(r.IsEmpty());

    TempDir dir;
    WriteBytes(dir.File("empty.bmp"), {});
    // The first read emptied the raster, so it is filled again before the import is tried.
    r = Previous();
    ImportWaterImage(dir.File("empty.bmp"), r);
    EXPECT_EQ(r, RasterImage());
}

TEST(BmpImport, EightBitFileKeepsItsFormatTableAndIndices) {
    const RasterImage r = Read(BottomUp8());
    EXPECT_EQ(r.BitsPerPixel(), 8);
    EXPECT_EQ(r.ColorTable(), kFour);
    // Order tells how the file stored its rows. It does not change the meaning of y, which counts
    // from the top in the reads below.
    EXPECT_EQ(r.Order(), RowOrder::BottomUp);
    ExpectIndices8(r);
    // The top row is 0 1 2 3 0, so x = 2 is entry 2 and x = 3 is entry 3 of kFour.
    EXPECT_EQ(r.ReadPixel(2, 0), clRed);
    EXPECT_EQ(r.ReadPixel(3, 0), 0x123456);
}

TEST(BmpImport, TopDownFileGivesTheSamePicture) {
    // A negative height says that the first stored row is the top one, so kRows8 goes in as it
    // stands.
    const Bytes file =
        Bmp({.header = InfoHeader({.width = 5, .height = -3, .bits = 8, .clrUsed = 4}),
             .table = Table(kFour),
             .pixels = Rows(kRows8, 8)});
    const RasterImage r = Read(file);
    EXPECT_EQ(r.Order(), RowOrder::TopDown);
    EXPECT_EQ(r.Height(), 3);
    ExpectIndices8(r);
    // The pixel bytes agree too: the raster lays out its rows in one way whichever order the file
    // had, and the difference remains in Order() alone.
    EXPECT_EQ(r.Bytes(), Read(BottomUp8()).Bytes());
}

TEST(BmpImport, FromAFileOnDiskAsFromMemory) {
    TempDir dir;
    // The name ends in .pic, so the import must not depend on a .bmp ending.
    WriteBytes(dir.File("eight.pic"), BottomUp8());
    RasterImage r;
    ImportWaterImage(dir.File("eight.pic"), r);
    EXPECT_EQ(r, Read(BottomUp8()));
}

TEST(BmpImport, RowPaddingIsNotKept) {
    Bytes file = BottomUp8();
    // Fill the three padding bytes of the first stored row.
    const std::size_t pixels = file.size() - 24;
    // The row's pixels are bytes 0 to 4. If the padding were copied into the raster, 0xEE would
    // make it differ from the one read from the untouched file.
    file[pixels + 5] = file[pixels + 6] = file[pixels + 7] = 0xEE;
    EXPECT_EQ(Read(file), Read(BottomUp8()));
}

TEST(BmpImport, CoreHeaderWidensThreeByteEntries) {
    // 3 x 2 at 1 bit: top row 1 0 1, bottom row 0 1 0.
    const Bytes file = Bmp({.header = CoreHeader(3, 2, 1),
                            .table = Table({0x010203, 0xA0B0C0}, true),
                            .pixels = Rows({{0b01000000}, {0b10100000}}, 4)});
    // The table entries after a core header have three bytes, without the unused fourth. Reading
    // them as four would shift the second colour and everything after it.
    const RasterImage r = Read(file);
    ASSERT_EQ(r.Width(), 3);
    ASSERT_EQ(r.Height(), 2);
    EXPECT_EQ(r.BitsPerPixel(), 1);
    EXPECT_EQ(r.ColorTable(), (std::vector<TColor>{0x010203, 0xA0B0C0}));
    // 0b10100000 is stored last and is therefore the top row. Bits are taken from the highest
    // down, which gives indices 1, 0, 1.
    EXPECT_EQ(r.ReadPixel(0, 0), 0xA0B0C0);
    EXPECT_EQ(r.ReadPixel(1, 0), 0x010203);
    EXPECT_EQ(r.ReadPixel(2, 0), 0xA0B0C0);
    EXPECT_EQ(r.ReadPixel(1, 1), 0xA0B0C0);
}

TEST(BmpImport, FourBitPixelsAndAShortTable) {
    // Index 5 lies past the three-entry table and reads as black.
    const Bytes file =
        Bmp({.header = InfoHeader({.width = 3, .height = 1, .bits = 4, .clrUsed = 3}),
             .table = Table({clWhite, clBlue, clRed}),
             .pixels = Rows({{0x21, 0x50}}, 4)});
    // Each byte holds two pixels, the high half first: 0x21 is index 2 and then 1, and 0x50 gives
    // 5 for the third pixel. Its low half is filler, as the width is odd.
    const RasterImage r = Read(file);
    EXPECT_EQ(r.BitsPerPixel(), 4);
    EXPECT_EQ(r.ReadPixel(0, 0), clRed);
    EXPECT_EQ(r.ReadPixel(1, 0), clBlue);
    EXPECT_EQ(r.ReadPixel(2, 0), clBlack);
}

TEST(BmpImport, ImpliedTableSizeFollowsTheBitCount) {
    std::vector<TColor> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(MakeColor(std::uint8_t(i * 16), 0, 0));
    // No clrUsed is given, so the table size comes from the bit count: 2 to the power of 4 is 16
    // entries.
    const Bytes file = Bmp({.header = InfoHeader({.width = 2, .height = 1, .bits = 4}),
                            .table = Table(sixteen),
                            .pixels = Rows({{0xF1}}, 4)});
    const RasterImage r = Read(file);
    EXPECT_EQ(r.ColorTable().size(), 16u);
    // 0xF1 is index 15 followed by index 1. The reds differ by 16 from entry to entry, so a
    // neighbouring entry would not pass.
    EXPECT_EQ(r.ReadPixel(0, 0), sixteen[15]);
    EXPECT_EQ(r.ReadPixel(1, 0), sixteen[1]);
}

TEST(BmpImport, TableLongerThanTheFormatIsReadButKeptToItsSize) {
    // clrUsed 4 at 1 bit: four entries stand in the file, the pixels follow them.
    const Bytes file =
        Bmp({.header = InfoHeader({.width = 2, .height = 1, .bits = 1, .clrUsed = 4}),
             .table = Table({clBlue, clRed, clWhite, clWhite}),
             .pixels = Rows({{0b01000000}}, 4)});
    const RasterImage r = Read(file);
    // At 1 bit only indices 0 and 1 can occur, so the last two entries are dropped. The pixels
    // still start behind all four, at 54 + 4 x 4 = 70.
    EXPECT_EQ(r.ColorTable(), (std::vector<TColor>{clBlue, clRed}));
    EXPECT_EQ(r.ReadPixel(0, 0), clBlue);
    EXPECT_EQ(r.ReadPixel(1, 0), clRed);
}

struct DirectCase {
    const char* name;
    Info info;
    // For bit fields after a 40-byte header, which has no room for masks of its own. The cases
    // with larger headers leave this empty and set info.masks.
    Bytes masksAfterHeader;
    // Lowest byte first: {0x1F, 0x7C} is the 16-bit value 0x7C1F.
    Bytes pixel;        // one pixel as stored
    TColor expected;    // its colour
    ChannelMasks masks; // as the raster reports them
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. A failure then prints the name of the case in place of its bytes.
void PrintTo(const DirectCase& c, std::ostream* os) {
    *os << c.name;
}

class DirectFormats : public ::testing::TestWithParam<DirectCase> {};

TEST_P(DirectFormats, DecodeTheirPixelsAndKeepTheirFormat) {
    const DirectCase& c = GetParam();
    // The case supplies the format; the picture is always 1 x 1, with its one pixel padded to a
    // row of 4 bytes.
    Info info = c.info;
    info.width = 1;
    info.height = 1;
    const Bytes file = Bmp(
        {.header = InfoHeader(info), .masks = c.masksAfterHeader, .pixels = Rows({c.pixel}, 4)});
    const RasterImage r = Read(file);
    EXPECT_EQ(r.BitsPerPixel(), info.bits);
    EXPECT_EQ(r.ReadPixel(0, 0), c.expected);
    // At 24 bits the channels are whole bytes and need no masks, so that case leaves its masks
    // empty and they are not compared.
    if (info.bits != 24) {
        EXPECT_EQ(r.Masks(), c.masks);
    }
}

// Five bits of red, six of green, five of blue. The pixel 0x07E0 fills the green mask, and a full
// channel has to widen to 255, which makes clLime.
constexpr ChannelMasks k565{0xF800, 0x07E0, 0x001F};
// Red sits in the second byte, green in the third, blue in the highest. The stored bytes 00 11 22
// 33 form 0x33221100, so red is 0x11, green 0x22 and blue 0x33; the default masks would give
// another colour.
constexpr ChannelMasks kXbgr{0x0000FF00, 0x00FF0000, 0xFF000000};

// The cases go through the places masks can come from: the defaults of the bit count, twelve bytes
// after a 40-byte header, and fields inside headers of 52, 56, 108 and 124 bytes. Under the
// default 16-bit masks 0x7C1F has red and blue both at 31 of 31, hence fuchsia. Case names become
// part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BmpImport, DirectFormats,
    ::testing::Values(
        DirectCase{"rgb24", {.bits = 24}, {}, {0x30, 0x20, 0x10}, 0x302010, {}},
        DirectCase{"rgb16default555", {.bits = 16}, {}, {0x1F, 0x7C}, clFuchsia, kDefaultMasks16},
        // 0x8000 is outside every default mask.
        DirectCase{"rgb16topBitIgnored", {.bits = 16}, {}, {0x00, 0xFC}, clRed, kDefaultMasks16},
        DirectCase{"rgb16fields565",
                   {.bits = 16, .compression = 3},
                   Masks(k565),
                   {0xE0, 0x07},
                   clLime,
                   k565},
        DirectCase{
            "rgb32default", {.bits = 32}, {}, {0x30, 0x20, 0x10, 0xFF}, 0x302010, kDefaultMasks32},
        DirectCase{"rgb32fieldsAfter40",
                   {.bits = 32, .compression = 3},
                   Masks(kXbgr),
                   {0x00, 0x11, 0x22, 0x33},
                   MakeColor(0x11, 0x22, 0x33),
                   kXbgr},
        DirectCase{"rgb32fieldsIn52",
                   {.bits = 32, .compression = 3, .headerSize = 52, .masks = kXbgr},
                   {},
                   {0x00, 0x11, 0x22, 0x33},
                   MakeColor(0x11, 0x22, 0x33),
                   kXbgr},
        DirectCase{"rgb16fieldsIn56",
                   {.bits = 16, .compression = 3, .headerSize = 56, .masks = k565},
                   {},
                   {0x1F, 0x00},
                   clBlue,
                   k565},
        DirectCase{"rgb32fieldsIn108",
                   {.bits = 32, .compression = 3, .headerSize = 108, .masks = kXbgr},
                   {},
                   {0x00, 0x11, 0x22, 0x33},
                   MakeColor(0x11, 0x22, 0x33),
                   kXbgr},
        DirectCase{"rgb16fieldsIn124",
                   {.bits = 16, .compression = 3, .headerSize = 124, .masks = k565},
                   {},
                   {0x00, 0xF8},
                   clRed,
                   k565},
        // Without bit fields the masks a large header carries do not count.
        DirectCase{"rgb32noFieldsIn124",
                   {.bits = 32, .headerSize = 124, .masks = kXbgr},
                   {},
                   {0x30, 0x20, 0x10, 0x00},
                   0x302010,
                   kDefaultMasks32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpImport, PixelDataStartsAtTheFileHeaderOffset) {
    // The gap stands between the table and the pixels, so only the offset in the file header leads
    // to them. Reading on straight after the table would give 0xAB as the first index.
    FilePieces parts{.header = InfoHeader({.width = 5, .height = 3, .bits = 8, .clrUsed = 4}),
                     .table = Table(kFour),
                     .gap = Bytes(100, 0xAB),
                     .pixels = Rows({kRows8[2], kRows8[1], kRows8[0]}, 8)};
    ExpectIndices8(Read(Bmp(parts)));
}

TEST(BmpImport, AnOffsetInsideAnImpliedTableCutsTheTable) {
    // 256 entries implied, but the pixels start after two of them.
    const Bytes header = InfoHeader({.width = 2, .height = 1, .bits = 8});
    // The pixels start at 54 + 2 x 4 = 62, and the table has to end there. Taking all 256 implied
    // entries would swallow the pixels and run out of file.
    FilePieces parts{
        .header = header, .table = Table({clBlue, clRed}), .pixels = Rows({{1, 0}}, 4)};
    const RasterImage r = Read(Bmp(parts));
    EXPECT_EQ(r.ColorTable(), (std::vector<TColor>{clBlue, clRed}));
    EXPECT_EQ(r.ReadPixel(0, 0), clRed);
    EXPECT_EQ(r.ReadPixel(1, 0), clBlue);
}

// Where the pixels of a 2 x 1 8-bit picture are taken from, by the file header's offset. The
// pixels are indices 1 and 2 (blue, red); a gap is filled with index 3, so reading the gap as
// pixels shows as 0x123456.
struct OffsetCase {
    const char* name;
    std::uint32_t clrUsed;        // 0: 256 entries implied by the bit count
    std::size_t entriesWritten;   // kFour, then grey entries
    std::size_t gap;              // bytes between the table and the pixels
    std::uint32_t offBits;        // the file header's offset
    std::size_t tableKept;        // entries the raster's table has
    std::vector<TColor> expected; // the two pixels
};

void PrintTo(const OffsetCase& c, std::ostream* os) {
    *os << c.name;
}

class OffsetRule : public ::testing::TestWithParam<OffsetCase> {};

// Covers two rules. A table of stated count is read whole, and an offset that falls inside it
// gives way to the table's end; a table of implied count is shortened by such an offset. In
// StatedInsideTheTableBeforeAGap the offset 62 lies between 54 and 70, so the pixels are taken
// from 70, where the gap of 3s begins, and both come out as 0x123456 although the real pixels
// follow 4 bytes later.
TEST_P(OffsetRule, LocatesThePixelsAndSizesTheTable) {
    const OffsetCase& c = GetParam();
    // Where 256 entries are written, those after the first four are grey. No case expects a grey
    // pixel, so an index past kFour would show.
    std::vector<TColor> table = kFour;
    table.resize(c.entriesWritten, 0x777777);
    const FilePieces parts{
        .header = InfoHeader({.width = 2, .height = 1, .bits = 8, .clrUsed = c.clrUsed}),
        .table = Table(table),
        .gap = Bytes(c.gap, 3),
        .pixels = Rows({{1, 2}}, 4),
        .offBits = c.offBits};
    const RasterImage r = Read(Bmp(parts));
    table.resize(c.tableKept);
    // For ImpliedInsideTheTable the offset 70 leaves (70 - 54) / 4 = 4 of the 256 implied entries.
    EXPECT_EQ(r.ColorTable(), table);
    EXPECT_EQ((std::vector<TColor>{r.ReadPixel(0, 0), r.ReadPixel(1, 0)}), c.expected);
}

// The table of a stated count starts at 54 and ends at 70; an implied one ends at 1078.
INSTANTIATE_TEST_SUITE_P(
    BmpImport, OffsetRule,
    ::testing::Values(OffsetCase{"StatedInsideTheHeader", 4, 4, 0, 30, 4, {clBlue, clRed}},
                      // Written so by real encoders: the offset right after a 40-byte header.
                      OffsetCase{"StatedAtTheTableStart", 4, 4, 0, 54, 4, {clBlue, clRed}},
                      OffsetCase{"StatedInsideTheTable", 4, 4, 0, 62, 4, {clBlue, clRed}},
                      OffsetCase{
                          "StatedInsideTheTableBeforeAGap", 4, 4, 4, 62, 4, {0x123456, 0x123456}},
                      OffsetCase{"StatedAtTheTableEnd", 4, 4, 0, 70, 4, {clBlue, clRed}},
                      OffsetCase{"StatedInAGap", 4, 4, 8, 78, 4, {clBlue, clRed}},
                      OffsetCase{"StatedPastTheFile", 4, 4, 0, 1000, 4, {clBlue, clRed}},
                      OffsetCase{"ImpliedInsideTheHeader", 0, 256, 0, 30, 256, {clBlue, clRed}},
                      OffsetCase{"ImpliedInsideTheTable", 0, 4, 0, 70, 4, {clBlue, clRed}},
                      OffsetCase{"ImpliedAtTheTableEnd", 0, 256, 0, 1078, 256, {clBlue, clRed}},
                      OffsetCase{"ImpliedInAGap", 0, 256, 8, 1086, 256, {clBlue, clRed}},
                      OffsetCase{"ImpliedPastTheFile", 0, 256, 0, 100000, 256, {clBlue, clRed}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpImport, OffsetsInsideTheHeadersOrPastTheFileAreNotUsed) {
    // 0, 20 and 53 lie before the end of the headers at 54; 94 is exactly the length of this file,
    // so nothing follows it; the last is far beyond. Each time the pixels have to be taken from
    // the end of the table, at 70.
    for (std::uint32_t offBits : {0u, 20u, 53u, 94u, 1000000u}) {
        FilePieces parts{.header = InfoHeader({.width = 5, .height = 3, .bits = 8, .clrUsed = 4}),
                         .table = Table(kFour),
                         .pixels = Rows({kRows8[2], kRows8[1], kRows8[0]}, 8),
                         .offBits = offBits};
        SCOPED_TRACE(offBits);
        const RasterImage r = Read(Bmp(parts));
        EXPECT_EQ(r.ColorTable(), kFour);
        ExpectIndices8(r);
    }
}

TEST(BmpImport, DibHasNoFileHeaderAndItsPixelsFollowTheTable) {
    const FilePieces parts{.header = InfoHeader({.width = 5, .height = 3, .bits = 8, .clrUsed = 4}),
                           .table = Table(kFour),
                           .pixels = Rows({kRows8[2], kRows8[1], kRows8[0]}, 8)};
    RasterImage r;
    ReadDib(Dib(parts), r);
    // The pieces are the same, so the two differ by the 14-byte file header. Without it there is
    // no offset either, and the pixels are found from the end of the table alone.
    EXPECT_EQ(r, Read(Bmp(parts)));

    r = Previous();
    try {
        // The first four bytes give the size of the header. Three of them are too few to tell
        // which header follows.
        ReadDib(Bytes{40, 0, 0}, r);
        ADD_FAILURE() << "a cut DIB header must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), kReadError);
        EXPECT_EQ(e.Kind(), ErrorKind::ReadError);
        EXPECT_TRUE(r.IsEmpty());
    }
}

TEST(BmpImport, ShortPixelDataLeavesTheRestZero) {
    Bytes file = BottomUp8();
    // Keep the bottom row and two bytes of the middle one.
    file.resize(file.size() - 14);
    const RasterImage r = Read(file);
    ASSERT_EQ(r.Height(), 3);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(r.ReadRaw(x, 2), kRows8[2][std::size_t(x)]);
        // Missing pixels become index 0 and raise no error, whereas a file that ends inside its
        // table is refused (cutInsideTable).
        EXPECT_EQ(r.ReadRaw(x, 0), 0u);
        EXPECT_EQ(r.ReadRaw(x, 1), x < 2 ? 1u : 0u) << x;
    }
}

TEST(BmpImport, SizeImageNeverCutsUncompressedRows) {
    // The rows are 8 bytes with padding, 24 in all; 15 is width x height, as some writers store.
    for (std::uint32_t sizeImage : {0u, 24u, 15u, 8u, 1u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(sizeImage);
        // The size of plain rows follows from width, height and bit count, so a declared size that
        // is too small must not shorten the read, and one near 2 to the power of 32 must not make
        // it fail.
        ExpectIndices8(Read(BottomUp8({.sizeImage = sizeImage})));
    }
}

TEST(BmpImport, SizeImageSmallerThanTheRowsOfAShortFile) {
    // One row declared, whole rows wanted, and the file ends in the middle row: what is there
    // is read, past the declared size.
    Bytes file = BottomUp8({.sizeImage = 8});
    file.resize(file.size() - 14);
    const RasterImage r = Read(file);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(r.ReadRaw(x, 2), kRows8[2][std::size_t(x)]);
        EXPECT_EQ(r.ReadRaw(x, 1), x < 2 ? 1u : 0u) << x;
        EXPECT_EQ(r.ReadRaw(x, 0), 0u);
    }
}

TEST(BmpImport, HeightZeroWithoutDataIsEmpty) {
    const Bytes file = Bmp({.header = InfoHeader({.width = 4, .height = 0, .bits = 24})});
    RasterImage r = Previous();
    // Height 0 passes here because no pixel bytes follow. In heightZeroWithData four bytes do, and
    // the file is refused.
    ReadBmp(file, r);
    EXPECT_TRUE(r.IsEmpty());
}

struct FailCase {
    const char* name;
    Bytes file;
    std::string message;
    ErrorKind kind;
};

// Writes no table, so a refusal has to come from the header alone. table257 would need 257 x 4 =
// 1028 bytes of table that are not there, yet it must end as not valid and not as a read error.
Bytes WithHeader(Info info, Bytes pixels = Bytes(4, 0)) {
    return Bmp({.header = InfoHeader(info), .pixels = std::move(pixels)});
}

// The sums at the calls count 14 bytes of file header, 40 of info header and then some bytes into
// the next part. A size above the length would add zeros instead of cutting.
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// Thirteen bytes are one short of the file header, and sixteen leave two of the four bytes of the
// header size. magicLowercase has 15 bytes and lacks that size too, but its letters are checked
// first and decide the kind. rleOverOneGiB would need only 341 MiB at 8 bits; it is refused
// because run-length data is decoded to 24 bits, and 16384 x 3 x 21846 bytes is just over 1 GiB.
std::vector<FailCase> FailCases() {
    const Bytes good = BottomUp8();
    Bytes ba = good;
    // Only the second letter is wrong, so testing the first one alone would let this file through.
    ba[1] = 'A';
    Bytes hugeHeader = good;
    // Bytes 14 to 17 hold the size of the info header, which becomes 0xFFFFFFFF. That is more than
    // the file has, hence a read error. Added to 14 in 32 bits it would wrap round to 13 and look
    // small.
    hugeHeader[14] = hugeHeader[15] = hugeHeader[16] = hugeHeader[17] = 0xFF;
    return {
        {"oneByte", Cut(good, 1), kReadError, ErrorKind::ReadError},
        {"thirteenBytes", Cut(good, 13), kReadError, ErrorKind::ReadError},
        {"noHeaderSize", Cut(good, 16), kReadError, ErrorKind::ReadError},
        {"cutInsideInfoHeader", Cut(good, 14 + 30), kReadError, ErrorKind::ReadError},
        {"cutInsideTable", Cut(good, 14 + 40 + 10), kReadError, ErrorKind::ReadError},
        {"headerLongerThanFile", hugeHeader, kReadError, ErrorKind::ReadError},
        {"cutInsideMasks",
         Cut(Bmp({.header = InfoHeader({.bits = 16, .compression = 3}), .masks = Masks(k565)}),
             14 + 40 + 6),
         kReadError, ErrorKind::ReadError},
        {"magicBA", ba, kNotValid, ErrorKind::NotValid},
        {"magicLowercase", Bytes{'b', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, kNotValid,
         ErrorKind::NotValid},
        {"headerSize11", WithHeader({.headerSize = 11}), kNotValid, ErrorKind::NotValid},
        {"headerSize16", WithHeader({.headerSize = 16}), kNotValid, ErrorKind::NotValid},
        {"headerSize39", WithHeader({.headerSize = 39}), kNotValid, ErrorKind::NotValid},
        {"planes0", WithHeader({.planes = 0}), kNotValid, ErrorKind::NotValid},
        {"planes2", WithHeader({.planes = 2}), kNotValid, ErrorKind::NotValid},
        {"bits0", WithHeader({.bits = 0}), kNotValid, ErrorKind::NotValid},
        {"bits2", WithHeader({.bits = 2}), kNotValid, ErrorKind::NotValid},
        {"bits64", WithHeader({.bits = 64}), kNotValid, ErrorKind::NotValid},
        {"bits30000", WithHeader({.bits = 30000}), kNotValid, ErrorKind::NotValid},
        {"jpeg", WithHeader({.compression = 4}), kNotValid, ErrorKind::NotValid},
        {"png", WithHeader({.compression = 5}), kNotValid, ErrorKind::NotValid},
        {"alphaBitFields", WithHeader({.bits = 32, .compression = 6}), kNotValid,
         ErrorKind::NotValid},
        {"rle8At4Bits", WithHeader({.bits = 4, .compression = 1}), kNotValid, ErrorKind::NotValid},
        {"rle4At8Bits", WithHeader({.bits = 8, .compression = 2}), kNotValid, ErrorKind::NotValid},
        {"bitFieldsAt24Bits", WithHeader({.bits = 24, .compression = 3}), kNotValid,
         ErrorKind::NotValid},
        {"bitFieldsAt1Bit", WithHeader({.bits = 1, .compression = 3}), kNotValid,
         ErrorKind::NotValid},
        {"table257", WithHeader({.bits = 8, .clrUsed = 257}), kNotValid, ErrorKind::NotValid},
        {"tableHuge", WithHeader({.bits = 8, .clrUsed = 305402420}), kNotValid,
         ErrorKind::NotValid},
        {"width0", WithHeader({.width = 0}), kNotValid, ErrorKind::NotValid},
        {"widthNegative", WithHeader({.width = -127}), kNotValid, ErrorKind::NotValid},
        {"widthPastLimit", WithHeader({.width = 16777216, .bits = 1}), kNotValid,
         ErrorKind::NotValid},
        {"heightPastLimit", WithHeader({.height = 16777216, .bits = 1}), kNotValid,
         ErrorKind::NotValid},
        {"heightMostNegative", WithHeader({.height = INT32_MIN, .bits = 1}), kNotValid,
         ErrorKind::NotValid},
        {"heightZeroWithData", WithHeader({.height = 0}), kNotValid, ErrorKind::NotValid},
        // 32768 x 8193 x 4 bytes is just over 1 GiB.
        {"overOneGiB", WithHeader({.width = 32768, .height = 8193, .bits = 32}), kNotValid,
         ErrorKind::NotValid},
        {"rleOverOneGiB",
         WithHeader({.width = 16384, .height = 21846, .bits = 8, .compression = 1}), kNotValid,
         ErrorKind::NotValid},
        {"reallyBig", WithHeader({.width = 3000000, .height = 2000000}), kNotValid,
         ErrorKind::NotValid},
    };
}

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class BmpImportFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(BmpImportFailure, FailsWithItsMessageAndLeavesTheRasterEmpty) {
    // ReadFailure also checks that the raster was emptied. A file that is accepted shows up here
    // as "no error".
    const Failure failure = ReadFailure(GetParam().file);
    EXPECT_EQ(failure.message, GetParam().message);
    EXPECT_EQ(failure.kind, GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(BmpImport, BmpImportFailure, ::testing::ValuesIn(FailCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpImport, TheLargestPictureAllowedIsAccepted) {
    // Exactly 1 GiB at 32 bits would allocate it; the limit is checked on a 1-row picture of the
    // widest side instead, and on the size arithmetic.
    EXPECT_TRUE(RasterImage::FitsLimits(32768, 8192, 32));
    // A row of 32768 pixels takes 128 KiB, and 8192 of them make exactly 1 GiB, which still fits.
    // One row more does not.
    EXPECT_FALSE(RasterImage::FitsLimits(32768, 8193, 32));
    // 16777215 is one less than the width refused in widthPastLimit. At 1 bit the row takes only 2
    // MiB, and the four pixel bytes in the file are enough, since missing ones are read as zero.
    const RasterImage r = Read(WithHeader({.width = 16777215, .height = 1, .bits = 1}));
    EXPECT_EQ(r.Width(), 16777215);
}

// Rows that go nowhere.
struct IgnoredRows final : PictureRows::Sink {
    // The sink keeps nothing, so what runs out of memory in the test below is the reading of the
    // rows and not their storage.
    void Start(std::int32_t, std::int32_t) override {}
    void Take(const RasterImage&, std::int32_t, Progress*) override {}
};

// A picture within the size limits whose raster this machine cannot give fails as the system
// refused the memory, in the system's own words, never as a damaged file; a damaged file under the
// same limit keeps its text. The files hold their headers only: a picture cut short is read.
TEST(BmpImport, APictureThatDoesNotFitInMemoryFailsWithTheSystemsError) {
#ifdef TIDEMOOR_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot be applied under AddressSanitizer";
#endif
    // Code 12 is ENOMEM on Linux, followed by the system's text for it, so the expected message is
    // tied to that platform.
    const std::string kNoMemory = "System Error.  Code: 12.\r\nCannot allocate memory";
    const Bytes twoColours = Table({clWhite, clBlue});
    // 8000 x 8000 is 183 MiB at 24 bits and 61 MiB at 8; the child has 48 MiB to spare.
    // The rows a file lacks are handed over as repeats of one row, without a band for them: the
    // rows of a conversion then need no room for the picture (rows, where it differs).
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
        ErrorKind kind;
        // The result expected when the file is read by rows, where it differs from the import.
        // Null means that message holds for both.
        const char* rows = nullptr;
    };
    // Plain pictures without their rows can be read by rows, but the one that holds 24000 x 2200
    // bytes, about 50 MiB, asks for more than there is to spare, and the run-length one fails both
    // ways. The last three have to be refused for their headers however little memory there is.
    const std::vector<Case> cases{
        {"24 bits", WithHeader({.width = 8000, .height = 8000}), kNoMemory, ErrorKind::SystemError,
         "read"},
        {"24 bits, 50 MiB of its rows held",
         WithHeader({.width = 8000, .height = 8000}, Bytes(std::size_t(24000) * 2200, 0x7F)),
         kNoMemory, ErrorKind::SystemError},
        {"8 bits, top-down",
         Bmp({.header = InfoHeader({.width = 8000, .height = -8000, .bits = 8, .clrUsed = 2}),
              .table = twoColours}),
         kNoMemory, ErrorKind::SystemError, "read"},
        {"run-length, decoded to 24 bits",
         Bmp({.header = InfoHeader(
                  {.width = 8000, .height = 8000, .bits = 8, .compression = 1, .clrUsed = 2}),
              .table = twoColours,
              .pixels = {0, 1}}),
         kNoMemory, ErrorKind::SystemError},
        {"two planes", WithHeader({.width = 8000, .height = 8000, .planes = 2}), kNotValid,
         ErrorKind::NotValid},
        {"over 1 GiB", WithHeader({.width = 32768, .height = 8193, .bits = 32}), kNotValid,
         ErrorKind::NotValid},
        {"cut inside its header", Cut(WithHeader({.width = 8000, .height = 8000}), 30), kReadError,
         ErrorKind::ReadError},
    };
    TempDir dir;
    const std::string path = dir.File("big.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        // The import, and the rows a conversion reads, in bands of the whole picture here.
        const auto read = [&](bool byRows) -> std::string {
            RasterImage raster = Previous();
            try {
                if (byRows) {
                    PictureFileRows rows(path, std::int64_t(1) << 26);
                    IgnoredRows sink;
                    rows.SendTo(sink, nullptr);
                } else {
                    ImportWaterImage(path, raster);
                }
                return "read";
            } catch (const Exception& e) {
                // Only the text is compared outside, so a wrong kind has to be made visible in it.
                if (e.Kind() != c.kind)
                    return "another kind: " + e.Message();
                // Reading by rows does not touch the raster, which still holds its old picture
                // then; only the import is held to emptying it.
                return byRows || raster.IsEmpty() ? e.Message() : "the raster is not empty";
            }
        };
        for (const bool byRows : {false, true})
            EXPECT_EQ(UnderAddressSpaceLimit(std::uint64_t(48) << 20, [&] { return read(byRows); }),
                      byRows && c.rows ? c.rows : c.message)
                << (byRows ? "the rows of a conversion" : "the import");
    }
}

TEST(BmpImport, MissingFileOrFolderCannotBeOpened) {
    TempDir dir;
    // A folder exists, but it has to fail as a missing file does, with the path in the message,
    // and must not pass for an empty file.
    for (const std::string& path : {dir.File("missing.bmp"), dir.Path().string()}) {
        RasterImage r = Previous();
        try {
            ImportWaterImage(path, r);
            ADD_FAILURE() << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + path);
            EXPECT_EQ(e.Kind(), ErrorKind::CannotOpen);
            EXPECT_TRUE(r.IsEmpty());
        }
    }
}

TEST(BmpImport, FailureFromAFileOnDisk) {
    TempDir dir;
    // The two letters are right, but the file ends inside the 14-byte file header.
    WriteBytes(dir.File("short.bmp"), Bytes{'B', 'M', 1});
    RasterImage r = Previous();
    EXPECT_THROW(ImportWaterImage(dir.File("short.bmp"), r), Exception);
    EXPECT_TRUE(r.IsEmpty());
}

// Run-length data: 5 x 4 at 8 bits, table white, blue, red, 0x123456.
Bytes Rle8(const Bytes& data, std::int32_t height = 4) {
    // sizeImage is the true length of the data. The tests of a wrong or absent size change it
    // afterwards in the finished file.
    return Bmp({.header = InfoHeader({.width = 5,
                                      .height = height,
                                      .bits = 8,
                                      .compression = 1,
                                      .sizeImage = std::uint32_t(data.size()),
                                      .clrUsed = 4}),
                .table = Table(kFour),
                .pixels = data});
}

// The picture as rows of colours, top row first.
std::vector<std::vector<TColor>> Colors(const RasterImage& r) {
    std::vector<std::vector<TColor>> rows(std::size_t(r.Height()));
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            rows[std::size_t(y)].push_back(r.ReadPixel(x, y));
    return rows;
}

// W, B, R and X are entries 0 to 3 of kFour, so the data bytes can be read off against the
// expected rows. K is not in the table and marks pixels that no run has written.
constexpr TColor W = clWhite, B = clBlue, R = clRed, X = 0x123456, K = clBlack;

TEST(BmpImport, Rle8RunsAbsoluteRunsLinesDeltaAndEnd) {
    const Bytes data{
        3, 1,             // row 0 (bottom): three blue
        0, 3, 2, 0, 1, 0, // absolute: red white blue, padded to even
        0, 0,             // end of line
        0, 2, 1, 1,       // delta: right 1, up 1 -> (1, 2)
        2, 3,             // two X
        0, 0,             // end of line -> row 3
        9, 2,             // a run past the width is clipped
        0, 1,             // end of bitmap
        5, 1,             // never read
    };
    // The absolute run starts at x = 3, so red and white fill the row and its blue falls past the
    // width. The delta jumps over row 1, which no code writes to.
    const RasterImage r = Read(Rle8(data));
    EXPECT_EQ(r.BitsPerPixel(), 24);
    EXPECT_TRUE(r.ColorTable().empty());
    // The top row comes first, so the last line here is row 0 of the data. Pixels that were passed
    // over are black and not white, although entry 0 is white: the raster has 24 bits and starts
    // out as zeros.
    const std::vector<std::vector<TColor>> expected{
        {R, R, R, R, R},
        {K, X, X, K, K},
        {K, K, K, K, K},
        {B, B, B, R, W},
    };
    EXPECT_EQ(Colors(r), expected);
}

TEST(BmpImport, Rle8TopDownAndEarlyEndOfData) {
    // Two red, end of line, one X, and no code for the end of the bitmap: running out of data
    // simply ends the picture. With the height of -2 the first row of the data is the top one.
    const Bytes data{2, 2, 0, 0, 1, 3};
    const RasterImage r = Read(Rle8(data, -2));
    const std::vector<std::vector<TColor>> expected{{R, R, K, K, K}, {X, K, K, K, K}};
    EXPECT_EQ(Colors(r), expected);
}

TEST(BmpImport, RleOverrunsAreClippedOrStopped) {
    // An absolute run longer than the row, then a delta far past the top, then a run that would
    // land there.
    const Bytes data{0, 7, 1, 2, 3, 0, 2, 1, 3, 0, 0, 2, 200, 200, 4, 1};
    // Five of the seven indices 1 2 3 0 2 1 3 fit the row. The other two and the padding byte
    // still have to be used up, or the codes after them would be read out of step. The jump by 200
    // leaves the picture, so the four blue pixels are written nowhere.
    const RasterImage r = Read(Rle8(data));
    const std::vector<std::vector<TColor>> expected{
        {K, K, K, K, K}, {K, K, K, K, K}, {K, K, K, K, K}, {B, R, X, W, R}};
    EXPECT_EQ(Colors(r), expected);
    // Absolute run whose bytes end early.
    const RasterImage cut = Read(Rle8({0, 9, 3, 3}));
    // Nine pixels are announced but two bytes follow, both index 3. They are kept and the rest of
    // the row stays black.
    EXPECT_EQ(Colors(cut)[3], (std::vector<TColor>{X, X, K, K, K}));
}

TEST(BmpImport, Rle4RunsAlternateNibblesAndAbsoluteRunsPad) {
    const Bytes data{
        5, 0x12,                         // bottom row: 1 2 1 2 1
        0, 0,                            // end of line
        0, 3,    0x32, 0x10,             // absolute: 3 2 1 (two bytes, already even)
        0, 0,                            // end of line
        0, 5,    0x01, 0x23, 0x00, 0x00, // absolute: 0 1 2 3 0 (three bytes, padded)
        0, 1,
    };
    const Bytes file = Bmp({.header = InfoHeader({.width = 5,
                                                  .height = 3,
                                                  .bits = 4,
                                                  .compression = 2,
                                                  .sizeImage = std::uint32_t(data.size()),
                                                  .clrUsed = 4}),
                            .table = Table(kFour),
                            .pixels = data});
    // Counts are in pixels, but padding goes by bytes: three pixels take two bytes and need none,
    // five take three and get a fourth. Miscounting either would put the codes that follow out of
    // step and spoil the rows above.
    const std::vector<std::vector<TColor>> expected{
        {W, B, R, X, W},
        {X, R, B, K, K},
        {B, R, B, R, B},
    };
    EXPECT_EQ(Colors(Read(file)), expected);
}

TEST(BmpImport, RleSizeBoundsTheDataRead) {
    // Two bytes declared: the first run only; the second run lies past the declared size.
    Bytes file = Rle8({4, 2, 0, 0, 3, 1, 0, 1});
    // Byte 20 of the info header is the lowest byte of biSizeImage. The other three are already 0,
    // as the length written was 8.
    file[14 + 20] = 2;
    EXPECT_EQ(Colors(Read(file))[3], (std::vector<TColor>{R, R, R, R, K}));
    // This is the row above the bottom one, where three blue pixels would stand if the reader went
    // on past the declared size.
    EXPECT_EQ(Colors(Read(file))[2], (std::vector<TColor>{K, K, K, K, K}));
}

TEST(BmpImport, RleWithoutSizeTakesTheRestOfTheFile) {
    Bytes file = Rle8({4, 2, 0, 1});
    // Zero means that the size is not stated. Taken as a bound it would allow no data at all, and
    // the row checked below would be black.
    file[14 + 20] = file[14 + 21] = 0; // biSizeImage 0
    EXPECT_EQ(Colors(Read(file))[3], (std::vector<TColor>{R, R, R, R, K}));
}

} // namespace
} // namespace tidemoor
