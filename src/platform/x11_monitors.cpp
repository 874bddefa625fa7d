#include "platform/x11_monitors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/sdl_window.h"
#include "platform/x11_connection.h"

namespace ravelmoor {

std::vector<MonitorArea> distinct_areas(const std::vector<MonitorArea>& areas) {
    std::vector<MonitorArea> distinct;
    for (const MonitorArea& area : areas) {
        if (std::find(distinct.begin(), distinct.end(), area) == distinct.end()) {
            distinct.push_back(area);
        }
    }
    return distinct;
}

struct XMonitorWatch::Connection {
    XSideConnection display;
    int event_base = 0;
};

XMonitorWatch::XMonitorWatch(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

XMonitorWatch::~XMonitorWatch() = default;

std::unique_ptr<XMonitorWatch> XMonitorWatch::open() {
    auto connection = std::make_unique<Connection>();
    ::Display* display = connection->display.get();
    if (display == nullptr) return nullptr;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(display, &connection->event_base, &error_base) == 0 ||
        XRRQueryVersion(display, &major, &minor) == 0 || major < 1 || (major == 1 && minor < 2)) {
        return nullptr;
    }
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    XFlush(display);
    return std::unique_ptr<XMonitorWatch>(new XMonitorWatch(std::move(connection)));
}

bool XMonitorWatch::changed() {
    ::Display* display = connection_->display.get();
    bool any = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == connection_->event_base + RRScreenChangeNotify ||
            event.type == connection_->event_base + RRNotify) {
            // Keeps Xlib's idea of the screen's size in step.
            XRRUpdateConfiguration(&event);
            any = true;
        }
    }
    return any;
}

std::vector<MonitorArea> XMonitorWatch::areas() const {
    ::Display* display = connection_->display.get();
    std::vector<MonitorArea> lit;
    XRRScreenResources* resources =
        XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (resources == nullptr) return lit;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (crtc == nullptr) continue;
        // A CRTC without a mode or an output shows nothing; its size is
        // already turned with its rotation.
        if (crtc->mode != 0 && crtc->noutput > 0 && crtc->width > 0 && crtc->height > 0) {
            lit.push_back(
                {crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height)});
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return distinct_areas(lit);
}

std::optional<unsigned long> x_window_of(const Display& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(SdlAccess::window(display), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info.info.x11.window;
}

}  // namespace ravelmoor
