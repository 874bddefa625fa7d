#include "platform/x11_host.h"

#include <SDL_hints.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/connection_watch.h"
#include "platform/host_window_life.h"
#include "platform/last_words.h"
#include "platform/x11_connection.h"
#include "platform/x11_window_events.h"

namespace ravelmoor {

namespace {

// The X protocol leaves an id's top three bits zero.
constexpr unsigned long LARGEST_X_ID = 0x1FFFFFFF;

// The fewest bits a pixel may have for SDL to present a frame into it.
constexpr int LEAST_TRUE_COLOUR_DEPTH = 15;

// The true-colour depths SDL has a pixel format for: 5-5-5, 5-6-5 and 8-8-8
// (with or without a byte of padding or alpha). A 30-bit (10-10-10) window
// has none, and SDL fails on it only once the scene is built.
constexpr int PRESENTABLE_DEPTHS[] = {15, 16, 24, 32};

bool presentable_depth(int depth) {
    for (const int presentable : PRESENTABLE_DEPTHS) {
        if (depth == presentable) return true;
    }
    return false;
}

// Xlib's handlers are plain functions, so what they learn can only live in
// static storage; the watch owns these cells for its lifetime.
std::atomic<bool> error_watch_alive{false};
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;
bool window_gone = false;
// The host's window, or 0 when the saver draws into windows of its own.
unsigned long watched_window = 0;
// The first failed request that named no vanished window, described, or empty.
std::array<char, 256> first_refusal{};

// Error and request names as Xlib's own handler finds them; both only read
// Xlib's tables and send nothing to the server, so they are safe here.
void describe_refusal(::Display* display, const XErrorEvent& error) {
    std::array<char, 96> error_name{};
    XGetErrorText(display, error.error_code, error_name.data(), error_name.size());
    const std::string request_number = std::to_string(error.request_code);
    std::array<char, 96> request_name{};
    XGetErrorDatabaseText(display, "XRequest", request_number.c_str(), request_number.c_str(),
                          request_name.data(), request_name.size());
    std::snprintf(first_refusal.data(), first_refusal.size(),
                  "%s in request %s (minor %u) on resource 0x%lX", error_name.data(),
                  request_name.data(), static_cast<unsigned>(error.minor_code), error.resourceid);
}

int on_x_error(::Display* display, XErrorEvent* error) {
    const bool no_such_window = error->error_code == BadWindow || error->error_code == BadDrawable;
    // The watches' and the short questions' own connections name the host
    // window's ancestors, which the host may destroy at any moment (a window
    // moved to a new parent, the old one destroyed at once), the RandR
    // configuration and the saver's own windows: only an error about the
    // host's window itself says anything about the run. Their owners see
    // the failed request's result.
    if (is_side_connection(display)) {
        if (no_such_window && watched_window != 0 && error->resourceid == watched_window) {
            window_gone = true;
        }
        return 0;
    }
    // Only an error about the host's own window means the host ended us; one
    // about any other is weighed like every other refusal, in window_lost().
    if (no_such_window && (watched_window == 0 || error->resourceid == watched_window)) {
        window_gone = true;
    } else if (first_refusal[0] == '\0') {
        describe_refusal(display, *error);
    }
    // Never passed on: whether the error ends the run, and how, is decided
    // between frames, where there is a clean way out.
    return 0;
}

[[noreturn]] int on_x_io_error(::Display*) {
    // Only write() and _exit(): the handler may run in the middle of any
    // Xlib call, with the library's state half-way.
    static constexpr char LINE[] = "ravelmoor: lost the display\n";
    write_last_words(STDERR_FILENO, LINE, sizeof LINE - 1);
    _exit(1);
}

int ignore_x_error(::Display*, XErrorEvent*) { return 0; }

// A window's attributes, read over one of our own connections; nothing when
// `id` cannot name a window or the window is gone. A failed request calls
// the error handler and then returns 0; this one only has to stay quiet
// meanwhile. Its screen and visual point into the connection.
std::optional<XWindowAttributes> quietly_read_attributes(::Display* display, unsigned long id) {
    if (id == 0 || id > LARGEST_X_ID) return std::nullopt;
    XWindowAttributes attributes;
    const XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    const Status found = XGetWindowAttributes(display, id, &attributes);
    XSetErrorHandler(previous);
    if (found == 0) return std::nullopt;
    return attributes;
}

// A window larger than its screen is never seen beyond the screen's size,
// yet SDL's image of it and the scene would grow with it: 20000 x 20000
// pixels take gigabytes and a rebuild of half a minute. Such a window is
// refused; the screen's size bounds the memory and the work.
std::optional<std::string> larger_than_its_screen(const XWindowAttributes& window,
                                                  const std::string& name) {
    const Screen* screen = window.screen;
    if (screen == nullptr) return std::nullopt;
    if (window.width <= WidthOfScreen(screen) && window.height <= HeightOfScreen(screen)) {
        return std::nullopt;
    }
    return "window " + name + " is " + std::to_string(window.width) + "\xC3\x97" +
           std::to_string(window.height) + ", larger than its " +
           std::to_string(WidthOfScreen(screen)) + "\xC3\x97" +
           std::to_string(HeightOfScreen(screen)) +
           " screen; the saver draws at most the screen's size";
}

}  // namespace

XWatchConnection::XWatchConnection(std::chrono::nanoseconds limit)
    : side_(std::make_unique<XSideConnection>(limit)) {
    if (!*side_) throw std::runtime_error("cannot open a second X connection");
}

XWatchConnection::~XWatchConnection() = default;

XServerAnswers::XServerAnswers(const XWatchConnection* connection)
    : side_(connection != nullptr ? &connection->side() : nullptr) {
    if (side_ != nullptr) side_->begin_answered();
}

XServerAnswers::~XServerAnswers() {
    if (side_ != nullptr) side_->end_answered();
}

std::optional<std::string> oversized_x_window(XWatchConnection& connection, unsigned long id,
                                              const std::string& name) {
    const XSideConnection::Answered answered(connection.side());
    const auto read = quietly_read_attributes(connection.side().get(), id);
    // A window gone meanwhile is the error watch's to notice.
    if (!read) return std::nullopt;
    return larger_than_its_screen(*read, name);
}

XErrorWatch::XErrorWatch(unsigned long host_window)
    : owner_(error_watch_alive, "XErrorWatch"), host_window_(host_window) {
    window_gone = false;
    watched_window = host_window;
    first_refusal.fill('\0');
    previous_error_handler = XSetErrorHandler(on_x_error);
    previous_io_error_handler = XSetIOErrorHandler(on_x_io_error);
}

XErrorWatch::~XErrorWatch() {
    XSetErrorHandler(previous_error_handler);
    XSetIOErrorHandler(previous_io_error_handler);
    previous_error_handler = nullptr;
    previous_io_error_handler = nullptr;
    watched_window = 0;
}

bool XErrorWatch::window_lost() const {
    if (window_gone) return true;
    if (first_refusal[0] == '\0') return false;
    // SDL's resources go with the host's window; asked once, since the
    // answer stands.
    if (host_window_ != 0 && !x_window_exists(host_window_)) {
        window_gone = true;
        return true;
    }
    throw std::runtime_error(std::string("the X server refused a request: ") +
                             first_refusal.data());
}

bool x_window_exists(unsigned long id) {
    if (id == 0 || id > LARGEST_X_ID) return false;
    const XSideConnection connection(DISPLAY_ANSWER_LIMIT);
    if (!connection) return false;
    const XSideConnection::Answered answered(connection);
    return quietly_read_attributes(connection.get(), id).has_value();
}

std::optional<std::string> unusable_x_window(XWatchConnection& connection, unsigned long id,
                                             const std::string& name) {
    const std::string no_window = "no window " + name + " on this display";
    const XSideConnection::Answered answered(connection.side());
    const auto read = quietly_read_attributes(connection.side().get(), id);
    if (!read) return no_window;
    const XWindowAttributes& attributes = *read;
    if (attributes.c_class == InputOnly) {
        return "window " + name + " is an input-only window, which has no pixels to draw into";
    }
    const int visual_class = attributes.visual->c_class;
    if ((visual_class != TrueColor && visual_class != DirectColor) ||
        attributes.depth < LEAST_TRUE_COLOUR_DEPTH) {
        return "window " + name + " has " + std::to_string(attributes.depth) +
               "-bit colour-mapped pixels; only true-colour windows of " +
               std::to_string(LEAST_TRUE_COLOUR_DEPTH) + " bits or more can be drawn into";
    }
    if (const auto oversized = larger_than_its_screen(attributes, name)) return oversized;
    if (!presentable_depth(attributes.depth)) {
        return "window " + name + " has " + std::to_string(attributes.depth) +
               "-bit pixels; only windows of 15, 16, 24 or 32 bits can be drawn into";
    }
    return std::nullopt;
}

std::optional<std::string> choose_presentable_visual(XWatchConnection& connection) {
    ::Display* display = connection.side().get();
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    if (presentable_depth(depth)) return std::nullopt;
    // A screen of deeper pixels usually offers 24- or 32-bit visuals beside
    // its own, and the server converts what is drawn through them.
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found =
        XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
    // 24 bits first: a 32-bit visual's top byte is alpha to a compositor.
    unsigned long chosen = 0;
    for (const int wanted_depth : {24, 32}) {
        for (int i = 0; i < count && chosen == 0; ++i) {
            if (found[i].depth == wanted_depth) chosen = found[i].visualid;
        }
    }
    if (found != nullptr) XFree(found);
    if (chosen == 0) {
        return "the screen has " + std::to_string(depth) +
               "-bit pixels and no 24- or 32-bit true-colour visual to draw through";
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(chosen).c_str());
    return std::nullopt;
}

void follow_x_window(const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) throw std::runtime_error("the host's window is not an X11 window");
    select_more_events(x11->connection, x11->window, StructureNotifyMask | ExposureMask);
    XFlush(x11->connection);
}

struct XWindowVisibility::State {
    HostWindowLife life;
    // The window and the windows above it, whose events are this watch's.
    std::vector<::Window> followed;
};

XWindowVisibility::XWindowVisibility(XWatchConnection& connection, unsigned long window)
    : connection_(connection.side()), state_(std::make_unique<State>()), window_(window) {
    const XSideConnection::Answered answered(connection_);
    listening_ = connection_.listen([this](const XEvent& event) {
        const WindowEventReading reading = read_window_event(event, window_, state_->followed);
        HostWindowLife& life = state_->life;
        if (reading.change) life.note(*reading.change);
        if (reading.ask_viewable) update_viewable();
        if (life.take_reparented()) follow_ancestors();
    });
    XSelectInput(connection_.get(), window, VisibilityChangeMask | StructureNotifyMask);
    follow_ancestors();
}

void XWindowVisibility::follow_ancestors() {
    ::Display* display = connection_.get();
    auto& followed = state_->followed;
    followed.assign(1, window_);
    // A window is unseen when any window above it is unmapped, and the X
    // server tells it nothing then; its ancestors' own mapping events do.
    ::Window child = window_;
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, child, &root, &parent, &children, &count) == 0) break;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == root) break;
        XSelectInput(display, parent, StructureNotifyMask);
        followed.push_back(parent);
        child = parent;
    }
    // Read after the events are asked for, so no change falls between the two.
    update_viewable();
}

void XWindowVisibility::update_viewable() {
    HostWindowLife& life = state_->life;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection_.get(), window_, &attributes) != 0) {
        life.note(attributes.map_state == IsViewable ? HostWindowChange::Mapped
                                                     : HostWindowChange::Unmapped);
    } else {
        // Asked of the window itself, so the only way to fail is its being
        // gone; the news of it may still be on its way.
        life.note(HostWindowChange::Destroyed);
    }
}

XWindowVisibility::~XWindowVisibility() {
    connection_.stop_listening(listening_);
    const XSideConnection::Answered answered(connection_);
    // The window (one of ours that is closing) need tell this connection
    // nothing more. The windows above it keep what was selected on them
    // until the connection closes: a client has one selection per window,
    // and another watch on this connection may share it (the desktop's
    // stack asks a frame for its opacity).
    XSelectInput(connection_.get(), window_, NoEventMask);
    XFlush(connection_.get());
}

void XWindowVisibility::take_events() { connection_.take_events(); }

bool XWindowVisibility::showing() {
    take_events();
    return state_->life.showing();
}

bool XWindowVisibility::destroyed() {
    take_events();
    return state_->life.destroyed();
}

}  // namespace ravelmoor
