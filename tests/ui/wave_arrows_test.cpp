// The arrows over the markers: their size, centre, colours and direction at every zoom, the
// reach the view repaints after an edit, and the outline of stray clusters.
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/waves/MarkerIndex.h"
#include "ui/view/DisplayImage.h"
#include "ui/view/WaveArrows.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace tidemoor::ui {
namespace {

const QRgb kWater = ToQRgb(clBlue);

// A water picture with markers of the given colour at the given pixels.
RasterImage WaterWith(int width, int height, TColor marker, std::initializer_list<Point> at) {
    RasterImage picture(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.WritePixel(x, y, clBlue);
    for (const Point p : at)
        picture.WritePixel(p.x, p.y, marker);
    return picture;
}

// The whole view of the picture at zoom view pixels per picture pixel, water behind the arrows.
QImage DrawView(const RasterImage& picture, int zoom) {
    MarkerIndex index;
    index.Build(picture);
    const ViewScale scale(QSize(picture.Width(), picture.Height()),
                          QSize(picture.Width() * zoom, picture.Height() * zoom));
    QImage block(picture.Width() * zoom, picture.Height() * zoom, QImage::Format_RGB32);
    block.fill(kWater);
    DrawWaveArrows(block, {0, 0}, scale, index);
    return block;
}

TEST(WaveArrows, EachDirectionIsAnOutlinedArrowCentredOnItsMarkerAtEveryZoom) {
    for (const int zoom : {1, 3}) {
        for (const WaveDirection& d : kWaveDirections) {
            SCOPED_TRACE(std::string(d.name) + " at zoom " + std::to_string(zoom));
            const Point marker{10, 10};
            const RasterImage picture = WaterWith(21, 21, d.markerColor, {marker});
            const QImage view = DrawView(picture, zoom);
            const ViewScale scale(QSize(21, 21), QSize(21 * zoom, 21 * zoom));
            const QPoint centre = scale.Centre(marker);
            const QRect reach = ArrowReach(scale, QRect(marker.x, marker.y, 1, 1));

            QRect drawn;
            int fills = 0, outlines = 0;
            // How far the fill spreads across the direction ahead of the centre and behind it.
            int widthAhead = 0, widthBehind = 0;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x) {
                    const QRgb c = view.pixel(x, y);
                    if (c == kWater)
                        continue;
                    drawn |= QRect(x, y, 1, 1);
                    EXPECT_TRUE(reach.contains(x, y)) << "the repaint after an edit covers it";
                    if (c == ToQRgb(d.markerColor)) {
                        ++fills;
                        const int along = (x - centre.x()) * d.dx + (y - centre.y()) * d.dy;
                        const int across =
                            std::abs((y - centre.y()) * d.dx - (x - centre.x()) * d.dy);
                        if (along > 0)
                            widthAhead = std::max(widthAhead, across);
                        if (along < 0)
                            widthBehind = std::max(widthBehind, across);
                    } else if (c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) {
                        ++outlines;
                    } else {
                        ADD_FAILURE() << "a colour of neither the marker nor the outline";
                    }
                }
            EXPECT_GE(drawn.width(), 11);
            EXPECT_GE(drawn.height(), 11);
            EXPECT_LE(drawn.width(), kArrowSize);
            EXPECT_LE(drawn.height(), kArrowSize);
            // As far from the centre on each side, give or take the odd pixel of a diagonal.
            EXPECT_LE(std::abs((centre.x() - drawn.left()) - (drawn.right() - centre.x())), 1);
            EXPECT_LE(std::abs((centre.y() - drawn.top()) - (drawn.bottom() - centre.y())), 1);
            EXPECT_GT(fills, 20);
            EXPECT_GT(outlines, 20);
            // The head, wide, ahead; the shaft, narrow, behind.
            EXPECT_GT(widthAhead, widthBehind);
        }
    }
}

TEST(WaveArrows, AnArrowCutByTheBlockEdgeShowsItsPartAndNoMore) {
    const WaveDirection& east = kWaveDirections[3];
    const RasterImage picture = WaterWith(30, 20, east.markerColor, {{14, 9}});
    MarkerIndex index;
    index.Build(picture);
    const ViewScale scale;
    // Only the left half of the arrow falls on a block that ends at the marker's column.
    QImage block(15, 20, QImage::Format_RGB32);
    block.fill(kWater);
    DrawWaveArrows(block, {0, 0}, scale, index);
    EXPECT_EQ(block.pixel(14, 9), ToQRgb(east.markerColor));
    EXPECT_NE(block.pixel(9, 9), kWater) << "the tail";
    // A block that starts right of the marker gets the head, at its own offset.
    QImage right(10, 20, QImage::Format_RGB32);
    right.fill(kWater);
    DrawWaveArrows(right, {15, 0}, scale, index);
    EXPECT_EQ(right.pixel(0, 9), ToQRgb(east.markerColor)) << "view pixel (15, 9)";
    EXPECT_EQ(right.pixel(9, 9), kWater) << "beyond the tip";
}

TEST(WaveArrows, StrayClustersAreOutlinedOnTheOutsideAndLoneMarkersAreNot) {
    const WaveDirection& north = kWaveDirections[0];
    // A solid 3 x 3 square (a stray cluster) and a lone marker, each pixel 20 view pixels wide,
    // so that the arrows leave the cells' edges free.
    std::initializer_list<Point> markers = {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4},
                                            {5, 4}, {3, 5}, {4, 5}, {5, 5}, {14, 14}};
    const RasterImage picture = WaterWith(20, 20, north.markerColor, markers);
    MarkerIndex index;
    index.Build(picture);
    ASSERT_TRUE(index.Markers()[*index.Find({4, 4})].stray);
    ASSERT_FALSE(index.Markers()[*index.Find({14, 14})].stray);
    const QImage view = DrawView(picture, 20);

    const auto isDash = [](QRgb c) { return c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255); };
    // One view pixel outside the square's cells (60..119 on each axis), all the way round.
    int black = 0;
    for (int i = 59; i <= 120; ++i) {
        for (const QPoint p : {QPoint(i, 59), QPoint(i, 120), QPoint(59, i), QPoint(120, i)}) {
            EXPECT_TRUE(isDash(view.pixel(p))) << p.x() << "," << p.y();
            black += view.pixel(p) == qRgb(0, 0, 0);
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_LT(black, 4 * 62) << "dashes, so that the line shows on black and white alike";
    // Not between the square's own cells, and not around the lone marker.
    EXPECT_EQ(view.pixel(80, 62), kWater);
    EXPECT_EQ(view.pixel(62, 80), kWater);
    for (int i = 279; i <= 300; ++i) {
        EXPECT_EQ(view.pixel(i, 279), kWater);
        EXPECT_EQ(view.pixel(279, i), kWater);
    }
}

} // namespace
} // namespace tidemoor::ui
