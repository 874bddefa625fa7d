#include "platform/x11_connection.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "gfx/path_text.h"
#include "platform/connection_watch.h"
#include "platform/deadline.h"
#include "platform/environment.h"
#include "platform/last_words.h"
#include "platform/sdl_window.h"

namespace ravelmoor {

namespace {

// Read by the error handler, which Xlib calls on our own thread in the
// middle of a request; only the connections' owners change it.
std::vector<const ::Display*>& side_connections() {
    static std::vector<const ::Display*> open;
    return open;
}

std::string server_name() {
    const std::optional<std::string> named = environment_value("DISPLAY");
    return named ? "DISPLAY=" + gfx::printable_text(*named) : std::string("the X server");
}

}  // namespace

void XSideConnection::give_up(const void* connection) {
    const std::string& line = static_cast<const XSideConnection*>(connection)->no_answer_;
    write_last_words(STDERR_FILENO, line.data(), line.size());
    _exit(1);
}

XSideConnection::XSideConnection(std::chrono::nanoseconds limit)
    : limit_(limit),
      no_answer_("ravelmoor: no display (" + server_name() +
                 " did not answer a second connection within " + seconds_text(limit) + ")\n"),
      deadline_(give_up, this) {
    // Xlib waits for the server's first reply without limit.
    deadline_.arm(limit);
    display_ = XOpenDisplay(nullptr);
    deadline_.disarm();
    // Set while no deadline is armed, so the handler never reads it half-way.
    no_answer_ = "ravelmoor: lost the display (" + server_name() + " did not answer within " +
                 seconds_text(limit) + ")\n";
    if (display_ != nullptr) side_connections().push_back(display_);
}

XSideConnection::Answered::Answered(const XSideConnection& connection) : connection_(connection) {
    connection_.begin_answered();
}

XSideConnection::Answered::~Answered() { connection_.end_answered(); }

void XSideConnection::begin_answered() const {
    if (answered_depth_++ == 0) deadline_.arm(limit_);
}

void XSideConnection::end_answered() const {
    if (--answered_depth_ == 0) deadline_.disarm();
}

XSideConnection::~XSideConnection() {
    if (display_ == nullptr) return;
    // Closing may still deliver the connection's errors, which must be
    // weighed as its own; it waits for the server's last answer.
    {
        const Answered answered(*this);
        XCloseDisplay(display_);
    }
    auto& open = side_connections();
    open.erase(std::remove(open.begin(), open.end(), display_), open.end());
}

int XSideConnection::listen(Listener listener) {
    listeners_.emplace_back(next_id_, std::move(listener));
    return next_id_++;
}

void XSideConnection::stop_listening(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& listener) { return listener.first == id; }),
                     listeners_.end());
}

void XSideConnection::take_events() {
    // XPending sends what is queued first, and listeners ask questions.
    const Answered answered(*this);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // By index: a listener's requests never add or remove listeners.
        for (std::size_t i = 0; i < listeners_.size(); ++i) listeners_[i].second(event);
    }
}

void select_more_events(::Display* display, ::Window window, long mask) {
    XWindowAttributes attributes;
    long selected = 0;
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        selected = attributes.your_event_mask;
    }
    XSelectInput(display, window, selected | mask);
}

std::optional<SdlXWindow> sdl_x_window(const Display& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(SdlAccess::window(display), &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return SdlXWindow{info.info.x11.display, info.info.x11.window};
}

bool is_side_connection(const ::Display* display) {
    const auto& open = side_connections();
    return std::find(open.begin(), open.end(), display) != open.end();
}

}  // namespace ravelmoor
