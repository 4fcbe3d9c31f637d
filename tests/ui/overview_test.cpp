// The overview: the whole picture by the preview's sampling rule, kept up to date by the changed
// rectangle alone, and the clicks, drags and wheel turns it passes on to the main view.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "model/codecs/PicturePreview.h"
#include "ui/main/MapView.h"
#include "ui/overview/MapStatus.h"
#include "ui/overview/OverviewWindow.h"
#include "ui/view/DisplayImage.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <random>

namespace tidemoor::ui {
namespace {

// Every pixel a colour of its own, so a wrong sample shows.
RasterImage Numbered(std::int32_t width, std::int32_t height) {
    RasterImage r(width, height, 24);
    // The value is the pixel's index in row order, so no two pixels match while a picture has at
    // most 2^24 of them; the largest here, 2338 x 1614, has 3,773,532.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            r.WriteRaw(x, y, std::uint32_t(y * width + x) & 0xFFFFFF);
    return r;
}

// The overview pixel (i, j) against the rule written out: the picture pixel under its centre.
void ExpectSampled(const OverviewImage& o, const RasterImage& picture) {
    const int w = o.Image().width(), h = o.Image().height();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The centre of overview pixel i is i + 1/2, doubled here to stay in whole numbers,
            // and the division rounds down. For 1000 picture pixels on 256, i = 0 gives 1000 / 512
            // = 1 and i = 255 gives 511000 / 512 = 998. The 64-bit step keeps the product from
            // overflowing for large pictures.
            const auto x = std::int32_t((2 * std::int64_t(i) + 1) * picture.Width() / (2 * w));
            const auto y = std::int32_t((2 * std::int64_t(j) + 1) * picture.Height() / (2 * h));
            // A failed ASSERT leaves only this helper, so one wrong sample is reported instead of
            // thousands and the calling test goes on.
            ASSERT_EQ(o.Image().pixel(i, j), ToQRgb(picture.ReadPixel(x, y))) << i << "," << j;
        }
}

TEST(Overview, ShowsThePictureByThePreviewRuleWithinItsArea) {
    struct Case {
        std::int32_t width, height;
        QSize area;
        QSize expected;
    };
    const Case cases[] = {
        {100, 50, {256, 256}, {100, 50}},     // fits: 1:1
        {1000, 500, {256, 256}, {256, 128}},  // wide
        {300, 3000, {256, 256}, {26, 256}},   // tall: 25.6 rounds up
        {1000, 1000, {300, 100}, {100, 100}}, // a wide area: the height limits
        {5000, 1, {256, 256}, {256, 1}},      // never less than one pixel
        {2338, 1614, {256, 256}, {256, 177}},
    };
    // The expected sizes follow from the tighter side: 2338 x 1614 in 256 x 256 is limited by its
    // width, and 1614 * 256 / 2338 = 176.7 rounds to 177.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const RasterImage picture = Numbered(c.width, c.height);
        OverviewImage o;
        o.Build(&picture, c.area);
        EXPECT_EQ(o.Image().size(), c.expected);
        ExpectSampled(o, picture);
        // The square areas in the table are all 256 x 256, which is why 256 can stand as a literal
        // below. For them the two-sided fit must pick the very samples of the one-sided preview
        // rule.
        if (c.area.width() == c.area.height()) {
            const PreviewSamples fit = SamplesFitting(c.width, c.height, 256, 256);
            const PreviewSamples square = SamplesOf(c.width, c.height, 256);
            EXPECT_EQ(fit.xs, square.xs);
            EXPECT_EQ(fit.ys, square.ys);
        }
    }
    OverviewImage none;
    // No picture is a valid input and leaves a null image, not a blank one of the area's size.
    none.Build(nullptr, {256, 256});
    EXPECT_TRUE(none.Image().isNull());
}

TEST(Overview, AnEditSamplesAgainOnlyWhatItChangedAndEndsAsAFreshOne) {
    RasterImage picture = Numbered(900, 700);
    OverviewImage o;
    o.Build(&picture, {256, 256});
    // A fixed seed makes the same 40 edits on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int edit = 0; edit < 40; ++edit) {
        const int x = int(random() % 900), y = int(random() % 700);
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 40);
        // The corner lies inside the picture but up to 40 pixels may run over its right or lower
        // edge. Clipping keeps the writes in range, and the rectangle never becomes empty.
        const QRect rect = QRect(x, y, w, h).intersected(QRect(0, 0, 900, 700));
        for (int yy = rect.top(); yy <= rect.bottom(); ++yy)
            for (int xx = rect.left(); xx <= rect.right(); ++xx)
                picture.WriteRaw(xx, yy, random() & 0xFFFFFF);
        // Pixels outside the rectangle untouched in the overview: a stale sample would show.
        const QImage before = o.Image();
        // The picture is changed first and the rectangle reported afterwards, because the new
        // samples are read from the picture. The overview is never rebuilt between edits, so a
        // mistake in one would carry into the next.
        o.Update(picture, rect);
        const QRect covered = o.ToOverview(rect);
        for (int j = 0; j < before.height(); ++j)
            for (int i = 0; i < before.width(); ++i)
                if (!covered.contains(i, j)) {
                    ASSERT_EQ(o.Image().pixel(i, j), before.pixel(i, j));
                }
        // This covers the inside of the rectangle as well: a sample that should have changed but
        // was skipped fails here.
        ExpectSampled(o, picture);
    }
}

TEST(Overview, PointsAndRectanglesBetweenOverviewAndPicture) {
    const RasterImage picture = Numbered(1000, 500);
    OverviewImage o;
    o.Build(&picture, {256, 256}); // 256 x 128
    struct Case {
        QPoint at;
        Point expected;
    };
    const Case points[] = {
        {{0, 0}, {1, 1}},         // the centre of the first overview pixel
        {{255, 127}, {998, 498}}, // the last
        {{-40, 300}, {1, 498}},   // outside: clamped
        {{128, 64}, {501, 251}},
    };
    // By the centre rule (128, 64) gives 257 * 1000 / 512 = 501 and 129 * 500 / 256 = 251. The
    // outside point (-40, 300) is first brought to (0, 127), hence (1, 498).
    for (const Case& c : points)
        EXPECT_EQ(o.PictureAt(c.at), c.expected) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(o.ToOverview(QRect(0, 0, 1000, 500)), QRect(0, 0, 256, 128));
    EXPECT_EQ(o.ToOverview(QRect(-50, -50, 2000, 2000)), QRect(0, 0, 256, 128));
    // At 0.256 overview pixels to a picture pixel, this rectangle spans only about 0.51 to 0.77
    // and would vanish if both ends were rounded down.
    EXPECT_EQ(o.ToOverview(QRect(2, 2, 1, 1)).size(), QSize(1, 1)) << "never smaller than a pixel";
    EXPECT_TRUE(o.ToOverview(QRect(1000, 0, 10, 10)).isEmpty()) << "past the picture";
}

// The text as it reads, the no-break spaces inside each part shown as plain ones.
QString Plain(const QString& status) {
    return QString(status).replace(QChar(0xa0), QLatin1Char(' '));
}

TEST(Overview, StatusLineReadsTheMapPixelThePictureAndTheScale) {
    const QString dash = QStringLiteral("\u2013");
    EXPECT_EQ(Plain(MapStatusText(Point{3235, 701}, {6000, 4000}, {7260, 4840}, {6000, 4000})),
              QStringLiteral("Map: 3235, 701    Picture: 6000 \u00d7 4000    Scale: 121 %"));
    EXPECT_EQ(Plain(MapStatusText(std::nullopt, {6000, 4000}, {6000, 4000}, {6000, 4000})),
              "Map: " + dash + QStringLiteral("    Picture: 6000 \u00d7 4000    Scale: 100 %"));
    EXPECT_EQ(Plain(MapStatusText(std::nullopt, {}, {531, 369}, {})),
              "Map: " + dash + "    Picture: " + dash + "    Scale: " + dash);
}

// Laid out as the status line's label lays out its text, at every width from narrow to wide:
// a line break may come only between the parts, never inside "121 %" or "6000 × 4000".
TEST(Overview, TheStatusLineBreaksOnlyBetweenItsParts) {
    OverviewWindow window;
    const QFont font = window.Status->font();
    const QString texts[] = {
        MapStatusText(Point{23380, 16140}, {23380, 16140}, {28289, 19529}, {23380, 16140}),
        MapStatusText(Point{3235, 701}, {6000, 4000}, {7260, 4840}, {6000, 4000}),
        MapStatusText(std::nullopt, {}, {531, 369}, {}),
    };
    ASSERT_TRUE(window.Status->wordWrap());
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        for (int width = 20; width <= 600; ++width) {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                const QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
                ASSERT_TRUE(shown.startsWith("Map:") || shown.startsWith("Picture:") ||
                            shown.startsWith("Scale:"))
                    << "a line of its own at width " << width << ": " << shown.toStdString();
            }
            layout.endLayout();
        }
    }
}

// The pointer stays where it is over the map while the map moves under it (the wheel, the tilt
// wheel, the keys, a zoom): the readout names the pixel now under it, as a move there would.
TEST(Overview, TheMapReadoutFollowsTheMapUnderAStillPointer) {
    test::Editor e;
    e.Import(e.WriteBmp("coast.bmp", 1600, 1200,
                        [](int x, int y) { return (x + y) % 7 == 0 ? clWhite : clBlue; }));
    QWidget* viewport = e.form1->ClientArea->viewport();
    const QPoint still(120, 90); // in the map's viewport
    const auto readout = [&] {
        const QString text = e.windows->Overview.Status->text().replace(QChar(0xa0), ' ');
        return text.section(QStringLiteral("    "), 0, 0);
    };
    e.MovePointer(e.form1->Image1->mapFrom(viewport, still));
    ASSERT_EQ(readout(), "Map: 120, 90");
    struct Case {
        const char* name;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"wheel down", [&] { e.Wheel(-120); }},
        {"wheel down again", [&] { e.Wheel(-120); }},
        {"wheel up", [&] { e.Wheel(120); }},
        {"tilt wheel right", [&] { e.HorizontalWheel(-120); }},
        {"key down on the map",
         [&] {
             ASSERT_TRUE(test::GiveFocus(e.form1->ClientArea));
             test::PressKey(Qt::Key_Down);
         }},
        {"zoom in by its key", [&] { test::PressKey(Qt::Key_Plus, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = readout();
        c.move();
        const QString after = readout();
        EXPECT_NE(after, before) << "the map moved under the pointer";
        e.MovePointer(e.form1->Image1->mapFrom(viewport, still));
        EXPECT_EQ(after, readout()) << "a move to where the pointer is reads the same";
    }
}

TEST(Overview, PressDragAndWheelArePassedOnWithThePicturePixel) {
    OverviewWindow window;
    window.resize(300, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const RasterImage picture = Numbered(1000, 500);
    window.Area->SetPicture(&picture);
    const OverviewImage& o = window.Area->Overview();
    ASSERT_FALSE(o.Image().isNull());
    // The spies are attached after the picture is set, so they count only what the mouse does.
    QSignalSpy centre(window.Area, &OverviewArea::centreRequested);
    QSignalSpy wheel(window.Area, &OverviewArea::wheelTurned);
    const QPoint lowerRight(o.Image().width() - 1, o.Image().height() - 1);
    QTest::mousePress(window.Area, Qt::LeftButton, {}, lowerRight);
    QTest::mouseMove(window.Area, QPoint(10, 10));
    QTest::mouseRelease(window.Area, Qt::LeftButton, {}, QPoint(10, 10));
    // A lower bound, since only the first and the last request matter: the press must give the
    // first, and the pointer's final place the last.
    ASSERT_GE(centre.count(), 2);
    EXPECT_EQ(centre.first().at(0).value<Point>(), o.PictureAt(lowerRight));
    EXPECT_EQ(centre.last().at(0).value<Point>(), o.PictureAt({10, 10}));
    QWheelEvent turn(QPointF(20, 20), window.Area->mapToGlobal(QPointF(20, 20)), {}, {0, -120},
                     Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.Area, &turn);
    ASSERT_EQ(wheel.count(), 1);
    // The turn is passed on as the raw angle, one notch being 120, and not yet as a scroll
    // distance.
    EXPECT_EQ(wheel.first().at(0).toPoint(), QPoint(0, -120));
}

} // namespace
} // namespace tidemoor::ui
