#include "WindowTestSupport.h"

#include "model/editing/WaveDirection.h"
#include "ui/main/MapView.h"
#include "ui/view/DisplayImage.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

void Plus(Editor& e) {
    QTest::mouseClick(e.form2->Button4, Qt::LeftButton);
}

void Minus(Editor& e) {
    QTest::mouseClick(e.form2->Button5, Qt::LeftButton);
}

// The view's size, the level label and which of "-" and "Add Wave" can be pressed.
struct Zoomed {
    QSize view;
    QString level;
    bool minus;
    bool addWave;
    friend bool operator==(const Zoomed&, const Zoomed&) = default;
    friend void PrintTo(const Zoomed& z, std::ostream* os) {
        *os << z.view.width() << "x" << z.view.height() << " level " << z.level.toStdString()
            << (z.minus ? " minus" : "") << (z.addWave ? " add-wave" : "");
    }
};

Zoomed State(Editor& e) {
    return {e.form1->Image1->size(), e.form2->Label11->text(), e.form2->Button5->isEnabled(),
            e.form2->Button2->isEnabled()};
}

TEST(Zoom, StepsByATenthOfTheCurrentSizeAndRestoresTheImportedSizeAtLevelZero) {
    Editor e;
    e.Import(e.WriteBmp("sample.bmp", 2338, 1614, WhiteLand));
    EXPECT_EQ(State(e), (Zoomed{{2338, 1614}, "0", false, true}));
    Plus(e);
    EXPECT_EQ(State(e), (Zoomed{{2571, 1775}, "1", true, false}));
    Plus(e);
    EXPECT_EQ(State(e), (Zoomed{{2828, 1952}, "2", true, false}));
    Minus(e); // a tenth of the larger size: not the way back
    EXPECT_EQ(State(e), (Zoomed{{2546, 1757}, "1", true, false}));
    Minus(e);
    EXPECT_EQ(State(e), (Zoomed{{2338, 1614}, "0", false, true}));
    EXPECT_EQ(e.document->ZoomLevel(), 0);
    // The picture itself never changes size.
    EXPECT_EQ(e.document->WorkBitmap()->Width(), 2338);
}

TEST(Zoom, ASideUnderTenPixelsKeepsItsSizeWhileTheLevelCounts) {
    Editor e;
    e.Import(e.WriteBmp("narrow.bmp", 9, 30, WhiteLand));
    Plus(e);
    EXPECT_EQ(State(e), (Zoomed{{9, 33}, "1", true, false}));
}

TEST(Zoom, WithoutAPictureTheLastZoomOutLeavesAnEmptyViewAndAnEmptyWorkingPicture) {
    Editor e;
    Plus(e);
    EXPECT_EQ(e.form1->Image1->size(), QSize(584, 405));
    Minus(e);
    EXPECT_EQ(e.form1->Image1->size(), QSize(0, 0));
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_TRUE(e.document->WorkBitmap()->IsEmpty());
}

TEST(Zoom, AnImportWhileZoomedShowsThePictureAtItsSizeAndKeepsTheLevel) {
    Editor e;
    e.Import(e.WriteBmp("first.bmp", 300, 200, WhiteLand));
    Plus(e);
    Plus(e);
    e.Import(e.WriteBmp("second.bmp", 100, 50, WhiteLand));
    EXPECT_EQ(State(e), (Zoomed{{100, 50}, "2", true, false}));
    Minus(e);
    EXPECT_EQ(State(e), (Zoomed{{90, 45}, "1", true, false}));
    Minus(e);
    EXPECT_EQ(State(e), (Zoomed{{100, 50}, "0", false, true}));
}

TEST(Zoom, ScrollPositionsStayTheSamePixelOffsetsAndClampWhenTheExtentShrinks) {
    Editor e;
    e.form1->resize(590, 444);
    e.Import(e.WriteBmp("big.bmp", 1000, 1200, WhiteLand));
    QTest::qWait(1);
    QScrollBar* vertical = e.form1->ClientArea->verticalScrollBar();
    QScrollBar* horizontal = e.form1->ClientArea->horizontalScrollBar();
    vertical->setValue(vertical->maximum());
    horizontal->setValue(horizontal->maximum());
    const int bottom = vertical->value();
    const int right = horizontal->value();
    Plus(e);
    EXPECT_EQ(vertical->value(), bottom);
    EXPECT_EQ(horizontal->value(), right);
    EXPECT_EQ(vertical->maximum(), bottom + 120); // the range follows the view
    vertical->setValue(vertical->maximum());
    Minus(e);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_EQ(vertical->maximum(), bottom);
}

TEST(Zoom, AZoomOutAfterAnExportGivesAWorkingPictureBack) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 40, 30, [](int x, int) { return x < 20 ? 0xC08040 : clWhite; }));
    e.Export(e.Path("out.bmp"));
    ASSERT_FALSE(e.document->WorkBitmap() != nullptr);
    Plus(e);
    Minus(e);
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_EQ(*e.document->WorkBitmap(), *e.form1->Image1->Picture());
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton); // BWater edits it
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(5, 5), clBlue);
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{"BWater: Process Completed Successfully!"});
}

TEST(Zoom, APressOnAZoomedViewPlacesTheWaveAtThePixelUnderThePointer) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 100, 100, WhiteLand));
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton); // armed before zooming in
    Plus(e);
    ASSERT_EQ(e.form1->Image1->size(), QSize(110, 110));
    EXPECT_FALSE(e.form2->Button2->isEnabled());
    e.Click({55, 54}); // 55 * 100 / 110 = 50, 54 * 100 / 110 = 49.09
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(50, 49), 0xFF9AA4);
    EXPECT_EQ(e.document->Placement().LastWave.start, (Point{50, 49}));
    EXPECT_EQ(e.form1->Image1->ViewToPicture({109, 0}), (Point{99, 0}));
}

// The click rule as the main window had it before the view owned it, kept here as the reference:
// the identity while the picture is shown at its own size (or not at all); else each coordinate
// times the picture's side over the side it is shown at, rounded down, also outside the picture.
Point ReferencePixel(QPoint at, QSize picture, QRect shown) {
    if (shown.isEmpty() || shown.size() == picture)
        return {at.x(), at.y()};
    auto scale = [](int v, int pictureSide, int shownSide) {
        const qint64 n = qint64(v) * pictureSide;
        return std::int32_t(n >= 0 ? n / shownSide : -((-n + shownSide - 1) / shownSide));
    };
    return {scale(at.x(), picture.width(), shown.width()),
            scale(at.y(), picture.height(), shown.height())};
}

// A different colour for every pixel of a 13 x 11 picture.
TColor PixelColour(int x, int y) {
    return MakeColor(std::uint8_t(x * 19), std::uint8_t(y * 23), 0x40);
}

TEST(Zoom, EveryViewPixelShowsAndPlacesTheWaveAtThePixelOfTheClickRule) {
    struct Level {
        int level;
        QSize view;
    };
    // At level 1 the picture fills the view; at 5 and 30 the view's sides grow by different
    // truncations, so the view reaches past the shown picture on one side.
    const Level levels[] = {{1, {14, 12}}, {5, {18, 16}}, {30, {149, 124}}};
    const QSize picture(13, 11);
    for (const Level& l : levels) {
        SCOPED_TRACE("level " + std::to_string(l.level));
        Editor e;
        e.Import(e.WriteBmp("map.bmp", picture.width(), picture.height(), PixelColour));
        for (int i = 0; i < l.level; ++i)
            Plus(e);
        MapView& view = *e.form1->Image1;
        ASSERT_EQ(view.size(), l.view);
        const QRect shown = view.PictureRect();
        ASSERT_FALSE(shown.isEmpty());

        // What the view shows under each pixel of the picture's area is the pixel a click there
        // edits.
        const QImage screen = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int wrongColours = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const Point p = ReferencePixel({x, y}, picture, shown);
                if (screen.pixel(x, y) != ToQRgb(PixelColour(p.x, p.y)) && wrongColours++ == 0)
                    ADD_FAILURE() << "view pixel " << x << "," << y << " shows another pixel than "
                                  << p.x << "," << p.y;
            }
        EXPECT_EQ(wrongColours, 0);

        // A press on every view pixel, the picture's area and past it, each with a fresh quick
        // wave of length 1 (the marker alone): it lands where the reference rule says.
        int misplaced = 0;
        for (int y = 0; y < l.view.height(); ++y)
            for (int x = 0; x < l.view.width(); ++x) {
                e.document->ArmAddWave(); // Add Wave itself is unavailable while zoomed
                e.Click({x, y});
                const Point expected = ReferencePixel({x, y}, picture, shown);
                const RasterImage& work = *e.document->WorkBitmap();
                const bool inside = expected.x < work.Width() && expected.y < work.Height();
                if ((e.document->Placement().LastWave.start != expected ||
                     (inside &&
                      work.ReadPixel(expected.x, expected.y) != kWaveDirections[0].markerColor)) &&
                    misplaced++ == 0)
                    ADD_FAILURE() << "a press at " << x << "," << y << " placed the wave at "
                                  << e.document->Placement().LastWave.start.x << ","
                                  << e.document->Placement().LastWave.start.y << ", not at "
                                  << expected.x << "," << expected.y;
            }
        EXPECT_EQ(misplaced, 0);
        EXPECT_EQ(e.boxes.messages.size(), std::size_t(l.view.width() * l.view.height()));
    }
}

TEST(Zoom, AZoomInPastTheLargestViewDoesNothing) {
    Editor e(ViewExtent{kMaxViewSide - 5, 20});
    Plus(e);
    EXPECT_EQ(State(e), (Zoomed{{kMaxViewSide - 5, 20}, "0", false, true}));
    EXPECT_EQ(e.document->ZoomLevel(), 0);
}

TEST(Zoom, ThePanelShrinksToEndAtTheWorkAreaAndNeverGrows) {
    Editor e;
    const QRect work = e.form2->screen()->availableGeometry();
    e.form2->move(143, work.bottom() - 300); // reaching past the bottom of the work area
    QTest::qWait(1);
    const QRect outer = e.form2->frameGeometry();
    Plus(e);
    EXPECT_EQ(e.form2->frameGeometry().bottom(), work.bottom());
    EXPECT_EQ(e.form2->frameGeometry().topLeft(), outer.topLeft());
    EXPECT_EQ(e.form2->width(), 179);
    const QSize shrunk = e.form2->size();
    Minus(e);
    EXPECT_EQ(e.form2->size(), shrunk);

    e.form2->move(work.right() + 10, 100); // beyond the work area: keeps its size
    Plus(e);
    EXPECT_EQ(e.form2->size(), shrunk);
}

} // namespace
} // namespace tidemoor::ui::test
