/*
 * Feeds timed input events to ExitRules and checks whether the run goes on and which pointer
 * position is its reference. Presses, the wheel and a quit request end the run at once. Motion is
 * ignored up to 0.6 s, the first motion after that fixes the reference, and a later one ends the
 * run once it is more than 6 pixels away on either axis. restart_pointer drops the reference and
 * starts the wait again.
 */
#include "app/exit_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ravelmoor {
namespace {

using Kind = InputEvent::Kind;

InputEvent event_of_type(Kind kind) { return {.kind = kind}; }

InputEvent motion(int x, int y) { return {.kind = Kind::PointerMotion, .x = x, .y = y}; }

struct Step {
    InputEvent event;
    // Seconds on the clock that restart_pointer also uses. Two steps may share a time, as events
    // of one frame do; their order still counts.
    double t;
};

struct ExitCase {
    std::string name;
    std::vector<Step> steps;
    bool running;
    // Empty when no motion has fixed a reference, which is also the case when a press ends the run
    // first.
    std::optional<PointerPosition> mouse0;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

// Motion at 0.6 s is still ignored and at 0.61 s counts. The axes are measured separately: (106,
// 106) is about 8.5 pixels from (100, 100) in a straight line, yet the run goes on. In the slow
// drift each step is only 2 pixels, but 108 is 8 from the reference.
const std::vector<ExitCase>& exit_cases() {
    static const std::vector<ExitCase> cases = {
        {"key press during the grace period", {{event_of_type(Kind::Key), 0.1}}, false, {}},
        {"button press", {{event_of_type(Kind::Button), 5.0}}, false, {}},
        {"wheel", {{event_of_type(Kind::Wheel), 5.0}}, false, {}},
        {"quit request", {{event_of_type(Kind::Quit), 0.0}}, false, {}},
        {"display changes", {{event_of_type(Kind::DisplayChange), 1.0}}, true, {}},
        {"motions in the grace period neither end nor fix",
         {{motion(10, 10), 0.1}, {motion(500, 400), 0.3}, {motion(900, 10), 0.6}},
         true,
         {}},
        {"first motion after the grace period fixes however far",
         {{motion(0, 0), 0.5}, {motion(100, 100), 0.61}},
         true,
         PointerPosition{100, 100}},
        {"six pixels on both axes keeps running",
         {{motion(100, 100), 1.0},
          {motion(106, 106), 1.1},
          {motion(94, 94), 1.2},
          {motion(106, 94), 1.3}},
         true,
         PointerPosition{100, 100}},
        {"seven pixels right ends",
         {{motion(100, 100), 1.0}, {motion(107, 100), 1.1}},
         false,
         PointerPosition{100, 100}},
        {"seven pixels up ends",
         {{motion(100, 100), 1.0}, {motion(100, 93), 1.1}},
         false,
         PointerPosition{100, 100}},
        {"a slow drift ends once it adds up",
         {{motion(100, 100), 1.0},
          {motion(102, 100), 1.1},
          {motion(104, 100), 1.2},
          {motion(106, 100), 1.3},
          {motion(108, 100), 1.4}},
         false,
         PointerPosition{100, 100}},
        {"fix and leave in the same frame",
         {{motion(100, 100), 0.7}, {motion(200, 100), 0.7}},
         false,
         PointerPosition{100, 100}},
    };
    return cases;
}

class ExitRulesTest : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitRulesTest, EndsOnlyOnTheRightInput) {
    const ExitCase& c = GetParam();
    ExitRules rules;
    for (const Step& step : c.steps) rules.observe(step.event, step.t);
    EXPECT_EQ(rules.running(), c.running);
    EXPECT_EQ(rules.mouse0(), c.mouse0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ExitRulesTest, testing::ValuesIn(exit_cases()));

TEST(ExitRulesTest, ReferenceIsNeverMovedAfterItIsFixed) {
    ExitRules rules;
    rules.observe(motion(100, 100), 1.0);
    rules.observe(motion(105, 105), 2.0);
    rules.observe(motion(111, 111), 3.0);  // 6 from the last motion, 11 from the reference
    EXPECT_FALSE(rules.running());
    EXPECT_EQ(rules.mouse0(), (PointerPosition{100, 100}));
}

// The server moves the pointer by a monitor's width when the layout shrinks
// the desktop under it; only moves after a fresh grace period count.
TEST(ExitRulesTest, PointerMovedByALayoutChangeIsTakenAsTheNewReference) {
    ExitRules rules;
    rules.observe(motion(1920, 400), 1.0);
    // Without this call the motion to 1279 at 5.2 s would lie 641 pixels from the reference at
    // 1920 and end the run.
    rules.restart_pointer(5.0);
    rules.observe(motion(1919, 400), 5.0);
    rules.observe(motion(1279, 400), 5.2);
    rules.observe(motion(1279, 400), 5.6);
    EXPECT_TRUE(rules.running());
    EXPECT_EQ(rules.mouse0(), std::nullopt);
    // This comes 0.7 s after the restart and fixes the reference; the motion at 5.6 s still fell
    // within the wait.
    rules.observe(motion(1279, 400), 5.7);
    EXPECT_EQ(rules.mouse0(), (PointerPosition{1279, 400}));
    rules.observe(motion(1290, 400), 6.0);
    EXPECT_FALSE(rules.running()) << "a real move after the layout change must still end it";
}

TEST(ExitRulesTest, PressesEndTheRunWhileThePointerSettlesAfterALayoutChange) {
    for (const Kind kind : {Kind::Key, Kind::Button, Kind::Wheel}) {
        ExitRules rules;
        // The press at 10.1 s falls inside the wait that starts here, which holds back motion
        // alone.
        rules.restart_pointer(10.0);
        rules.observe(event_of_type(kind), 10.1);
        EXPECT_FALSE(rules.running()) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace ravelmoor
