#include "platform/x11_window_events.h"

#include <algorithm>

namespace ravelmoor {

WindowEventReading read_window_event(const XEvent& event, ::Window window,
                                     const std::vector<::Window>& followed) {
    if (std::find(followed.begin(), followed.end(), event.xany.window) == followed.end()) {
        return {};
    }
    switch (event.type) {
        case VisibilityNotify:
            return {event.xvisibility.state == VisibilityFullyObscured
                        ? HostWindowChange::Covered
                        : HostWindowChange::Uncovered,
                    false};
        case MapNotify:
        case UnmapNotify:
            return {std::nullopt, true};
        case ReparentNotify:
            // An ancestor moving elsewhere changes nothing above the window
            // that its own mapping events would not tell.
            if (event.xreparent.window == window) return {HostWindowChange::Reparented, false};
            return {};
        case DestroyNotify:
            // An ancestor's end is the window's too, and the window's own
            // DestroyNotify says so.
            if (event.xdestroywindow.window == window) return {HostWindowChange::Destroyed, false};
            return {};
        default:
            return {};
    }
}

}  // namespace ravelmoor
