// What the map view shows, read back from its painted pixels and compared with a picture the test
// keeps itself with the model's own operations: after each kind of edit, exports that succeed and
// fail, zoom steps and imports, in the pixel formats the view shows from the picture's own bytes
// and in those it converts.
#include "MapOracle.h"
#include "WindowTestSupport.h"

#include "model/editing/BlueWater.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"
#include "ui/main/MapView.h"
#include "ui/view/DisplayImage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

// Land with a band of bluish water and a pixel of every kind the format can hold.
RasterImage Picture(int bits) {
    const std::vector<TColor> table = {clWhite, 0xC08040, clBlue, clRed, 0x00FFFF, 0x1C7700};
    RasterImage r = bits <= 8 ? RasterImage(23, 17, bits, table) : RasterImage(23, 17, bits);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            r.WritePixel(x, y, x >= 8 && x < 14 ? 0xC08040 : clWhite);
    return r;
}

// Whether every view pixel of the picture's area shows the expected colour (one view pixel per
// picture pixel at level 0); the first difference otherwise.
std::string ViewShows(Editor& e, const RasterImage& expected) {
    MapView& view = *e.form1->Image1;
    if (view.PictureRect() != QRect(0, 0, expected.Width(), expected.Height()))
        return "the picture is not shown at its own size";
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            if (shown.pixel(x, y) != ToQRgb(expected.ReadPixel(x, y)))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " shows " +
                       std::to_string(shown.pixel(x, y) & 0xFFFFFF);
    return {};
}

void Arm(Editor& e) {
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
}

TEST(ViewPixels, EveryEditExportAndZoomShowsWhatTheCommandsLeftOnScreen) {
    for (const int bits : {24, 8, 4, 16, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        Editor e;
        RasterImage expected = Picture(bits);
        PlacementState placement;
        e.document->ImportPicture(expected);
        EXPECT_EQ(ViewShows(e, expected), "");

        // A quick wave: East, length 5.
        e.form2->ComboBox1->setCurrentIndex(3);
        TypeInto(e.form2->Edit1, "5");
        Arm(e);
        e.Click({3, 4});
        placement.AddWaveArmed = true;
        PlaceQuickWave(expected, placement, {3, 4}, kWaveDirections[3], 5);
        EXPECT_EQ(ViewShows(e, expected), "") << "after a quick wave";

        // A two-click wave.
        QTest::mouseClick(e.form2->CheckBox1, Qt::LeftButton);
        Arm(e);
        e.Click({20, 15});
        e.Click({11, 2});
        QTest::mouseClick(e.form2->CheckBox1, Qt::LeftButton);
        BeginCustomWave(placement, {20, 15});
        FinishCustomWave(expected, placement, {11, 2}, kWaveDirections[3]);
        EXPECT_EQ(ViewShows(e, expected), "") << "after a custom wave";

        QTest::mouseClick(e.form2->Button1, Qt::LeftButton);
        NoProgress quiet;
        ApplyBlueWater(expected, quiet);
        EXPECT_EQ(ViewShows(e, expected), "") << "after BWater";

        e.form1->RemoveAllWaves1->trigger();
        EraseLastWave(expected, placement);
        EXPECT_EQ(ViewShows(e, expected), "") << "after Delete Last Wave";

        // A failed export reduces the working picture; the view keeps the picture as it was
        // until the next refresh, which then shows the reduced one.
        e.Export(e.Path("missing/map.bmp"));
        ASSERT_EQ(e.boxes.errors.size(), 1u);
        EXPECT_EQ(ViewShows(e, expected), "") << "after a failed export";
        RasterImage reduced = testing::MapPaletteCopy(expected);
        ASSERT_NE(e.document->WorkBitmap(), nullptr);
        EXPECT_EQ(*e.document->WorkBitmap(), reduced);
        Arm(e);
        e.Click({1, 1});
        placement.AddWaveArmed = true;
        PlaceQuickWave(reduced, placement, {1, 1}, kWaveDirections[3], 5);
        EXPECT_EQ(ViewShows(e, reduced), "") << "after a wave on the reduced picture";

        // A successful export ends the working picture; the view still shows it.
        e.Export(e.Path("map.bmp"));
        EXPECT_EQ(e.document->WorkBitmap(), nullptr);
        EXPECT_EQ(ViewShows(e, reduced), "") << "after an export";

        // In and out again: the picture comes back at its size and is the working one again.
        QTest::mouseClick(e.form2->Button4, Qt::LeftButton);
        EXPECT_EQ(e.form1->Image1->size(), QSize(25, 18));
        QTest::mouseClick(e.form2->Button5, Qt::LeftButton);
        EXPECT_EQ(ViewShows(e, reduced), "") << "after zooming in and out";
        ASSERT_NE(e.document->WorkBitmap(), nullptr);
        EXPECT_EQ(*e.document->WorkBitmap(), reduced);
        QTest::mouseClick(e.form2->Button1, Qt::LeftButton);
        ApplyBlueWater(reduced, quiet);
        EXPECT_EQ(ViewShows(e, reduced), "") << "after BWater on the picture taken back";

        // A new import replaces everything shown.
        e.Import(e.WriteBmp("next.bmp", 9, 6, [](int x, int) { return x < 3 ? clBlue : clWhite; }));
        RasterImage next(9, 6, 24);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                next.WritePixel(x, y, x < 3 ? clBlue : clWhite);
        EXPECT_EQ(ViewShows(e, next), "") << "after an import";
    }
}

// A wave whose colours the table lacks gives them indices no pixel held: the view shows them,
// and what was there again after undo, whether it shows the picture's own bytes (8 bits) or
// converts them (4 bits); a 1-bit picture with one free index for two colours widens.
TEST(ViewPixels, ColoursATableTookShowAndGoWithUndo) {
    for (const int bits : {8, 4, 1}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        Editor e;
        RasterImage picture(23, 17, bits, {clWhite, 0xC08040});
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                picture.WriteRaw(x, y, x >= 8 && x < 14 ? 1 : 0);
        e.document->ImportPicture(picture);
        ASSERT_EQ(ViewShows(e, picture), "");

        e.form2->ComboBox1->setCurrentIndex(3); // East
        TypeInto(e.form2->Edit1, "7");
        Arm(e);
        e.Click({3, 4});
        RasterImage expected = picture;
        const WavePlan plan = QuickWavePlan({3, 4}, kWaveDirections[3], 7);
        ASSERT_TRUE(PromoteFor(expected, WaveColors(plan)));
        DrawWave(expected, plan);
        ASSERT_EQ(e.document->WorkBitmap()->BitsPerPixel(), bits == 1 ? 8 : bits);
        EXPECT_EQ(ViewShows(e, expected), "") << "after the wave";
        e.form1->Undo1->trigger();
        EXPECT_EQ(ViewShows(e, picture), "") << "after undo";
        e.form1->Redo1->trigger();
        EXPECT_EQ(ViewShows(e, expected), "") << "after redo";
    }
}

} // namespace
} // namespace tidemoor::ui::test
