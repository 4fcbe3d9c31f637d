// The view's one rule between its pixels and the picture's: every view pixel of the shown side
// belongs to exactly one picture pixel, the picture pixels' view ranges follow each other without
// gap or overlap, and the mark's centre lies on a view pixel of the marked picture pixel.
#include "ui/view/ViewScale.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemoor::ui {
namespace {

struct Sides {
    const char* name;
    int picture;
    int shown;
};

const Sides kSides[] = {
    {"the picture's own size", 13, 13}, {"a step up", 13, 14},
    {"five steps up", 13, 18},          {"thirty steps up", 13, 147},
    {"a tenth larger", 100, 110},       {"smaller than the picture", 100, 90},
    {"much smaller", 100, 7},           {"a big map a step up", 16384, 18022},
};

TEST(ViewScale, TheShownSideSplitsIntoOneRunOfViewPixelsPerPicturePixelInOrder) {
    for (const Sides& s : kSides) {
        SCOPED_TRACE(s.name);
        const ViewScale scale(QSize(s.picture, 1), QSize(s.shown, 1));
        EXPECT_EQ(scale.ViewX(0), 0);
        EXPECT_EQ(scale.ViewX(s.picture), s.shown);
        int wrong = 0;
        for (int p = 0; p < s.picture; ++p) {
            const int first = scale.ViewX(p);
            const int next = scale.ViewX(p + 1);
            if (next < first)
                ++wrong;
            for (int v = first; v < next; ++v)
                wrong += scale.PictureX(v) != p;
            // The mark's centre: on a view pixel of p wherever p has one.
            if (next > first) {
                const QPoint centre = scale.Centre({p, 0});
                wrong += centre.x() < first || centre.x() >= next;
                wrong += centre.x() - first > next - 1 - centre.x();
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ViewScale, RoundsDownOutsideThePictureAndRectanglesMapToTheirPixels) {
    const ViewScale scale(QSize(100, 50), QSize(110, 55));
    EXPECT_EQ(scale.ToPicture(QPoint(-1, -12)), (Point{-1, -11}));
    EXPECT_EQ(scale.ToPicture(QPoint(109, 54)), (Point{99, 49}));
    EXPECT_EQ(scale.ToPicture(QPoint(110, 60)), (Point{100, 54}));
    // Picture pixels 10..11 by 5: view columns 11..13 (12 * 1.1 = 13.2 starts at 14), rows 6.
    EXPECT_EQ(scale.ToView(QRect(10, 5, 2, 1)), QRect(QPoint(11, 6), QPoint(13, 6)));
    EXPECT_EQ(scale.ToPicture(QRect(QPoint(11, 6), QPoint(13, 6))), QRect(10, 5, 2, 1));
    // A picture pixel the smaller view has no pixel for covers nothing.
    const ViewScale smaller(QSize(100, 100), QSize(7, 7));
    EXPECT_TRUE(smaller.ToView(QRect(1, 1, 1, 1)).isEmpty());
}

TEST(ViewScale, WithoutAPictureOrAtItsOwnSizeEachViewPixelIsItsOwnPicturePixel) {
    for (const ViewScale& scale :
         {ViewScale(), ViewScale(QSize(), QSize(531, 369)), ViewScale(QSize(40, 30), QSize()),
          ViewScale(QSize(40, 30), QSize(40, 30))}) {
        EXPECT_TRUE(scale.IsIdentity());
        EXPECT_EQ(scale.ToPicture(QPoint(17, 500)), (Point{17, 500}));
        EXPECT_EQ(scale.ToView(QRect(3, 4, 5, 6)), QRect(3, 4, 5, 6));
        EXPECT_EQ(scale.Centre({8, 9}), QPoint(8, 9));
    }
}

} // namespace
} // namespace tidemoor::ui
