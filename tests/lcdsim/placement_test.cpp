#include "placement.h"

#include <gtest/gtest.h>

#include "qt_geometry_print.h"

namespace {

using placement::besideOf;
using placement::fitsOnAScreen;

const QRect kLaptop(0, 0, 1366, 768);

TEST(Placement, AFrameFitsOnlyWhollyOnOneScreen) {
    struct Case {
        const char* what;
        QRect frame;
        QList<QRect> screens;
        bool fits;
    };
    const QRect left(-1280, 0, 1280, 1024);  // a second screen left of the first
    for (const Case& c : std::initializer_list<Case>{
             {"inside", {100, 100, 600, 200}, {kLaptop}, true},
             {"the whole screen", kLaptop, {kLaptop}, true},
             {"one pixel past the right edge", {767, 100, 600, 200}, {kLaptop}, false},
             {"above the top", {100, -1, 600, 200}, {kLaptop}, false},
             {"on a screen left of the first", {-1000, 500, 600, 200}, {left, kLaptop}, true},
             {"across two screens", {-300, 100, 600, 200}, {left, kLaptop}, false},
             {"where a screen was unplugged", {-1000, 500, 600, 200}, {kLaptop}, false},
             {"nothing kept", QRect(), {kLaptop}, false},
             {"no screen", {100, 100, 600, 200}, {}, false},
         }) {
        EXPECT_EQ(fitsOnAScreen(c.frame, c.screens), c.fits) << c.what;
    }
}

TEST(Placement, AKeptPlaceIsUsedOnlyWithASizeWithinItsFrame) {
    struct Case {
        const char* what;
        QRect frame;
        QSize size;
        bool fits;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"borders around the window", {100, 100, 608, 228}, {600, 200}, true},
             {"no borders", {100, 100, 600, 200}, {600, 200}, true},
             {"a size larger than any screen", {100, 100, 600, 200}, {30000, 30000}, false},
             {"one pixel wider than its frame", {100, 100, 600, 200}, {601, 200}, false},
             {"one pixel taller than its frame", {100, 100, 600, 200}, {600, 201}, false},
             {"no size kept", {100, 100, 600, 200}, QSize(), false},
             {"an empty size", {100, 100, 600, 200}, {0, 0}, false},
             {"the frame off the screen", {900, 100, 600, 200}, {600, 200}, false},
         }) {
        EXPECT_EQ(placement::keptPlaceFits(c.frame, c.size, {kLaptop}), c.fits) << c.what;
    }
}

TEST(Placement, BesideTestLcdPrefersTheRightAndTheLargestSizeThatFits) {
    const QRect neighbour = placement::kTestLcdWindow;
    const QList<QSize> sizes{{1228, 175}, {988, 145}, {748, 116}, {508, 87}};
    struct Case {
        const char* what;
        QRect screen;
        std::optional<QRect> frame;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"full HD: the largest", {0, 0, 1920, 1080}, QRect(466, 110, 1228, 175)},
             {"laptop: smaller, still to the right", kLaptop, QRect(466, 110, 748, 116)},
             // Smaller still on the right rather than larger below it.
             {"narrow and tall", {0, 0, 1000, 2000}, QRect(466, 110, 508, 87)},
             {"too narrow: below", {0, 0, 800, 600}, QRect(208, 306, 508, 87)},
             {"no room anywhere", {0, 0, 640, 380}, std::nullopt},
         }) {
        EXPECT_EQ(besideOf(neighbour, sizes, {c.screen}), c.frame) << c.what;
    }
}

TEST(Placement, BesideAWindowAtTheRightEdgeGoesToItsLeft) {
    EXPECT_EQ(besideOf({900, 50, 242, 180}, {{500, 120}}, {kLaptop}), QRect(384, 50, 500, 120));
}

TEST(Placement, BesideStaysOnOneScreen) {
    // testlcd on a small screen with a large one to its right: the window
    // must not straddle the two.
    const QList<QRect> screens{{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
    EXPECT_EQ(besideOf(placement::kTestLcdWindow, {{1228, 175}, {508, 87}}, screens),
              QRect(466, 110, 508, 87));
}

}  // namespace
