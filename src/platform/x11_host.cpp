#include "platform/x11_host.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace ravelmoor {

namespace {

// The X protocol leaves an id's top three bits zero.
constexpr unsigned long LARGEST_X_ID = 0x1FFFFFFF;

// Xlib's handlers are plain functions, so what they learn can only live in
// static storage; the watch owns these cells for its lifetime.
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;
bool window_gone = false;

int on_x_error(::Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        window_gone = true;
        return 0;
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

[[noreturn]] int on_x_io_error(::Display*) {
    // Only write() and _exit(): the handler may run in the middle of any
    // Xlib call, with the library's state half-way.
    static constexpr char LINE[] = "ravelmoor: lost the display\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, LINE, sizeof LINE - 1);
    _exit(1);
}

int ignore_x_error(::Display*, XErrorEvent*) { return 0; }

struct DisplayCloser {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

}  // namespace

XErrorWatch::XErrorWatch() {
    window_gone = false;
    previous_error_handler = XSetErrorHandler(on_x_error);
    previous_io_error_handler = XSetIOErrorHandler(on_x_io_error);
}

XErrorWatch::~XErrorWatch() {
    XSetErrorHandler(previous_error_handler);
    XSetIOErrorHandler(previous_io_error_handler);
    previous_error_handler = nullptr;
    previous_io_error_handler = nullptr;
}

bool XErrorWatch::window_lost() const { return window_gone; }

bool x_window_exists(unsigned long id) {
    if (id == 0 || id > LARGEST_X_ID) return false;
    const std::unique_ptr<::Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return false;
    // A failed request calls the error handler and then returns 0; this one
    // only has to stay quiet meanwhile.
    const XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display.get(), id, &attributes);
    XSetErrorHandler(previous);
    return found != 0;
}

void follow_x_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        throw std::runtime_error("the host's window is not an X11 window");
    }
    ::Display* display = info.info.x11.display;
    const ::Window x_window = info.info.x11.window;
    XWindowAttributes attributes;
    long selected = 0;
    if (XGetWindowAttributes(display, x_window, &attributes) != 0) {
        selected = attributes.your_event_mask;
    }
    XSelectInput(display, x_window, selected | StructureNotifyMask | ExposureMask);
    XFlush(display);
}

}  // namespace ravelmoor
