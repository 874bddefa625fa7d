#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11_monitors.h"

namespace ravelmoor {
namespace {

// The monitors an X server reports, and the windows a fullscreen saver
// opens for them; no server needed.
TEST(MonitorWindowsTest, EachMonitorAUserSeesGetsOneWindow) {
    const MonitorArea left{0, 0, 1280, 720};
    const MonitorArea right{1280, 0, 1024, 768};
    struct Case {
        std::string name;
        std::vector<ReportedMonitor> monitors;
        int screen_w;
        int screen_h;
        std::vector<MonitorArea> windows;
    };
    const std::vector<Case> cases = {
        {"two side by side", {{left, 1}, {right, 1}}, 2304, 768, {left, right}},
        {"one", {{left, 1}}, 1280, 720, {left}},
        // Two outputs showing one panel: a single monitor, a single picture.
        {"tiled", {{{0, 0, 2560, 720}, 2}}, 2560, 720, {{0, 0, 2560, 720}}},
        // Mirrored outputs on CRTCs of their own, at one mode or at a smaller
        // one in the same corner.
        {"mirrored", {{left, 1}, {left, 1}}, 1280, 720, {left}},
        {"mirrored at a smaller mode", {{{0, 0, 800, 600}, 1}, {left, 1}}, 1280, 720, {left}},
        // An output lit beside the others after the start: the screen grew for it.
        {"the screen grown for a third",
         {{left, 1}, {{1280, 0, 1280, 720}, 1}, {{2560, 0, 1280, 720}, 1}},
         3840,
         720,
         {left, {1280, 0, 1280, 720}, {2560, 0, 1280, 720}}},
        // Between xrandr's steps: the screen not yet grown, or already shrunk.
        {"reaching past the screen",
         {{left, 1}, {{1280, 0, 1280, 720}, 1}},
         2000,
         720,
         {left, {1280, 0, 720, 720}}},
        {"wholly past the screen", {{left, 1}, {{1280, 0, 1280, 720}, 1}}, 1280, 720, {left}},
        {"all off", {}, 1280, 720, {}},
        {"a monitor without outputs", {{left, 0}, {right, 1}}, 2304, 768, {right}},
        {"a monitor of no size", {{{0, 0, 0, 0}, 1}, {right, 1}}, 2304, 768, {right}},
        // Side by side and overlapping only in part: both are seen.
        {"overlapping",
         {{left, 1}, {{1000, 0, 1280, 720}, 1}},
         2280,
         720,
         {left, {1000, 0, 1280, 720}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_windows(c.monitors, c.screen_w, c.screen_h), c.windows);
    }
}

}  // namespace
}  // namespace ravelmoor
