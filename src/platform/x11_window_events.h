#pragma once

// For platform's X sources and their tests (it brings Xlib's macros with
// it): what one X event tells the watch over a window (XWindowVisibility),
// read apart from the server so that every kind of event can be fed to it.
// A window moved or resized tells nothing here: SDL follows the window's
// size on its own connection, and the run takes it from there.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "platform/host_window_life.h"

namespace ravelmoor {

struct WindowEventReading {
    std::optional<HostWindowChange> change;
    // The window or one above it was mapped or unmapped: whether the window
    // can be seen now is the server's to say (every window above it must be
    // mapped), so the watch asks.
    bool ask_viewable = false;
    bool operator==(const WindowEventReading&) const = default;
};

// `followed`: the watched window first, then the windows above it whose
// structure events the watch asked for. Events about any other window tell
// nothing.
WindowEventReading read_window_event(const XEvent& event, ::Window window,
                                     const std::vector<::Window>& followed);

}  // namespace ravelmoor
