#pragma once

// The monitors of an X display as RandR lays them out, watched for changes.
//
// SDL reads the monitors once, when its video starts, and on X11 learns of
// no later change but a monitor plugged in or unplugged: a new mode, an
// output switched off or on, or two outputs made to mirror each other leave
// its list as it was. A saver that runs for hours across docking and
// projectors watches RandR itself, on a connection of its own, and starts
// SDL's video afresh when the layout really changed.
//
// X headers stay inside x11_monitors.cpp, as in x11_host.cpp.

#include <memory>
#include <optional>
#include <vector>

namespace ravelmoor {

class Display;

// A monitor's place and size on the desktop, in pixels.
struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const MonitorArea&) const = default;
};

// The distinct areas among `areas`, in their first order: outputs that mirror
// each other show one picture, so they get one window.
std::vector<MonitorArea> distinct_areas(const std::vector<MonitorArea>& areas);

class XMonitorWatch {
  public:
    // A watch on the display DISPLAY names, or nothing when it cannot be
    // had (no connection, or a server without RandR 1.2).
    static std::unique_ptr<XMonitorWatch> open();
    ~XMonitorWatch();
    XMonitorWatch(const XMonitorWatch&) = delete;
    XMonitorWatch& operator=(const XMonitorWatch&) = delete;

    // Whether RandR told of a change since the last call; never waits.
    bool changed();
    // The distinct areas of the outputs that show a picture now, as the
    // server holds them (no slow probing of the outputs).
    std::vector<MonitorArea> areas() const;

  private:
    struct Connection;
    explicit XMonitorWatch(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

// The X window behind a display's window, or nothing when it is not an X11 one.
std::optional<unsigned long> x_window_of(const Display& display);

}  // namespace ravelmoor
