// Whether the windows above the desktop's background hide a monitor, from
// their rectangles alone.

#include <gtest/gtest.h>

#include <vector>

#include "platform/x11_desktop.h"

namespace ravelmoor {
namespace {

TEST(WhollyCoveredTest, UnionOfTheWindowsAboveMustCoverEveryPixel) {
    const MonitorArea monitor{1920, 0, 1280, 720};
    struct Case {
        const char* name;
        std::vector<MonitorArea> above;
        bool covered;
    };
    const Case cases[] = {
        {"nothing above", {}, false},
        {"one window exactly over it", {{1920, 0, 1280, 720}}, true},
        {"a fullscreen window on the other monitor", {{0, 0, 1920, 1080}}, false},
        {"one larger window reaching past it", {{1800, -50, 1500, 900}}, true},
        {"a maximised window and a panel below it",
         {{1920, 0, 1280, 690}, {1920, 690, 1280, 30}},
         true},
        {"a maximised window with the panel's strip bare", {{1920, 0, 1280, 690}}, false},
        {"one pixel column left at the right", {{1920, 0, 1279, 720}}, false},
        {"one pixel at the corner left", {{1920, 0, 1279, 720}, {1920, 0, 1280, 719}}, false},
        {"four overlapping quarters",
         {{1920, 0, 700, 400}, {2500, 0, 700, 400}, {1920, 300, 700, 420}, {2500, 300, 700, 420}},
         true},
        {"the four quarters with a gap between two",
         {{1920, 0, 640, 360}, {2561, 0, 640, 360}, {1920, 360, 640, 360}, {2560, 360, 640, 360}},
         false},
        {"empty and negative rectangles", {{1920, 0, 0, 720}, {1920, 0, 1280, -5}}, false},
        {"a window beside it, touching its edge", {{3200, 0, 100, 720}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholly_covered(monitor, c.above), c.covered) << c.name;
    }
}

// Many small windows, each over a piece of its own: the answer is still exact
// when they tile it, and "not covered" when one piece is missing.
TEST(WhollyCoveredTest, ManySmallWindowsTilingIt) {
    const MonitorArea monitor{0, 0, 640, 480};
    std::vector<MonitorArea> tiles;
    for (int y = 0; y < 480; y += 40) {
        for (int x = 0; x < 640; x += 40) tiles.push_back({x, y, 40, 40});
    }
    EXPECT_TRUE(wholly_covered(monitor, tiles));
    tiles.erase(tiles.begin() + 100);
    EXPECT_FALSE(wholly_covered(monitor, tiles));
}

}  // namespace
}  // namespace ravelmoor
