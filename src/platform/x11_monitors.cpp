/*
 * Turns what RandR reports into the list of areas that get a window each, and notes when that list
 * may be out of date. open() subscribes to the events, and the constructor registers a listener
 * that sets a flag; changed() takes the waiting events and clears the flag, after which a caller
 * can read areas() again. areas() asks the server afresh for the screen's size and its monitors
 * and hands both to monitor_windows(), which works on plain numbers without a connection. The
 * remaining free functions keep no state between calls.
 */
#include "platform/x11_monitors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/x11_connection.h"
#include "platform/x11_host.h"

namespace ravelmoor {

namespace {

// Edges that touch count as inside, so two equal areas are each inside the other;
// monitor_windows() has to break that tie itself.
bool inside(const MonitorArea& inner, const MonitorArea& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A monitor's area on a screen of width × height: xrandr sets the screen's
// size and the outputs in separate steps, so for a moment a monitor may
// reach past it.
MonitorArea on_screen(const MonitorArea& area, int width, int height) {
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    // On a screen 2560 wide, a monitor at x 1920 with width 1920 ends at min(3840, 2560) = 2560
    // and keeps 640 columns. One at x 2560 or beyond gets a right edge not past its left, and the
    // clamp below makes its width 0 instead of negative.
    const int right = std::min(area.x + area.width, width);
    const int bottom = std::min(area.y + area.height, height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

}  // namespace

std::vector<MonitorArea> monitor_windows(const std::vector<ReportedMonitor>& monitors,
                                         int screen_width, int screen_height) {
    // Cutting comes before the comparison: two monitors that differ only beyond the screen's edge
    // become equal here and end up with one window.
    std::vector<MonitorArea> shown;
    for (const ReportedMonitor& monitor : monitors) {
        if (monitor.outputs <= 0) continue;
        const MonitorArea area = on_screen(monitor.area, screen_width, screen_height);
        if (area.width > 0 && area.height > 0) shown.push_back(area);
    }
    std::vector<MonitorArea> windows;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        bool covered = false;
        for (std::size_t j = 0; j < shown.size() && !covered; ++j) {
            // Of two equal areas the first keeps its window.
            covered = j != i && inside(shown[i], shown[j]) && (shown[i] != shown[j] || j < i);
        }
        if (!covered) windows.push_back(shown[i]);
    }
    return windows;
}

struct XMonitorWatch::Connection {
    // Borrowed from the XWatchConnection given to open(), and used until the destructor has run.
    XSideConnection& side;
    // The server assigns RandR's event numbers when it loads the extension, so event types are
    // compared as this base plus RandR's own constant.
    int event_base = 0;
    // RandR 1.5's monitors, or only its CRTCs.
    bool monitors = false;
    bool changed = false;
    // What listen() returned, kept so that the destructor can remove the same listener.
    int listening = -1;
};

XMonitorWatch::XMonitorWatch(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {
    Connection& watch = *connection_;
    const ::Window root = DefaultRootWindow(watch.side.get());
    // The listener refers to the Connection on the heap, not to the unique_ptr, so moving the
    // pointer into connection_ leaves the reference valid.
    watch.listening = watch.side.listen([&watch, root](const XEvent& event) {
        if (event.type == watch.event_base + RRScreenChangeNotify ||
            event.type == watch.event_base + RRNotify ||
            (event.type == ConfigureNotify && event.xconfigure.window == root)) {
            // Keeps Xlib's idea of the screen's size in step.
            XEvent copy = event;
            XRRUpdateConfiguration(&copy);
            watch.changed = true;
        }
    });
}

// The listener holds a reference into connection_, so it is removed here, before the members are
// destroyed.
XMonitorWatch::~XMonitorWatch() { connection_->side.stop_listening(connection_->listening); }

std::unique_ptr<XMonitorWatch> XMonitorWatch::open(XWatchConnection& connection) {
    auto watch = std::make_unique<Connection>(Connection{.side = connection.side()});
    const XSideConnection::Answered answered(watch->side);
    ::Display* display = watch->side.get();
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // The extension is queried first, since the version request needs it. RandR 1.4 passes with
    // monitors left false and is read through its CRTCs; 1.5 or 2.0 sets it; 1.1 gives no watch.
    if (XRRQueryExtension(display, &watch->event_base, &error_base) == 0 ||
        XRRQueryVersion(display, &major, &minor) == 0 || major < 1 || (major == 1 && minor < 2)) {
        return nullptr;
    }
    watch->monitors = major > 1 || minor >= 5;
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    // The root window's size changes with the screen's, whichever tool
    // changed it. Added to what the connection's other watches asked of it.
    select_more_events(display, DefaultRootWindow(display), StructureNotifyMask);
    // Selecting events has no reply to wait for, so the requests could sit in Xlib's buffer;
    // flushing sends them without a round trip.
    XFlush(display);
    return std::unique_ptr<XMonitorWatch>(new XMonitorWatch(std::move(watch)));
}

// Several events taken in one call give a single true, so a burst from one reconfiguration leads
// to one new reading.
bool XMonitorWatch::changed() {
    connection_->side.take_events();
    return std::exchange(connection_->changed, false);
}

namespace {

std::vector<ReportedMonitor> randr_monitors(::Display* display) {
    std::vector<ReportedMonitor> reported;
    int count = 0;
    // Only the monitors whose outputs are lit.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr) return reported;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& monitor = monitors[i];
        reported.push_back(
            {{monitor.x, monitor.y, monitor.width, monitor.height}, monitor.noutput});
    }
    XRRFreeMonitors(monitors);
    return reported;
}

// The fallback for servers before RandR 1.5 has one entry per CRTC. Outputs cloned from one CRTC
// are already a single area, but a tiled panel fed by two CRTCs gives two.
std::vector<ReportedMonitor> lit_crtcs(::Display* display) {
    std::vector<ReportedMonitor> reported;
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return reported;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        // A CRTC that cannot be read is left out, and the others still count.
        if (crtc == nullptr) continue;
        // A CRTC without a mode shows nothing; its size is already turned
        // with its rotation.
        if (crtc->mode != 0) {
            reported.push_back(
                {{crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)},
                 crtc->noutput});
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return reported;
}

// The root window's size asked of the server: Xlib's copy follows only the
// events this connection has taken so far.
MonitorArea screen_area(::Display* display) {
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // A zero status means the request failed; the empty area then makes areas() return no
    // monitors. The x and y received are ignored, because the root window is the origin of the
    // desktop's coordinates.
    if (XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                     &depth) == 0) {
        return {};
    }
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

std::vector<MonitorArea> XMonitorWatch::areas() const {
    const XSideConnection::Answered answered(connection_->side);
    ::Display* display = connection_->side.get();
    const MonitorArea screen = screen_area(display);
    if (screen.width <= 0 || screen.height <= 0) return {};
    return monitor_windows(connection_->monitors ? randr_monitors(display) : lit_crtcs(display),
                           screen.width, screen.height);
}

MonitorArea x_screen_area(XWatchConnection& connection) {
    const XSideConnection::Answered answered(connection.side());
    return screen_area(connection.side().get());
}

void XMonitorWatch::give_keyboard(const Display& window) {
    const std::optional<unsigned long> id = x_window_of(window);
    if (!id) return;
    const XSideConnection::Answered answered(connection_->side);
    ::Display* display = connection_->side.get();
    XSetInputFocus(display, *id, RevertToPointerRoot, CurrentTime);
    // Setting the focus has no reply either, so it is pushed out now instead of waiting for a
    // later request.
    XFlush(display);
}

int xwayland_outputs(std::chrono::nanoseconds limit) {
    const XSideConnection side(limit);
    if (!side) return 0;
    const XSideConnection::Answered answered(side);
    ::Display* display = side.get();
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) return 0;
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return 0;
    int shown = 0;
    for (int index = 0; index < resources->noutput; ++index) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[index]);
        if (output == nullptr) continue;
        // Xwayland names every output after itself; any other name is
        // another server's.
        if (!std::string_view(output->name, static_cast<std::size_t>(output->nameLen))
                 .starts_with("XWAYLAND")) {
            XRRFreeOutputInfo(output);
            XRRFreeScreenResources(resources);
            return 0;
        }
        // An output without a CRTC is not being driven, so its name is checked but it adds nothing
        // to the count.
        if (output->crtc != 0) ++shown;
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return shown;
}

void ask_fullscreen_state(const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) return;
    ::Display* display = x11->connection;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Replacing drops any other state already in the property. Xlib takes format 32 data as an
    // array of longs, which is what an Atom is, so its address can be passed as it stands even
    // where a long has 64 bits.
    XChangeProperty(display, x11->window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
}

std::optional<unsigned long> x_window_of(const Display& display) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(display);
    if (!x11) return std::nullopt;
    return x11->window;
}

}  // namespace ravelmoor
