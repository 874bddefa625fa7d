// Google Test declares a type named None, which Xlib defines as a macro, so
// Google Test comes first.
// clang-format off
#include <gtest/gtest.h>
#include "platform/x11_window_events.h"
// clang-format on

#include <string>
#include <vector>

namespace ravelmoor {
namespace {

using Change = HostWindowChange;

constexpr ::Window WATCHED = 0x400001;
constexpr ::Window PARENT = 0x200010;
constexpr ::Window GRANDPARENT = 0x200020;
constexpr ::Window STRANGER = 0x600001;

// The event as the watch's connection receives it: structure and visibility
// events name, in xany.window, the window whose selection they answer.
XEvent event_of(int type, ::Window on, ::Window about) {
    XEvent event{};
    event.type = type;
    event.xany.window = on;
    switch (type) {
        case ConfigureNotify:
            event.xconfigure.window = about;
            break;
        case ReparentNotify:
            event.xreparent.window = about;
            break;
        case DestroyNotify:
            event.xdestroywindow.window = about;
            break;
        case MapNotify:
            event.xmap.window = about;
            break;
        case UnmapNotify:
            event.xunmap.window = about;
            break;
        default:
            break;
    }
    return event;
}

XEvent visibility(::Window on, int state) {
    XEvent event = event_of(VisibilityNotify, on, on);
    event.xvisibility.state = state;
    return event;
}

// Every kind of event the watch selects, on the window, on a window above
// it and on a window it does not follow: what each tells.
TEST(X11WindowEventsTest, EachEventTellsItsChangeOnlyAboutTheWatchedWindow) {
    const std::vector<::Window> followed = {WATCHED, PARENT, GRANDPARENT};
    struct Case {
        std::string name;
        XEvent event;
        WindowEventReading reading;
    };
    const WindowEventReading nothing{};
    const WindowEventReading ask{std::nullopt, true};
    const std::vector<Case> cases = {
        {"fully obscured", visibility(WATCHED, VisibilityFullyObscured), {Change::Covered, false}},
        {"partly obscured",
         visibility(WATCHED, VisibilityPartiallyObscured),
         {Change::Uncovered, false}},
        {"unobscured", visibility(WATCHED, VisibilityUnobscured), {Change::Uncovered, false}},
        {"unmapped", event_of(UnmapNotify, WATCHED, WATCHED), ask},
        {"mapped", event_of(MapNotify, WATCHED, WATCHED), ask},
        {"parent unmapped", event_of(UnmapNotify, PARENT, PARENT), ask},
        {"grandparent mapped", event_of(MapNotify, GRANDPARENT, GRANDPARENT), ask},
        // SDL follows the size; a move or a resize tells the watch nothing.
        {"moved or resized", event_of(ConfigureNotify, WATCHED, WATCHED), nothing},
        {"parent moved or resized", event_of(ConfigureNotify, PARENT, PARENT), nothing},
        {"reparented", event_of(ReparentNotify, WATCHED, WATCHED), {Change::Reparented, false}},
        {"parent reparented", event_of(ReparentNotify, PARENT, PARENT), nothing},
        {"destroyed", event_of(DestroyNotify, WATCHED, WATCHED), {Change::Destroyed, false}},
        {"parent destroyed", event_of(DestroyNotify, PARENT, PARENT), nothing},
        {"a stranger covered", visibility(STRANGER, VisibilityFullyObscured), nothing},
        {"a stranger unmapped", event_of(UnmapNotify, STRANGER, STRANGER), nothing},
        {"a stranger destroyed", event_of(DestroyNotify, STRANGER, STRANGER), nothing},
        {"a property changed", event_of(PropertyNotify, WATCHED, WATCHED), nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowEventReading reading = read_window_event(c.event, WATCHED, followed);
        EXPECT_EQ(reading.change, c.reading.change);
        EXPECT_EQ(reading.ask_viewable, c.reading.ask_viewable);
    }
}

// A host's window over a stream of events, fed as the server would send
// them: the state the watch ends in, with the server answering "viewable"
// exactly when no followed window is unmapped.
TEST(X11WindowEventsTest, FedEventStreamLeavesTheWindowAsTheServerHasIt) {
    const std::vector<::Window> followed = {WATCHED, PARENT};
    struct Case {
        std::string name;
        std::vector<XEvent> events;
        bool showing;
        bool destroyed;
        bool reparented;
    };
    const std::vector<Case> cases = {
        {"moved about while shown",
         {event_of(ConfigureNotify, WATCHED, WATCHED), event_of(ConfigureNotify, PARENT, PARENT)},
         true,
         false,
         false},
        {"parent unmapped, then mapped",
         {event_of(UnmapNotify, PARENT, PARENT), event_of(MapNotify, PARENT, PARENT)},
         true,
         false,
         false},
        {"parent unmapped", {event_of(UnmapNotify, PARENT, PARENT)}, false, false, false},
        {"covered, then uncovered",
         {visibility(WATCHED, VisibilityFullyObscured), visibility(WATCHED, VisibilityUnobscured)},
         true,
         false,
         false},
        {"moved to another parent",
         {event_of(ReparentNotify, WATCHED, WATCHED)},
         true,
         false,
         true},
        {"covered, destroyed, then a late uncovering",
         {visibility(WATCHED, VisibilityFullyObscured), event_of(DestroyNotify, WATCHED, WATCHED),
          visibility(WATCHED, VisibilityUnobscured)},
         false,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostWindowLife life;
        std::vector<::Window> unmapped;
        for (const XEvent& event : c.events) {
            if (event.type == UnmapNotify) unmapped.push_back(event.xunmap.window);
            if (event.type == MapNotify) std::erase(unmapped, event.xmap.window);
            const WindowEventReading reading = read_window_event(event, WATCHED, followed);
            if (reading.change) life.note(*reading.change);
            if (reading.ask_viewable) {
                life.note(unmapped.empty() ? Change::Mapped : Change::Unmapped);
            }
        }
        EXPECT_EQ(life.showing(), c.showing);
        EXPECT_EQ(life.destroyed(), c.destroyed);
        EXPECT_EQ(life.take_reparented(), c.reparented);
    }
}

}  // namespace
}  // namespace ravelmoor
