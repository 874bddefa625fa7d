#pragma once

// A window of ours as the desktop's background on X11, and whether the
// windows above it hide it.
//
// Without a compositing manager the X server tells a window that is wholly
// covered (XWindowVisibility hears it). Under one, every window draws into
// pixels of its own and the server reports each as fully visible, so a
// background that trusted it would draw every frame behind a maximised
// window. What the server does tell is where the windows lie and in which
// order; the windows stacked above ours that together cover a monitor hide
// it. A window with translucent pixels (a 32-bit visual, which a compositing
// manager blends) or made translucent as a whole (its opacity property) may
// let the desktop show through, so it never counts.
//
// X headers stay inside x11_desktop.cpp, as in x11_host.cpp.

#include <memory>
#include <optional>
#include <vector>

#include "platform/x11_monitors.h"

namespace ravelmoor {

class Display;
class XWatchConnection;

// Whether the rectangles of `above` together cover `area` wholly. Rectangles
// may overlap, reach past the area or be empty.
bool wholly_covered(const MonitorArea& area, const std::vector<MonitorArea>& above);

// Asks a window manager to keep the window behind `display` as the
// desktop's background (EWMH's desktop type): below every other window, on
// every workspace, in no taskbar or window switcher, never given the
// keyboard. Call it before the window is first shown; does nothing to a
// window that is not an X11 one.
void ask_desktop_role(const Display& display);

// Shows the window behind `display` below every other window, without
// waiting for it to appear: SDL's own showing raises the window and then
// waits without limit for the window manager to map it, and a window manager
// still starting up (as it is when both start with the session) may never
// answer that first request; nor does SDL then hand it the keyboard.
void show_below_everything(const Display& display);

// Asks again to show the window behind `display` when it is still not
// mapped: a window manager that lost the first request maps it then. Costs
// one round trip to the X server, on `connection`.
void keep_shown(XWatchConnection& connection, const Display& display);

// The windows stacked over the desktop, read again whenever one of them is
// mapped, unmapped, moved, resized, restacked, created or destroyed (the
// root window's children tell it), and at most every READ_INTERVAL while
// they keep changing. The connection must outlive the watch.
class XStackingWatch {
  public:
    explicit XStackingWatch(XWatchConnection& connection);
    ~XStackingWatch();
    XStackingWatch(const XStackingWatch&) = delete;
    XStackingWatch& operator=(const XStackingWatch&) = delete;

    // Whether the windows above `window` (one of ours, on the desktop or
    // inside a window manager's frame) cover all of `area`; takes the events
    // that arrived since the last call, without waiting.
    bool covers(unsigned long window, const MonitorArea& area);

  private:
    struct State;
    void read_stack();
    bool reckon_covered(unsigned long window, const MonitorArea& area) const;

    std::unique_ptr<State> state_;
};

}  // namespace ravelmoor
