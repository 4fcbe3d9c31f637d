// Where the tool windows open: beside the designed windows and each other where the screen has
// room, and never over a title bar where it has not.
#include "WindowTestSupport.h"

#include "ui/shell/ToolWindowPlace.h"

#include <QScreen>

#include <gtest/gtest.h>

#include <compare>
#include <ostream>

namespace tidemoor::ui::test {
namespace {

// The frames as openbox draws them around the designed windows: a 20-pixel title bar, a pixel at
// the sides and at the panel's bottom, five at the main window's.
constexpr int kTitle = 20;
const WindowOnScreen kMain{QRect(376, 198, 590, 444), kTitle};
const WindowOnScreen kPanel{QRect(143, 113, 181, 580), kTitle};
// The tool windows' outer frames: their client sizes with the panel's frame around them.
constexpr QSize kWaves(354, 465);
constexpr QSize kOverview(274, 321);
// Beside the main window, at its top.
constexpr QPoint kWanted(966, 198);

qint64 Covered(const QRect& a, const QRect& b) {
    const QRect both = a & b;
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

// What a place costs, compared in this order: title bars covered, windows covered, distance.
struct Cost {
    qint64 titles = 0;
    qint64 windows = 0;
    qint64 distance = 0;
    auto operator<=>(const Cost&) const = default;
    friend void PrintTo(const Cost& c, std::ostream* os) {
        *os << "{titles " << c.titles << ", windows " << c.windows << ", distance² " << c.distance
            << "}";
    }
};

Cost CostOf(const QRect& placed, QPoint wanted, const std::vector<WindowOnScreen>& windows) {
    Cost cost;
    for (const WindowOnScreen& w : windows) {
        cost.titles +=
            Covered(placed, QRect(w.frame.topLeft(), QSize(w.frame.width(), w.titleHeight)));
        cost.windows += Covered(placed, w.frame);
    }
    const QPoint off = placed.topLeft() - wanted;
    cost.distance = qint64(off.x()) * off.x() + qint64(off.y()) * off.y();
    return cost;
}

// Every place on the screen, a pixel at a time: the least that any place costs.
Cost Best(QRect area, QSize frame, QPoint wanted, const std::vector<WindowOnScreen>& windows) {
    Cost best{INT64_MAX, INT64_MAX, INT64_MAX};
    for (int y = area.top(); y + frame.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + frame.width() <= area.right() + 1; ++x)
            best = std::min(best, CostOf(QRect(QPoint(x, y), frame), wanted, windows));
    return best;
}

TEST(ToolWindowPlace, OpensBesideTheWindowsWhereThereIsRoomAndNeverOverATitleBar) {
    struct Case {
        QSize screen;
        bool roomForBoth; // both tool windows fit beside the designed windows and each other
    };
    const Case cases[] = {
        {{1280, 1024}, false},
        {{1920, 1080}, true},
        {{1024, 768}, false},
        {{800, 600}, false},
    };
    for (const Case& c : cases) {
        const QRect area(QPoint(0, 0), c.screen);
        // Either may be opened first; the second opens beside the first as well.
        for (const auto& [first, second] :
             {std::pair{kWaves, kOverview}, std::pair{kOverview, kWaves}}) {
            SCOPED_TRACE(testing::Message()
                         << c.screen.width() << "x" << c.screen.height() << ", "
                         << (first == kWaves ? "Waves" : "Overview") << " first");
            std::vector<WindowOnScreen> windows{kMain, kPanel};
            for (const QSize frame : {first, second}) {
                const QRect placed = ToolWindowFrame(area, frame, kWanted, windows);
                EXPECT_TRUE(area.contains(placed)) << placed.x() << ", " << placed.y();
                const Cost cost = CostOf(placed, kWanted, windows);
                EXPECT_EQ(cost.titles, 0) << "a title bar is covered";
                if (Best(area, frame, kWanted, windows).titles == 0) {
                    EXPECT_EQ(placed.size(), frame);
                    EXPECT_EQ(cost, Best(area, frame, kWanted, windows));
                } else {
                    // No place of its size misses the title bars: as tall as one that does.
                    EXPECT_EQ(placed.width(), frame.width());
                    EXPECT_LT(placed.height(), frame.height());
                    EXPECT_EQ(cost, Best(area, placed.size(), kWanted, windows));
                    EXPECT_GT(Best(area, placed.size() + QSize(0, 1), kWanted, windows).titles, 0);
                }
                if (c.roomForBoth) {
                    EXPECT_EQ(cost.windows, 0) << "a window is covered";
                }
                windows.push_back({placed, kTitle});
            }
        }
    }
}

// At 1280 x 1024 the list of waves cannot open beside the main window, whose right edge leaves
// 314 pixels; the overview, opened after it, can.
TEST(ToolWindowPlace, AtTwelveEightyTheOverviewStillFindsRoomBesideTheList) {
    const QRect area(0, 0, 1280, 1024);
    std::vector<WindowOnScreen> windows{kMain, kPanel};
    const QRect waves = ToolWindowFrame(area, kWaves, kWanted, windows);
    EXPECT_GT(CostOf(waves, kWanted, windows).windows, 0);
    EXPECT_FALSE(waves.intersects(kMain.frame.adjusted(0, 0, 0, kTitle - kMain.frame.height())));
    windows.push_back({waves, kTitle});
    const QRect overview = ToolWindowFrame(area, kOverview, kWanted, windows);
    EXPECT_EQ(CostOf(overview, kWanted, windows).windows, 0);
}

TEST(ToolWindowPlace, AFrameLargerThanTheScreenIsCutToIt) {
    const QRect area(0, 24, 800, 576);
    EXPECT_EQ(ToolWindowFrame(area, QSize(1000, 700), kWanted, {}), area);
    // Beside the designed windows, cut further to begin below the main window's title bar.
    EXPECT_EQ(ToolWindowFrame(area, QSize(1000, 700), kWanted, {kMain, kPanel}),
              QRect(0, 218, 800, 382));
    // Nothing else on the screen: the wanted place, moved only into the area.
    EXPECT_EQ(ToolWindowFrame(area, kOverview, QPoint(700, 500), {}),
              QRect(QPoint(526, 279), kOverview));
}

// The windows follow the rule with their frames as they are: the first time each opens from the
// View menu, and from then on where the user left it.
TEST(ToolWindowPlace, TheViewMenuOpensEachToolWindowByTheRuleThenWhereItWasLeft) {
    Editor e;
    QWidget& waves = e.windows->Waves;
    QWidget& overview = e.windows->Overview;
    const QRect area = e.form1->screen()->availableGeometry();
    const QPoint beside = e.form1->frameGeometry().topRight() + QPoint(1, 0);
    auto title = [](const QWidget& w) { return w.geometry().top() - w.frameGeometry().top(); };
    std::vector<WindowOnScreen> windows{{e.form1->frameGeometry(), title(*e.form1)},
                                        {e.form2->frameGeometry(), title(*e.form2)}};
    e.form1->Waves1->trigger();
    ASSERT_TRUE(waves.isVisible());
    const QRect forWaves = waves.frameGeometry();
    EXPECT_EQ(forWaves, ToolWindowFrame(area, forWaves.size(), beside, windows));
    windows.push_back({forWaves, title(waves)});
    e.form1->Overview1->trigger();
    ASSERT_TRUE(overview.isVisible());
    EXPECT_EQ(overview.frameGeometry(),
              ToolWindowFrame(area, overview.frameGeometry().size(), beside, windows));

    waves.move(forWaves.topLeft() + QPoint(-7, 9));
    const QRect left = waves.frameGeometry();
    waves.close();
    e.form1->Waves1->trigger();
    EXPECT_EQ(waves.frameGeometry(), left);
}

} // namespace
} // namespace tidemoor::ui::test
