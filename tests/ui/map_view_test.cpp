#include "ui/main/MapView.h"
#include "ui/view/DisplayImage.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace tidemoor::ui {
namespace {

// Left half water, right half land, one red pixel in the top-left corner.
RasterImage HalfWater(int w, int h) {
    RasterImage r(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r.WritePixel(x, y, x < w / 2 ? clBlue : clWhite);
    r.WritePixel(0, 0, clRed);
    return r;
}

TEST(MapView, DrawsThePictureProportionallyFromTheTopLeftWithCrispPixels) {
    struct Case {
        const char* name;
        QSize picture, view;
        QRect shown;
    };
    const Case cases[] = {
        {"wide picture in the designed view", {100, 50}, {531, 369}, {0, 0, 531, 266}},
        {"tall picture", {20, 40}, {300, 300}, {0, 0, 150, 300}},
        {"zoomed a tenth", {2338, 1614}, {2571, 1775}, {0, 0, 2571, 1775}},
        {"the picture's own size", {64, 48}, {64, 48}, {0, 0, 64, 48}},
    };
    for (const Case& c : cases) {
        MapView view;
        view.resize(c.view);
        const RasterImage picture = HalfWater(c.picture.width(), c.picture.height());
        view.SetPicture(&picture);
        EXPECT_EQ(view.PictureRect(), c.shown) << c.name;
        if (c.view.width() > 600)
            continue; // the big case checks the fitted size only
        const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = view.palette().color(QPalette::Window).rgb();
        EXPECT_EQ(shot.pixel(0, 0), ToQRgb(clRed)) << c.name;
        const QRect shown = c.shown;
        EXPECT_EQ(shot.pixel(shown.right(), shown.bottom()), ToQRgb(clWhite)) << c.name;
        if (shown.bottom() + 1 < c.view.height()) {
            EXPECT_EQ(shot.pixel(0, shown.bottom() + 1), background) << c.name;
        }
        if (shown.right() + 1 < c.view.width()) {
            EXPECT_EQ(shot.pixel(shown.right() + 1, 0), background) << c.name;
        }
        // Scaling without smoothing: only the picture's own colours inside it.
        QSet<QRgb> colours;
        for (int y = 0; y <= shown.bottom(); ++y)
            for (int x = 0; x <= shown.right(); ++x)
                colours.insert(shot.pixel(x, y));
        EXPECT_EQ(colours, (QSet<QRgb>{ToQRgb(clRed), ToQRgb(clBlue), ToQRgb(clWhite)})) << c.name;
    }
}

// What the window system holds of the view (not a fresh rendering, as grab() would make).
QImage OnScreen(MapView& view) {
    QApplication::processEvents();
    return view.screen()
        ->grabWindow(view.winId(), 0, 0, view.width(), view.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The first view pixel of the shown picture that does not show the colour of the picture pixel
// the view's rule gives it, or an empty text.
std::string Differs(MapView& view, const RasterImage& picture) {
    const QImage screen = OnScreen(view);
    const QRect shown = view.PictureRect();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const Point p = view.ViewToPicture({x, y});
            if (screen.pixel(x, y) != ToQRgb(picture.ReadPixel(p.x, p.y)))
                return "view pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

TEST(MapView, AChangeOfPixelsRepaintsEveryViewPixelThatShowsOneOfThem) {
    const QSize views[] = {{13, 11}, {14, 12}, {18, 16}, {149, 124}, {9, 8}};
    const Point changes[] = {{0, 0}, {12, 10}, {6, 5}, {7, 3}, {12, 0}};
    // The view reads the picture's own bytes at 1, 8 and 24 bits and a copy of its own at 16.
    for (const int bits : {24, 8, 1, 16})
        for (const QSize& size : views) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            RasterImage picture = bits == 24  ? HalfWater(13, 11)
                                  : bits <= 8 ? RasterImage(13, 11, bits, {clWhite, clRed})
                                              : RasterImage(13, 11, bits);
            if (bits != 24)
                for (int y = 0; y < 11; ++y)
                    for (int x = 0; x < 13; ++x)
                        picture.WritePixel(x, y, clWhite);
            MapView view;
            view.resize(size);
            view.SetPicture(&picture);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            EXPECT_EQ(Differs(view, picture), "") << "at first";
            for (const Point& p : changes) {
                picture.WritePixel(p.x, p.y, clRed);
                view.PixelsChanged(QRect(p.x, p.y, 1, 1));
                EXPECT_EQ(Differs(view, picture), "") << "after " << p.x << "," << p.y;
            }
            // A wave's worth of pixels at once.
            for (int x = 2; x < 11; ++x)
                picture.WritePixel(x, 8, clRed);
            view.PixelsChanged(QRect(2, 8, 9, 1));
            EXPECT_EQ(Differs(view, picture), "") << "after a row";
        }
}

TEST(MapView, WithoutAPictureShowsOnlyTheBackground) {
    MapView view;
    view.resize(40, 30);
    view.SetPicture(nullptr);
    EXPECT_TRUE(view.PictureRect().isEmpty());
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(20, 15), view.palette().color(QPalette::Window).rgb());
}

} // namespace
} // namespace tidemoor::ui
