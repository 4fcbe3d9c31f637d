// PNG through the windows: the import (menu and drop) and the save dialog's PNG map entry.
#include "MapOracle.h"
#include "WindowTestSupport.h"

#include "PngBuilder.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PngCodec.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"
#include "ui/main/MapView.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

using tidemoor::testing::EncodePng;
using tidemoor::testing::PngImage;
using tidemoor::testing::PngLayout;

// An interlaced RGB picture of bluish water and white land, as a PNG file in the editor's folder.
QString WritePng(Editor& e, const QString& name, const PngLayout& layout) {
    const auto file =
        EncodePng(layout, PngImage(layout, [](std::uint32_t x, std::uint32_t y, int c) {
                      // Sample c runs from 0 as red, green, blue. Pixel (3, 0) is water and gets
                      // 43, 43, 200; pixel (1, 0) is land and gets 255 in all three. The pictures
                      // written here are at most 40 wide, so 40 + x ends at 79, well below the
                      // blue and within 8 bits.
                      const bool water = (x + y) % 3 == 0;
                      return water ? std::uint32_t(c == 2 ? 200 : 40 + x) : 255u;
                  }));
    QString path = e.Path(name);
    WriteFile(path, file);
    return path;
}

RasterImage ModelRead(const QString& path) {
    RasterImage raster;
    ImportWaterImage(QFile::encodeName(path).toStdString(), raster);
    return raster;
}

TEST(PngImport, TheMenuAndADropReadThePictureAsTheModelDoes) {
    Editor e;
    const PngLayout layout{.width = 37, .height = 21, .interlaced = true};
    const QString path = WritePng(e, "river.png", layout);
    const RasterImage expected = ModelRead(path);
    // Holds the expected picture to the layout's width first, so that the comparisons below cannot
    // succeed merely because two empty pictures are equal.
    ASSERT_EQ(expected.Width(), 37);

    e.Import(path);
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_EQ(*e.document->WorkBitmap(), expected);
    EXPECT_EQ(e.form1->Image1->size(), QSize(37, 21));
    EXPECT_TRUE(e.boxes.errors.empty());

    // A drop of a PNG whatever its name, after a BMP.
    e.Import(e.WriteBmp("land.bmp", 5, 4, WhiteLand));
    // The new name has no image extension, so the drop can be accepted only if the name does not
    // decide. By now the 5 x 4 BMP has replaced the first import, and the equality below must come
    // from the drop itself.
    const QString renamed = e.Path("river.picture");
    ASSERT_TRUE(QFile::copy(path, renamed));
    EXPECT_TRUE(DropFile(*e.form1, renamed));
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_EQ(*e.document->WorkBitmap(), expected);
    EXPECT_EQ(e.form1->Image1->size(), QSize(37, 21));
    EXPECT_TRUE(e.boxes.errors.empty());
}

// Qt's own PNG reader as a second opinion on the colours of every 8-bit-or-less colour type,
// interlaced or not (16-bit channels are left out: Qt rounds them, the editor keeps the high byte).
TEST(PngImport, ColoursAgreeWithQtsReader) {
    struct Case {
        const char* name;
        PngLayout layout;
    };
    // Sixteen entries, one for each value a 4-bit index can take. Entry 15 is (240, 120, 77): both
    // running channels stay within a byte, and no two entries are alike, so a wrong index shows as
    // a wrong colour.
    std::vector<TColor> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back(MakeColor(std::uint8_t(i * 16), std::uint8_t(255 - i * 9), 77));
    const std::vector<Case> cases{
        {"grey 2 bits",
         {.width = 11, .height = 7, .colorType = SPNG_COLOR_TYPE_GRAYSCALE, .bitDepth = 2}},
        {"palette 4 bits interlaced",
         {.width = 19,
          .height = 13,
          .colorType = SPNG_COLOR_TYPE_INDEXED,
          .bitDepth = 4,
          .interlaced = true,
          .palette = palette}},
        {"rgb interlaced", {.width = 17, .height = 9, .interlaced = true}},
        {"grey+alpha", {.width = 8, .height = 8, .colorType = SPNG_COLOR_TYPE_GRAYSCALE_ALPHA}},
        {"rgba interlaced",
         {.width = 9,
          .height = 10,
          .colorType = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
          .interlaced = true}},
    };
    Editor e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int depth = c.layout.bitDepth;
        const auto file =
            EncodePng(c.layout, PngImage(c.layout, [&](std::uint32_t x, std::uint32_t y, int ch) {
                          // The mask keeps a sample within the layout's bit depth. At 8 bits pixel
                          // (1, 0) gets 37, 138, 239 for its first three channels, so exchanged
                          // channels show; at 2 bits the same pixel's grey is 37 & 3 = 1.
                          return (x * 37 + y * 11 + std::uint32_t(ch) * 101) & ((1u << depth) - 1);
                      }));
        const QString path = e.Path("qt.png");
        WriteFile(path, file);
        const RasterImage ours = ModelRead(path);
        const QImage qt(path);
        ASSERT_FALSE(qt.isNull());
        ASSERT_EQ(QSize(ours.Width(), ours.Height()), qt.size());
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) {
                // Alpha takes no part in the comparison: the colour read must be the stored one
                // even where the pixel is partly transparent.
                const QRgb q = qt.pixel(x, y);
                ASSERT_EQ(ours.ReadPixel(x, y),
                          MakeColor(std::uint8_t(qRed(q)), std::uint8_t(qGreen(q)),
                                    std::uint8_t(qBlue(q))))
                    << x << "," << y;
            }
    }
}

TEST(PngImport, ACutFileShowsTheReadersErrorAndKeepsThePicture) {
    Editor e;
    const QString path = WritePng(e, "cut.png", {.width = 40, .height = 30});
    // The whole file is kept in memory, because each case writes its cut version over the same
    // path and must start from the full bytes.
    std::vector<std::uint8_t> bytes = ReadFile(path);
    const auto chunks = tidemoor::testing::PngChunks(bytes);
    ASSERT_EQ(chunks[1].type, "IDAT");
    struct Case {
        std::size_t length;
        QString error;
    };
    // A PNG chunk is a 4-byte length, a 4-byte type, then the data. Two bytes before the data the
    // cut falls inside the type, so the image data chunk is not even named in full; twenty bytes
    // after it the chunk has begun and its data runs out. The two places bring different errors.
    const std::vector<Case> cases{
        {chunks[1].dataStart - 2, "Bitmap image is not valid."},
        {chunks[1].dataStart + 20, "Stream read error."},
    };
    e.Import(e.WriteBmp("land.bmp", 5, 4, WhiteLand));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        e.boxes.errors.clear();
        WriteFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + long(c.length)));
        e.Import(path);
        EXPECT_EQ(e.boxes.errors, std::vector<QString>{c.error});
        EXPECT_EQ(e.document->WorkBitmap()->Width(), 5);
        EXPECT_EQ(e.form1->Image1->size(), QSize(5, 4));
    }
}

// The save dialog's chosen entry decides the format, never the name: the PNG map entry writes the
// PNG map even to a .bmp name, every other entry the BMP map even to a .png name.
TEST(PngExport, TheSaveDialogsPngMapEntryWritesThePngMapWhateverTheName) {
    struct Case {
        QString name;
        MapFormat format;
    };
    const std::vector<Case> cases{
        {"map.png", MapFormat::Png},
        {"map.bmp", MapFormat::Png},
        {"map.png", MapFormat::Bmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + (c.format == MapFormat::Png ? " as PNG" : " as BMP")).toStdString());
        // A fresh editor for each case, since the export leaves the document without a work
        // bitmap.
        Editor e;
        e.Import(WritePng(e, "river.png", {.width = 23, .height = 19}));
        ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
        // The copy has to be taken before the export: afterwards WorkBitmap() is null, as checked
        // below, and there would be nothing to build the expected bytes from.
        RasterImage mapped = testing::MapPaletteCopy(*e.document->WorkBitmap());
        const QString target = e.Path(c.name);
        e.ExportAs(target, c.format);
        EXPECT_TRUE(e.boxes.errors.empty());
        EXPECT_TRUE(e.files.saveFormats.empty());
        EXPECT_TRUE(e.document->WorkBitmap() == nullptr);
        const std::vector<std::uint8_t> written = ReadFile(target);
        EXPECT_EQ(written, c.format == MapFormat::Png ? EncodeMapPng(mapped)
                                                      : testing::MapFileBytes(mapped));
    }
}

} // namespace
} // namespace tidemoor::ui::test
