#pragma once

// The monitors of an X display as RandR lays them out, watched for changes.
//
// SDL reads the monitors once, when its video starts, and on X11 learns of
// no later change but a monitor plugged in or unplugged: a new mode, an
// output switched off or on, two outputs made to mirror each other, or a
// screen grown for an output lit beside the others leave its list as it
// was; and it counts outputs, so a tiled display (one panel fed by two
// outputs) would be two. A saver that runs for hours across docking and
// projectors reads the monitors the X server reports (RandR 1.5; the lit
// CRTCs on an older server) on a connection of its own, subscribed before
// the first reading so no change falls between the two, and opens a window
// at each monitor's place itself.
//
// X headers stay inside x11_monitors.cpp, as in x11_host.cpp.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/monitor_layout.h"

namespace ravelmoor {

class Display;
class XWatchConnection;

// A monitor as the X server reports it: its place on the desktop and how
// many outputs show it (two for a tiled panel, none for a monitor defined
// over outputs that are all switched off).
struct ReportedMonitor {
    MonitorArea area;
    int outputs = 1;
};

// The areas that get a window each, in the order the server gave: every
// monitor that shows a picture (an output or more, a size), cut to the
// screen of screen_width × screen_height; one wholly inside another's area
// (outputs that mirror it, at its mode or a smaller one) shows the same
// pixels and gets none of its own.
std::vector<MonitorArea> monitor_windows(const std::vector<ReportedMonitor>& monitors,
                                         int screen_width, int screen_height);

class XMonitorWatch {
  public:
    // A watch over `connection`, which must outlive it, or nothing when the
    // server has no RandR 1.2.
    static std::unique_ptr<XMonitorWatch> open(XWatchConnection& connection);
    ~XMonitorWatch();
    XMonitorWatch(const XMonitorWatch&) = delete;
    XMonitorWatch& operator=(const XMonitorWatch&) = delete;

    // Whether RandR or the root window told of a change since the last
    // call; never waits.
    bool changed();
    // Where the monitors lie now (monitor_windows), as the server holds them
    // (no slow probing of the outputs).
    std::vector<MonitorArea> areas() const;
    // Gives the keyboard to the window behind `display`, and to whichever
    // window is under the pointer should it go: SDL gives each window it
    // shows the keyboard with nothing to fall back to, so once that window
    // closed, keys would reach no window of ours. Asked on the watch's
    // connection, where a window that is not (yet) viewable fails quietly.
    void give_keyboard(const Display& display);

  private:
    struct Connection;
    explicit XMonitorWatch(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

// The whole screen of the display DISPLAY points at as one area, asked of
// the server, for a server that reports no monitors; empty when it cannot
// be read.
MonitorArea x_screen_area(XWatchConnection& connection);

// How many outputs show a picture when the X server DISPLAY names is a
// Wayland compositor's Xwayland (which names its outputs after itself), or
// 0 when it is another server or cannot be told; asked on a short
// connection of its own, within `limit`.
int xwayland_outputs(std::chrono::nanoseconds limit);

// Asks a window manager to keep the window behind `display` fullscreen over
// its place (the EWMH state, read when the window is first mapped); does
// nothing to a window that is not an X11 one, or without a window manager.
void ask_fullscreen_state(const Display& display);

// The X window behind a display's window, or nothing when it is not an X11 one.
std::optional<unsigned long> x_window_of(const Display& display);

}  // namespace ravelmoor
