#include "AddressSpace.h"
#include "BmpBuilder.h"
#include "InChild.h"
#include "MapOracle.h"
#include "PngBuilder.h"
#include "TempDir.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PictureFormat.h"
#include "model/codecs/PngCodec.h"
#include "model/core/Exceptions.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"
#include "model/map/MapPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;
using Bytes = std::vector<std::uint8_t>;

// The sample of channel c at (x, y) for a bit depth: 16-bit samples have a low byte that rounding
// would carry into the high one, so only a reader that keeps the high byte gets them right.
std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int c, int depth) {
    // The x * y term keeps the rows from being shifted copies of each other, and the channel term
    // sets the channels apart, so swapped rows, columns or channels show up as wrong pixels.
    const std::uint32_t h = (x * 29 + y * 53 + std::uint32_t(c) * 71 + x * y) & 0xFF;
    // With h = 0x10 the sample is 0x10EF, or 4335: scaled to 8 bits with rounding it gives 17,
    // while its high byte is 16.
    if (depth == 16)
        return (h << 8) | (0xFF - h);
    // Shallow depths keep only the low bits of h, so at depth 2 the samples run from 0 to 3.
    return h & ((1u << depth) - 1);
}

// The 8-bit value a sample of that depth stands for.
std::uint8_t Eight(std::uint32_t sample, int depth) {
    // Must stay the plain high byte, since this is what tells truncation from rounding in the
    // samples above.
    if (depth == 16)
        return std::uint8_t(sample >> 8);
    // The division is exact for depths 1, 2, 4 and 8, as 255 is a multiple of 1, 3, 15 and 255. At
    // depth 2 the sample 2 becomes 2 * 255 / 3 = 170, and the largest sample of a depth becomes
    // 255.
    return std::uint8_t(sample * 255 / ((1u << depth) - 1));
}

// The second component, 255 - i, differs for each index up to 255, so no two entries are alike and
// a wrong index cannot hide behind an equal colour. Entry 0 is (1, 255, 0), not black, which keeps
// it distinct from an index past the table.
std::vector<TColor> Palette(std::size_t entries) {
    std::vector<TColor> table;
    for (std::size_t i = 0; i < entries; ++i)
        table.push_back(
            MakeColor(std::uint8_t(i * 7 + 1), std::uint8_t(255 - i), std::uint8_t(i * 3)));
    return table;
}

// Calls the PNG decoder directly rather than through the import. An exception is left to fail the
// test, so callers may take the result as a complete picture.
RasterImage Decode(const Bytes& file) {
    SpanSource source(file);
    RasterImage raster;
    DecodePng(source, raster);
    return raster;
}

// How read failed: the error's kind and text, or nothing when it succeeded.
struct Failure {
    ErrorKind kind;
    std::string message;
    bool operator==(const Failure&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Failure& f) {
        return out << '"' << f.message << "\" (kind " << int(f.kind) << ')';
    }
};
std::optional<Failure> FailureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const Exception& e) {
        return Failure{e.Kind(), e.Message()};
    }
    return std::nullopt;
}
const Failure kNotValid{ErrorKind::NotValid, "Bitmap image is not valid"};

// Turns the outcome of an import into a value that can be compared: nullopt means it succeeded,
// otherwise the kind of the Exception. The raster is the caller's, so its state after a failure
// can be checked too. Anything thrown that is not an Exception passes through.
std::optional<ErrorKind> ImportKind(const std::string& path, RasterImage& raster) {
    try {
        ImportWaterImage(path, raster);
    } catch (const Exception& e) {
        return e.Kind();
    }
    return std::nullopt;
}

// Runs 156 combinations: 26 of type, depth and tRNS, each plain and interlaced, in three sizes.
// Every pixel is compared with Sample, so the encoder and the check must go on using the same
// formula.
TEST(PngRead, EveryColourTypeBitDepthAndInterlacing) {
    struct Type {
        const char* name;
        std::uint8_t colorType;
        std::vector<int> depths;
        bool transparency; // whether a tRNS chunk fits the type
    };
    const std::vector<Type> types{
        {"grey", SPNG_COLOR_TYPE_GRAYSCALE, {1, 2, 4, 8, 16}, true},
        {"rgb", SPNG_COLOR_TYPE_TRUECOLOR, {8, 16}, true},
        {"palette", SPNG_COLOR_TYPE_INDEXED, {1, 2, 4, 8}, true},
        {"grey+alpha", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, {8, 16}, false},
        {"rgba", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, {8, 16}, false},
    };
    // Odd sizes: partial bytes at the row ends, passes of every length, and pictures too small
    // for most passes (which are then empty).
    struct Size {
        std::uint32_t width, height;
    };
    for (const Size size : {Size{13, 11}, Size{1, 1}, Size{2, 9}})
        for (const Type& type : types)
            for (const int depth : type.depths)
                for (const bool interlaced : {false, true})
                    for (const bool trns : {false, true}) {
                        // PNG forbids a tRNS chunk in the types that carry a full alpha channel,
                        // so such a file would be invalid rather than a case to read.
                        if (trns && !type.transparency)
                            continue;
                        SCOPED_TRACE(std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + " " + type.name + " " +
                                     std::to_string(depth) + " bits" +
                                     (interlaced ? " interlaced" : "") + (trns ? " tRNS" : ""));
                        PngLayout layout{.width = size.width,
                                         .height = size.height,
                                         .colorType = type.colorType,
                                         .bitDepth = std::uint8_t(depth),
                                         .interlaced = interlaced,
                                         .transparency = trns};
                        const bool indexed = type.colorType == SPNG_COLOR_TYPE_INDEXED;
                        // The palette has an entry for each value the depth can hold, 4 for depth
                        // 2, so no index falls outside it here.
                        if (indexed)
                            layout.palette = Palette(std::size_t(1) << depth);
                        const auto sample = [&](std::uint32_t x, std::uint32_t y, int c) {
                            return Sample(x, y, c, depth);
                        };
                        const RasterImage raster =
                            Decode(EncodePng(layout, PngImage(layout, sample)));
                        ASSERT_EQ(raster.Width(), std::int32_t(size.width));
                        ASSERT_EQ(raster.Height(), std::int32_t(size.height));
                        const int channels = PngChannels(type.colorType);
                        const bool alpha = channels == 2 || channels == 4;
                        if (indexed) {
                            // A 2-bit picture comes back in a 4-bit raster; the other depths keep
                            // their own. Only the storage widens: the raw indices checked below
                            // are still 0 to 3.
                            EXPECT_EQ(raster.BitsPerPixel(), depth == 2 ? 4 : depth);
                            EXPECT_EQ(raster.ColorTable(), layout.palette);
                        } else {
                            // Only a real alpha channel gives 32 bits. A tRNS chunk leaves the
                            // raster at 24 and, as the expected colours below do not depend on it,
                            // changes no pixel.
                            EXPECT_EQ(raster.BitsPerPixel(), alpha ? 32 : 24);
                        }
                        for (std::int32_t y = 0; y < raster.Height(); ++y)
                            for (std::int32_t x = 0; x < raster.Width(); ++x) {
                                const auto s = [&](int c) { return Sample(x, y, c, depth); };
                                if (indexed) {
                                    // Indexed pixels are compared by raw index; their colours
                                    // follow from the table already checked.
                                    ASSERT_EQ(raster.ReadRaw(x, y), s(0)) << x << "," << y;
                                    continue;
                                }
                                // One or two channels mean grey, whose single sample must appear
                                // in all three colour components. Palette pictures also have one
                                // channel but have left the loop body by now.
                                const bool grey = channels <= 2;
                                const TColor expected =
                                    grey ? MakeColor(Eight(s(0), depth), Eight(s(0), depth),
                                                     Eight(s(0), depth))
                                         : MakeColor(Eight(s(0), depth), Eight(s(1), depth),
                                                     Eight(s(2), depth));
                                ASSERT_EQ(raster.ReadPixel(x, y), expected) << x << "," << y;
                                if (alpha) {
                                    // Alpha is the last channel, 1 for grey with alpha and 3 for
                                    // rgba, and it lands in the top byte of the raw 32-bit pixel.
                                    ASSERT_EQ(raster.ReadRaw(x, y) >> 24,
                                              Eight(s(channels - 1), depth))
                                        << "the alpha byte, " << x << "," << y;
                                }
                            }
                    }
}

// A small picture of noisy pixels cut at every length: nothing before the signature is PNG (a
// short file fails as the BMP reader fails it), a cut before the image data is not valid, a cut
// inside it, its CRC or the end chunk is the read error, and a file that ends right after the
// image data's last chunk, or whole, reads in full.
TEST(PngRead, CutAtEveryLength) {
    struct Case {
        const char* name;
        PngLayout layout;
    };
    const std::vector<Case> cases{
        {"rgb with text", {.width = 16, .height = 14, .text = "a comment before the pixels"}},
        {"palette interlaced",
         {.width = 31,
          .height = 29,
          .colorType = SPNG_COLOR_TYPE_INDEXED,
          .bitDepth = 4,
          .interlaced = true,
          .palette = Palette(16)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded afresh for each case, so the files are the same on every run. Noise hardly
        // compresses, which leaves plenty of image data to cut. The top byte of the state is used
        // because the low bits of such a generator repeat after short periods.
        std::uint32_t state = 12345;
        const Bytes file =
            EncodePng(c.layout, PngImage(c.layout, [&](std::uint32_t, std::uint32_t, int) {
                          state = state * 1664525u + 1013904223u;
                          return (state >> 24) & ((1u << c.layout.bitDepth) - 1);
                      }));
        // Every length is written to disk and imported, so this bound keeps a case to at most 1025
        // imports.
        ASSERT_LE(file.size(), 1024u);
        const RasterImage whole = Decode(file);
        std::size_t imageStart = 0, imageEnd = 0;
        for (const PngChunk& chunk : PngChunks(file))
            if (chunk.type == "IDAT") {
                // The start comes from the first IDAT chunk and the end from the last, in case the
                // data is split. Zero can stand for "not seen yet", because the signature occupies
                // the start of the file.
                imageStart = imageStart ? imageStart : chunk.dataStart;
                imageEnd = chunk.dataEnd;
            }
        // 33 is the 8 bytes of the signature plus the 25 of the IHDR chunk: length 4, type 4, data
        // 13 and CRC 4. The check also fails if no IDAT was found, since imageStart would still be
        // 0.
        ASSERT_GT(imageStart, 33u) << "the image data follows the header chunks";
        ASSERT_EQ(file.size(), imageEnd + 4 + 12) << "only the CRC and IEND follow it";

        TempDir dir;
        const std::string path = dir.File("cut.png");
        for (std::size_t length = 0; length <= file.size(); ++length) {
            SCOPED_TRACE(length);
            WriteBytes(path, Bytes(file.begin(), file.begin() + long(length)));
            // Starts with a pixel in it, so that an empty raster after a failure proves the import
            // cleared it.
            RasterImage raster(1, 1, 24);
            const std::optional<ErrorKind> kind = ImportKind(path, raster);
            // Three lengths succeed. An empty file imports as an empty raster; imageEnd + 4 takes
            // in the CRC of the last data chunk but nothing of the end chunk.
            if (length == 0 || length == imageEnd + 4 || length == file.size()) {
                ASSERT_EQ(kind, std::nullopt);
                ASSERT_EQ(raster, length == 0 ? RasterImage{} : whole);
                continue;
            }
            ASSERT_TRUE(raster.IsEmpty());
            // imageStart lies past the chunk's length and type, so a file of exactly that length
            // already counts as cut inside the data, while a cut within those 8 bytes is still not
            // valid.
            if (length < kPngSignature.size() || length >= imageStart)
                ASSERT_EQ(kind, ErrorKind::ReadError);
            else
                ASSERT_EQ(kind, ErrorKind::NotValid);
        }
    }
}

TEST(PngRead, DamagedFilesAreNotValid) {
    const PngLayout layout{.width = 9, .height = 7};
    const Bytes good =
        EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                      return (x * 31 + y * 17 + std::uint32_t(c)) & 0xFF;
                  }));
    const std::vector<PngChunk> chunks = PngChunks(good);
    ASSERT_EQ(chunks.front().type, "IHDR");
    const PngChunk& idat = chunks[1];
    ASSERT_EQ(idat.type, "IDAT");
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    const std::vector<Case> cases{
        {"a signature byte", 3, 'p'},
        {"the header's CRC", chunks.front().dataEnd,
         std::uint8_t(good[chunks.front().dataEnd] ^ 1)},
        {"a bit depth PNG has not", 8 + 8 + 8, 3},
        {"an image data byte", idat.dataStart + 5, std::uint8_t(good[idat.dataStart + 5] ^ 0x40)},
        {"the compressed data's header", idat.dataStart, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[c.at] = c.value;
        SpanSource source(bad);
        RasterImage raster(2, 2, 24);
        EXPECT_EQ(FailureOf([&] { DecodePicture(source, raster); }), kNotValid);
        EXPECT_TRUE(raster.IsEmpty());
    }
}

// Every check the file carries is made, the last ones too: each chunk's CRC (the end chunk's
// among them), the compressed stream's own checksum whether it lies in the image data's only chunk
// or in a last chunk of its own, and a cut anywhere in the image data's last chunk or the end
// chunk. The import and the preview refuse alike.
TEST(PngRead, EveryDamageIsRefused) {
    const PngLayout layout{.width = 23, .height = 19};
    std::uint32_t state = 99;
    const Bytes encoded =
        EncodePng(layout, PngImage(layout, [&](std::uint32_t, std::uint32_t, int) {
                      state = state * 1664525u + 1013904223u;
                      return state >> 24;
                  }));
    const RasterImage whole = Decode(encoded);
    struct Case {
        std::string name;
        Bytes file;
        // nullopt when the file must read in full.
        std::optional<ErrorKind> kind;
    };
    std::vector<Case> cases;
    // A zlib stream ends with its four-byte checksum, so flipping a bit of the last byte spoils
    // the checksum and leaves the compressed pixels intact.
    auto wrongChecksum = [](Bytes& stream) { stream.back() ^= 0x01; };
    // The sizes are chosen around the four-byte checksum. 0 leaves all the data in one chunk, 3
    // splits the checksum between two chunks, and 7 puts it whole in the last chunk behind three
    // bytes of compressed data.
    for (std::size_t last : {std::size_t(0), std::size_t(3), std::size_t(7)}) {
        const std::string split =
            last ? " (data ending in a chunk of " + std::to_string(last) + " bytes)"
                 : " (one data chunk)";
        const Bytes good = RechunkPng(encoded, last);
        cases.push_back({"whole" + split, good, std::nullopt});
        cases.push_back({"zlib checksum" + split, RechunkPng(encoded, last, wrongChecksum),
                         ErrorKind::NotValid});
        const std::vector<PngChunk> chunks = PngChunks(good);
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            Bytes bad = good;
            // The CRC follows the data, so dataEnd + 3 is its last byte. This holds for the end
            // chunk as well, whose data is empty.
            bad[chunks[i].dataEnd + 3] ^= 0x10;
            cases.push_back({"CRC of chunk " + std::to_string(i) + " " + chunks[i].type + split,
                             bad, ErrorKind::NotValid});
        }
        // Cut at every byte of the last data chunk and of the end chunk: before the image data
        // (in the only data chunk's header) not valid, inside it the read error; whole without
        // the end chunk read.
        const std::size_t lastStart = chunks[chunks.size() - 2].dataStart - 8;
        // With a last chunk of 3 bytes, 8 + 3 + 4 + 12 = 27 bytes follow lastStart, which gives 26
        // cuts. The one at lastStart + 15 loses just the end chunk and must read.
        for (std::size_t length = lastStart + 1; length < good.size(); ++length) {
            std::optional<ErrorKind> kind = ErrorKind::ReadError;
            if (length == good.size() - 12)
                kind = std::nullopt;
            else if (length < chunks[1].dataStart)
                kind = ErrorKind::NotValid;
            cases.push_back(
                {"cut at " + std::to_string(length) + " of " + std::to_string(good.size()) + split,
                 Bytes(good.begin(), good.begin() + long(length)), kind});
        }
    }
    TempDir dir;
    const std::string path = dir.File("damaged.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        RasterImage raster(1, 1, 24);
        ASSERT_EQ(ImportKind(path, raster), c.kind);
        // Success must give every pixel of the undamaged picture, and failure must leave none, not
        // even the rows decoded before the damage was met.
        EXPECT_EQ(raster, c.kind ? RasterImage{} : whole);
        std::optional<ErrorKind> previewKind;
        try {
            PreviewPictureFile(path, 64);
        } catch (const Exception& e) {
            previewKind = e.Kind();
        }
        // The preview needs only some of the pixels, yet it has to reach the same verdict, so it
        // may not stop reading once its thumbnail is filled.
        EXPECT_EQ(previewKind, c.kind);
    }
}

// The ancillary chunks' CRCs are checked as the critical ones' are, before the image data and
// after it, whether the reader knows the chunk or not: one wrong bit and the import and the
// preview refuse the file; the same chunk with its right CRC is read past.
TEST(PngRead, DamagedAncillaryChunksAreRefused) {
    const PngLayout layout{.width = 13, .height = 11};
    const Bytes plain =
        EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                      return (x * 19 + y * 41 + std::uint32_t(c) * 5) & 0xFF;
                  }));
    const RasterImage whole = Decode(plain);
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    Bytes compressed(64);
    uLongf compressedSize = compressed.size();
    const Bytes comment = text("a coast");
    ASSERT_EQ(compress(compressed.data(), &compressedSize, comment.data(), comment.size()), Z_OK);
    compressed.resize(compressedSize);
    Bytes zText = text(std::string("Comment") + '\0' + '\0');
    zText.insert(zText.end(), compressed.begin(), compressed.end());
    struct Kind {
        const char* type;
        Bytes data;
    };
    const std::vector<Kind> kinds{
        {"sRGB", {0}},
        {"gAMA", {0, 0, 0xB1, 0x8F}},
        {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
        {"tEXt", text(std::string("Comment") + '\0' + "a coast")},
        {"zTXt", zText},
        {"tIME", {0x07, 0xE8, 6, 1, 12, 30, 0}},
        {"ruSt", {1, 2, 3}}, // a chunk no reader knows, safe to copy
    };
    TempDir dir;
    const std::string path = dir.File("chunks.png");
    for (const Kind& kind : kinds)
        for (const bool before : {true, false}) {
            SCOPED_TRACE(std::string(kind.type) + (before ? " before" : " after") +
                         " the image data");
            const Bytes good = WithPngChunk(plain, PngChunkBytes(kind.type, kind.data), before);
            WriteBytes(path, good);
            RasterImage raster;
            ASSERT_EQ(ImportKind(path, raster), std::nullopt);
            EXPECT_EQ(raster, whole);
            EXPECT_NO_THROW(PreviewPictureFile(path, 64));

            const std::vector<PngChunk> chunks = PngChunks(good);
            const auto added = std::find_if(chunks.begin(), chunks.end(),
                                            [&](const PngChunk& c) { return c.type == kind.type; });
            ASSERT_NE(added, chunks.end());
            for (const std::size_t crcByte : {std::size_t(0), std::size_t(3)}) {
                Bytes bad = good;
                bad[added->dataEnd + crcByte] ^= 0x20;
                WriteBytes(path, bad);
                RasterImage damaged(1, 1, 24);
                EXPECT_EQ(FailureOf([&] { ImportWaterImage(path, damaged); }), kNotValid);
                EXPECT_TRUE(damaged.IsEmpty());
                EXPECT_EQ(FailureOf([&] { PreviewPictureFile(path, 64); }), kNotValid);
            }
        }
}

// Sizes beyond the editor's limits fail from the header alone, before anything is allocated: in a
// child whose address space has room for none of these pictures, the failure is the reader's own.
TEST(PngRead, SizesBeyondTheLimitsFailBeforeAllocating) {
#ifdef TIDEMOOR_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot be applied under AddressSanitizer";
#endif
    struct Case {
        const char* name;
        PngLayout layout;
    };
    // Each case is just past a limit. 16777216 is one more than the width of the second case. 22
    // rows of 16777215 * 3 bytes make 1107296190, over the 1073741824 of 1 GiB, where 21 rows
    // would fit. 16385 * 16384 * 4 is 1073807360, too much by 65536; at 3 bytes a pixel it would
    // pass, so that case depends on alpha being counted.
    const std::vector<Case> cases{
        {"wider than a side may be", {.width = 16777216, .height = 1}},
        {"more than 1 GiB of pixels at 24 bits", {.width = 16777215, .height = 22}},
        {"more than 1 GiB at 32 bits",
         {.width = 16385, .height = 16384, .colorType = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("huge.png");
        WriteBytes(path, EncodePngRows(
                             c.layout, [](std::uint32_t, std::uint8_t*) {}, false));
        EXPECT_EQ(InChild([&] {
                      // Soft and hard limit are both 1 GiB, so the pixels of the last two cases
                      // can never be allocated. Only NotValid is accepted as the outcome, and the
                      // child reports it as an empty string.
                      const rlimit as{rlim_t(1) << 30, rlim_t(1) << 30};
                      ::setrlimit(RLIMIT_AS, &as);
                      RasterImage raster;
                      const std::optional<ErrorKind> kind = ImportKind(path, raster);
                      return kind == ErrorKind::NotValid ? std::string() : "not the reader's fault";
                  }),
                  "");
    }
}

// A picture within the size limits that this machine has no memory for fails as the system
// refused the memory, whether the raster or the library's own row buffers are what does not fit;
// a damaged file under the same limit keeps its text.
TEST(PngRead, APictureThatDoesNotFitInMemoryFailsWithTheSystemsError) {
#ifdef TIDEMOOR_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot be applied under AddressSanitizer";
#endif
    const Failure noMemory{ErrorKind::SystemError,
                           "System Error.  Code: 12.\r\nCannot allocate memory"};
    // The child has 48 MiB to spare: the raster of the first is 114 MiB; the second's rows are
    // 48 MiB each, of which the library keeps two.
    const PngLayout tall{.width = 11000,
                         .height = 11000,
                         .colorType = SPNG_COLOR_TYPE_INDEXED,
                         .palette = Palette(2)};
    const PngLayout wide{.width = 16777215, .height = 2};
    const Bytes tallFile = EncodePngRows(tall, [](std::uint32_t, std::uint8_t*) {});
    Bytes damaged = tallFile;
    damaged[8 + 8 + 13] ^= 0x01; // the header's CRC
    struct Case {
        const char* name;
        Bytes file;
        Failure failure;
    };
    const std::vector<Case> cases{
        {"the raster", tallFile, noMemory},
        {"the library's rows", EncodePngRows(wide, [](std::uint32_t, std::uint8_t*) {}), noMemory},
        {"a damaged header", damaged, kNotValid},
    };
    TempDir dir;
    const std::string path = dir.File("big.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        const auto import = [&]() -> std::string {
            RasterImage raster(1, 1, 24);
            const std::optional<Failure> failure =
                FailureOf([&] { ImportWaterImage(path, raster); });
            if (failure != c.failure)
                return failure ? failure->message : "imported";
            return raster.IsEmpty() ? "" : "the raster is not empty";
        };
        EXPECT_EQ(UnderAddressSpaceLimit(std::uint64_t(48) << 20, import), "");
    }
}

// Takes the full decode as the truth and checks that the preview picks the same pixels without
// building the whole raster. Interlaced cases matter most, as neighbouring pixels of one row
// arrive in different passes.
TEST(PngPreview, EqualsTheFullReadSampled) {
    struct Case {
        const char* name;
        PngLayout layout;
    };
    const std::vector<Case> cases{
        {"rgb", {.width = 400, .height = 300}},
        {"rgb interlaced", {.width = 301, .height = 403, .interlaced = true}},
        {"palette 2 bits interlaced",
         {.width = 350,
          .height = 170,
          .colorType = SPNG_COLOR_TYPE_INDEXED,
          .bitDepth = 2,
          .interlaced = true,
          .palette = Palette(3)}},
        {"grey 16 bits, smaller than the pane",
         {.width = 97, .height = 41, .colorType = SPNG_COLOR_TYPE_GRAYSCALE, .bitDepth = 16}},
        {"rgba", {.width = 170, .height = 161, .colorType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int depth = c.layout.bitDepth;
        // Index 3 of the palette case lies past its table: black, as the import reads it.
        const Bytes file =
            EncodePng(c.layout, PngImage(c.layout, [&](std::uint32_t x, std::uint32_t y, int ch) {
                          return Sample(x, y, ch, depth);
                      }));
        const RasterImage whole = Decode(file);
        SpanSource source(file);
        const PicturePreview preview = PreviewPng(source, 160);
        EXPECT_EQ(preview.width, whole.Width());
        EXPECT_EQ(preview.height, whole.Height());
        const RasterImage& thumb = preview.thumbnail;
        // Both sides are scaled against the longer one, so the thumbnail keeps the picture's
        // proportions.
        const std::int32_t longest = std::max(whole.Width(), whole.Height());
        ASSERT_EQ(thumb.Width(), PreviewLength(whole.Width(), longest, 160));
        ASSERT_EQ(thumb.Height(), PreviewLength(whole.Height(), longest, 160));
        // Each thumbnail pixel must equal exactly one pixel of the picture, at the place
        // PreviewSample gives; averaging neighbours would fail here.
        for (std::int32_t j = 0; j < thumb.Height(); ++j)
            for (std::int32_t i = 0; i < thumb.Width(); ++i)
                ASSERT_EQ(thumb.ReadPixel(i, j),
                          whole.ReadPixel(PreviewSample(i, thumb.Width(), whole.Width()),
                                          PreviewSample(j, thumb.Height(), whole.Height())))
                    << i << "," << j;
    }
}

TEST(PngPreview, AFileTheImportRejectsFailsTheSameWay) {
    const PngLayout layout{.width = 200, .height = 200, .interlaced = true};
    const Bytes file =
        EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                      return (x * 13 + y * 7 + std::uint32_t(c) * 101) & 0xFF;
                  }));
    std::size_t imageStart = 0;
    for (const PngChunk& chunk : PngChunks(file))
        if (chunk.type == "IDAT" && imageStart == 0)
            imageStart = chunk.dataStart;
    TempDir dir;
    // The cuts fall in the header of the first data chunk, early in the pixels, and near the end.
    // Dropping 20 bytes removes the end chunk (12), the data's CRC (4) and the four bytes before
    // it, where the zlib checksum sits, so a preview that already has its pixels must still fail.
    for (const std::size_t length : {imageStart - 3, imageStart + 40, file.size() - 20}) {
        SCOPED_TRACE(length);
        const std::string path = dir.File("cut.png");
        WriteBytes(path, Bytes(file.begin(), file.begin() + long(length)));
        RasterImage raster;
        const std::optional<ErrorKind> imported = ImportKind(path, raster);
        // Has to hold before *imported is read below, and makes sure the file really is one the
        // import rejects.
        ASSERT_TRUE(imported.has_value());
        try {
            PreviewPictureFile(path, 160);
            FAIL() << "a preview";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), *imported);
        }
    }
}

// The preview of a picture whose import needs far more memory than the child has: rows one at a
// time, so it works where the import cannot.
TEST(PngPreview, ABigPictureCostsItsWidthNotItsArea) {
#ifdef TIDEMOOR_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot be applied under AddressSanitizer";
#endif
    // 12000 x 12000 palette indices (137 MiB as a raster); row 37, the top row the thumbnail
    // shows, holds index x % 4 at column x, every other row index 0.
    const PngLayout layout{.width = 12000,
                           .height = 12000,
                           .colorType = SPNG_COLOR_TYPE_INDEXED,
                           .palette = Palette(4)};
    TempDir dir;
    const std::string path = dir.File("big.png");
    // Only row 37 is written; the other rows rely on the buffer arriving filled with zeros. Rows
    // are produced one by one, so the test itself never holds the whole picture.
    WriteBytes(path, EncodePngRows(layout, [](std::uint32_t y, std::uint8_t* row) {
                   if (y == 37)
                       for (std::uint32_t x = 0; x < 12000; ++x)
                           row[x] = std::uint8_t(x % 4);
               }));
    EXPECT_EQ(InChild([&]() -> std::string {
                  // Measured inside the child, just before the limit is set: 64 MiB above what is
                  // already in use is less than half of what the full raster needs.
                  const rlim_t limit = AddressSpaceInUse() + (rlim_t(64) << 20);
                  const rlimit as{limit, limit};
                  // Without the limit the rest would prove nothing, so a refusal is reported as a
                  // failure.
                  if (::setrlimit(RLIMIT_AS, &as) != 0)
                      return "no limit";
                  // The import must fail first, to show that the limit really bites. Any exception
                  // will do, since running out of memory need not surface as an Exception.
                  try {
                      RasterImage full;
                      ImportWaterImage(path, full);
                      return "the full read fit: the test shows nothing";
                  } catch (...) {
                  }
                  try {
                      const PicturePreview p = PreviewPictureFile(path, 160);
                      // Thumbnail row 0 is picture row 37 and row 1 is picture row 112, all index
                      // 0. Along row 0 the indices run 1, 0, 3, 2 and repeat (37, 112, 187 and 262
                      // modulo 4), so all four colours are checked and a column off by one is
                      // noticed.
                      if (p.width != 12000 || p.height != 12000 || p.thumbnail.Width() != 160 ||
                          p.thumbnail.Height() != 160)
                          return "size";
                      // Thumbnail column i shows picture column (2i + 1) * 12000 / 320 = 75i + 37.
                      for (std::int32_t i = 0; i < 160; ++i)
                          if (p.thumbnail.ReadPixel(i, 0) !=
                                  layout.palette[std::size_t((75 * i + 37) % 4)] ||
                              p.thumbnail.ReadPixel(i, 1) != layout.palette[0])
                              return "pixels";
                  } catch (const std::exception& e) {
                      // The declared return type copies the text into a string before the
                      // exception that owns it is destroyed.
                      return e.what();
                  }
                  return "";
              }),
              "");
}

// The PNG map holds the BMP map's palette and indices, read back by our own reader; the picture
// has every colour the editor draws, shades near them and colours far from all.
TEST(PngMap, SameIndicesAndPaletteAsTheBmpMap) {
    const MapPaletteTable map = BuildMapPalette();
    std::vector<TColor> colours(map.begin(), map.begin() + 32);
    for (TColor extra : {TColor(0x123456), TColor(0xFEDCBA), TColor(0x00FF01), TColor(0x7F7F7F)})
        colours.push_back(extra);
    struct Case {
        const char* name;
        RasterImage picture;
    };
    std::vector<Case> cases;
    for (const int bits : {24, 8}) {
        RasterImage picture = bits == 8 ? RasterImage(37, 23, 8, colours) : RasterImage(37, 23, 24);
        for (std::int32_t y = 0; y < 23; ++y)
            for (std::int32_t x = 0; x < 37; ++x)
                picture.WritePixel(x, y,
                                   colours[std::size_t(x * 3 + y) % colours.size()] ^
                                       (bits == 24 && (x + y) % 5 == 0 ? 0x030201 : 0));
        cases.push_back({bits == 8 ? "8 bits" : "24 bits", std::move(picture)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterImage mapped = testing::MapPaletteCopy(c.picture);
        const RasterImage fromBmp = [&] {
            RasterImage back;
            ReadBmp(testing::MapFileBytes(mapped), back);
            return back;
        }();
        TempDir dir;
        const std::string path = dir.File("map.png");
        RasterImage exported = c.picture;
        ExportMap(exported, path, MapFormat::Png);
        RasterImage fromPng;
        ImportWaterImage(path, fromPng);
        ASSERT_EQ(fromPng.BitsPerPixel(), 8);
        ASSERT_EQ(fromPng.ColorTable(), std::vector<TColor>(map.begin(), map.end()));
        EXPECT_EQ(fromPng.ColorTable(), fromBmp.ColorTable());
        ASSERT_EQ(fromPng.Width(), fromBmp.Width());
        ASSERT_EQ(fromPng.Height(), fromBmp.Height());
        for (std::int32_t y = 0; y < fromBmp.Height(); ++y)
            for (std::int32_t x = 0; x < fromBmp.Width(); ++x)
                ASSERT_EQ(fromPng.ReadRaw(x, y), fromBmp.ReadRaw(x, y)) << x << "," << y;
        // The file is what the encoder gives for the mapped picture, and an 8-bit PNG.
        EXPECT_EQ(ReadBytes(path), EncodeMapPng(mapped));
    }
}

TEST(PngMap, AnEmptyPictureWritesAnEmptyFile) {
    TempDir dir;
    const std::string path = dir.File("empty.png");
    // The file starts with three bytes, so an empty result shows that the export replaced the old
    // contents instead of skipping the write. An empty file also imports as an empty raster, so
    // the pair round-trips.
    WriteBytes(path, Bytes{1, 2, 3});
    RasterImage empty;
    ExportMap(empty, path, MapFormat::Png);
    EXPECT_TRUE(ReadBytes(path).empty());
    EXPECT_TRUE(EncodeMapPng(RasterImage{}).empty());
}

TEST(PngMap, ConvertFileToMapFileReadsPngAndWritesEitherFormat) {
    const PngLayout layout{.width = 21, .height = 17, .interlaced = true};
    const Bytes file =
        EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                      return c == 2 ? 255u : (x * 40 + y * 3) & 0xFF;
                  }));
    TempDir dir;
    WriteBytes(dir.File("in.png"), file);
    RasterImage picture = Decode(file);
    for (const MapFormat format : {MapFormat::Bmp, MapFormat::Png}) {
        SCOPED_TRACE(format == MapFormat::Png ? "png" : "bmp");
        const std::string out = dir.File(format == MapFormat::Png ? "out.png" : "out.bmp");
        ConvertFileToMapFile(dir.File("in.png"), out, format);
        RasterImage mapped = testing::MapPaletteCopy(picture);
        EXPECT_EQ(ReadBytes(out),
                  format == MapFormat::Png ? EncodeMapPng(mapped) : testing::MapFileBytes(mapped));
    }
}

} // namespace
} // namespace tidemoor
