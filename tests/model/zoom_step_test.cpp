/*
 * Checks the zoom-in and zoom-out steps against tables of view sizes. Both steps cut the tenth
 * down to a whole number and take it from the size they are given, so a step out does not undo a
 * step in. PrintTo makes a failed comparison show sizes in readable form.
 */
#include "model/editing/ZoomStep.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tidemoor {

// googletest finds this by argument-dependent lookup, which does not search the unnamed namespace
// below; moved there, it would no longer be used and failures would print raw bytes.
void PrintTo(const ViewExtent& e, std::ostream* os) {
    *os << e.width << "x" << e.height;
}

namespace {

struct InCase {
    ViewExtent view;
    // Empty where the step is refused.
    std::optional<ViewExtent> grown;
};

TEST(ZoomStep, ZoomInAddsATenthOfEachSideOrRefusesPastTheLargestSide) {
    const InCase cases[] = {
        {.view = {2338, 1614}, .grown = ViewExtent{2571, 1775}},
        {.view = {2571, 1775}, .grown = ViewExtent{2828, 1952}},
        {.view = {9, 30}, .grown = ViewExtent{9, 33}}, // a side under ten keeps its size
        {.view = {0, 0}, .grown = ViewExtent{0, 0}},
        {.view = {531, 369}, .grown = ViewExtent{584, 405}},
        {.view = {kMaxViewSide - 5, 20}, .grown = std::nullopt},
        {.view = {20, kMaxViewSide - 5}, .grown = std::nullopt},
        // The last size that still fits: 15252013 + 1525201 = 16777214.
        {.view = {15252013, 1}, .grown = ViewExtent{16777214, 1}},
        {.view = {kMaxViewSide, 1}, .grown = std::nullopt},
    };
    for (const InCase& c : cases)
        EXPECT_EQ(ZoomedIn(c.view), c.grown) << c.view.width << "x" << c.view.height;
}

struct OutCase {
    ViewExtent view;
    // The level after the step decides the rule: above zero a tenth comes off, 2828 - 282 = 2546
    // and 1952 - 195 = 1757; at zero or below the imported size is the result whatever the view
    // was, so 100x100 at level -1 gives 7x5.
    int levelAfter;
    ViewExtent imported;
    ViewExtent shrunk;
};

TEST(ZoomStep, ZoomOutTakesATenthOfTheLargerSizeAndRestoresTheImportedSizeAtLevelZero) {
    const OutCase cases[] = {
        // A tenth of the larger size: not the way back.
        {.view = {2828, 1952}, .levelAfter = 1, .imported = {2338, 1614}, .shrunk = {2546, 1757}},
        {.view = {2546, 1757}, .levelAfter = 0, .imported = {2338, 1614}, .shrunk = {2338, 1614}},
        {.view = {584, 405}, .levelAfter = 0, .imported = {0, 0}, .shrunk = {0, 0}},
        {.view = {9, 33}, .levelAfter = 2, .imported = {9, 30}, .shrunk = {9, 30}},
        {.view = {100, 100}, .levelAfter = -1, .imported = {7, 5}, .shrunk = {7, 5}},
    };
    for (const OutCase& c : cases)
        EXPECT_EQ(ZoomedOut(c.view, c.levelAfter, c.imported), c.shrunk)
            << c.view.width << "x" << c.view.height << " to level " << c.levelAfter;
}

} // namespace
} // namespace tidemoor
