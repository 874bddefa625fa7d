/*
 * Tests how take_input turns SDL's event queue into the program's own input events. A single test
 * queues one event of each sort in a known order, takes them in one call and compares kinds and
 * positions, then takes again to see the queue drained. SDL runs on its dummy video driver, so no
 * real display is needed.
 */
#include "platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/video.h"

namespace ravelmoor {
namespace {

class InputTest : public testing::Test {
  protected:
    // Runs before the first fixture is built, so the driver is already chosen when video_ is
    // constructed.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    VideoSession video_;
};

// The rest of the event is zero, so a motion made here names no window until windowID is set.
SDL_Event of_type(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

// What the exit rules weigh comes through; releases, window events and a
// display's other news are left out, and a motion is placed on the desktop
// by the window it happened in.
TEST_F(InputTest, TakesPressesMotionQuitAndMonitorChangesInOrder) {
    // Its position is added to the motion inside it: 300 + 5 = 305 and 40 + 6 = 46. It has to
    // exist until the events are taken.
    SDL_Window* window = SDL_CreateWindow("", 300, 40, 8, 6, 0);
    ASSERT_NE(window, nullptr);
    std::vector<SDL_Event> pushed;
    pushed.push_back(of_type(SDL_KEYUP));
    pushed.push_back(of_type(SDL_KEYDOWN));
    pushed.push_back(of_type(SDL_MOUSEBUTTONUP));
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = 5;
    motion.motion.y = 6;
    pushed.push_back(motion);
    // With windowID left at 0 there is no window to offset by, and 7, 8 comes through unchanged.
    SDL_Event windowless = of_type(SDL_MOUSEMOTION);
    windowless.motion.x = 7;
    windowless.motion.y = 8;
    pushed.push_back(windowless);
    pushed.push_back(of_type(SDL_WINDOWEVENT));
    SDL_Event connected = of_type(SDL_DISPLAYEVENT);
    connected.display.event = SDL_DISPLAYEVENT_CONNECTED;
    pushed.push_back(connected);
    SDL_Event turned = of_type(SDL_DISPLAYEVENT);
    turned.display.event = SDL_DISPLAYEVENT_ORIENTATION;
    pushed.push_back(turned);
    SDL_Event disconnected = of_type(SDL_DISPLAYEVENT);
    disconnected.display.event = SDL_DISPLAYEVENT_DISCONNECTED;
    pushed.push_back(disconnected);
    pushed.push_back(of_type(SDL_MOUSEBUTTONDOWN));
    pushed.push_back(of_type(SDL_MOUSEWHEEL));
    pushed.push_back(of_type(SDL_QUIT));
    // Whatever SDL queued of its own for the new window goes first.
    std::vector<InputEvent> events;
    take_input(events);
    for (SDL_Event& event : pushed) ASSERT_EQ(SDL_PushEvent(&event), 1);
    events.push_back({.kind = InputEvent::Kind::Quit});  // replaced, not added to
    take_input(events);

    using Kind = InputEvent::Kind;
    struct Expected {
        Kind kind;
        int x = 0;
        int y = 0;
    };
    const Expected expected[] = {
        {Kind::Key},
        {Kind::PointerMotion, 305, 46},
        {Kind::PointerMotion, 7, 8},
        {Kind::DisplayChange},
        {Kind::DisplayChange},
        {Kind::Button},
        {Kind::Wheel},
        {Kind::Quit},
    };
    // Twelve events went in and four are dropped: the two releases, the window event and the
    // orientation change. A wrong count stops the test before the loop indexes expected.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].x, expected[i].x);
        EXPECT_EQ(events[i].y, expected[i].y);
    }
    // An empty queue must also clear the list, or the caller would handle the last batch twice.
    take_input(events);
    EXPECT_TRUE(events.empty());
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace ravelmoor
