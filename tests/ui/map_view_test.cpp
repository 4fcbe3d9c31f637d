#include "ui/main/MapView.h"
#include "ui/view/DisplayImage.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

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
