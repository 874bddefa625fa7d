#include "platform/monitor_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ravelmoor {
namespace {

// Which windows a change of the monitors keeps, opens and closes; a window
// that stays keeps its scene, so keeping one wrongly shows a picture of the
// wrong size, and closing one needlessly costs a rebuild and a flash.
TEST(MonitorLayoutTest, WindowsStayOnlyWhereTheirMonitorStayedExactly) {
    const MonitorArea left{0, 0, 1280, 720};
    const MonitorArea right{1280, 0, 1024, 768};
    const MonitorArea left_bigger{0, 0, 1920, 1080};
    const MonitorArea right_moved{1920, 0, 1024, 768};
    using Kept = std::vector<std::optional<std::size_t>>;
    struct Case {
        std::string name;
        std::vector<MonitorArea> open;
        std::vector<MonitorArea> wanted;
        Kept kept;
        std::vector<std::size_t> closed;
    };
    const std::vector<Case> cases = {
        {"nothing changed", {left, right}, {left, right}, {0, 1}, {}},
        {"a monitor plugged in", {left}, {left, right}, {0, std::nullopt}, {}},
        {"a monitor switched off", {left, right}, {right}, {1}, {0}},
        {"the order the server gives changed", {left, right}, {right, left}, {1, 0}, {}},
        {"a new mode moves the monitor beside it",
         {left, right},
         {left_bigger, right_moved},
         {std::nullopt, std::nullopt},
         {0, 1}},
        {"same size, another place", {right}, {right_moved}, {std::nullopt}, {0}},
        {"every monitor gone", {left, right}, {}, {}, {0, 1}},
        {"from none", {}, {left}, {std::nullopt}, {}},
        {"two windows over one place serve one monitor", {left, left}, {left}, {0}, {1}},
        {"one window cannot serve two monitors", {left}, {left, left}, {0, std::nullopt}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutPlan plan = plan_layout(c.open, c.wanted);
        EXPECT_EQ(plan.kept, c.kept);
        EXPECT_EQ(plan.closed, c.closed);
    }
}

}  // namespace
}  // namespace ravelmoor
