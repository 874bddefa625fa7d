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
// manager blends), made translucent as a whole (its opacity property) or cut
// to a shape (whose holes show what lies beneath) may let the desktop show
// through, so it never counts.
//
// X headers stay inside x11_desktop.cpp, as in x11_host.cpp.

#include <memory>
#include <optional>
#include <vector>

#include "platform/window_stack.h"
#include "platform/x11_monitors.h"

namespace ravelmoor {

class Display;
class XWatchConnection;

// Makes the window behind `display` the desktop's background: a window no
// window manager manages (override-redirect), so none floats it over the
// others (i3 does so with a managed desktop-type window) or leaves it moved
// when it frames it and dies; on every workspace; never given the keyboard;
// clicks and the pointer pass through it to the root window beneath. The
// desktop type stays set for compositing managers and tools that read it.
// Call it before the window is first shown; does nothing to a window that is
// not an X11 one.
void ask_desktop_role(const Display& display);

// Shows the window behind `display` below every other window, without
// waiting for it to appear: SDL's own showing raises the window and then
// waits for a window manager to map it.
void show_below_everything(const Display& display);

// Asks again to show the window behind `display` when it is still not
// mapped. Costs one round trip to the X server, on `connection`.
void keep_shown(XWatchConnection& connection, const Display& display);

// The windows stacked over the desktop (a WindowStack), kept from the root
// window's structure events on `connection`, which must outlive the watch.
// A window's class, depth, shape and opacity are read once, when it is
// first shown; its shape and opacity then tell their changes. Nothing else
// is ever asked, however many windows there are or however fast they move.
class XStackingWatch {
  public:
    explicit XStackingWatch(XWatchConnection& connection);
    ~XStackingWatch();
    XStackingWatch(const XStackingWatch&) = delete;
    XStackingWatch& operator=(const XStackingWatch&) = delete;

    // Whether the windows above `window` (a background of ours) cover all
    // of `area`, from the events that arrived since the last call, without
    // waiting. Puts `window` back where it belongs when the events show it
    // elsewhere: shown, over `area` exactly, below every window that draws
    // there.
    bool covers(unsigned long window, const MonitorArea& area);

  private:
    struct State;

    std::unique_ptr<State> state_;
};

}  // namespace ravelmoor
