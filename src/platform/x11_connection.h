#pragma once

// For platform's X sources alone (it brings Xlib's macros with it): a
// connection of the saver's own to the X server beside the two SDL opens.
// One serves every watch of a run (the monitors', each window's visibility,
// the desktop's stack) and the short questions about a window, so the saver
// holds three connections however many monitors it covers; the events it
// reads are handed to every watch that listens, each taking those about its
// own windows.
//
// Xlib waits for every reply without limit, and a server that stops
// answering mid-run (stopped, or swamped) would hold the saver for as long:
// every request on it that waits for the server runs inside an Answered
// scope, whose deadline ends the process with status 1 and one line.
//
// The error handler knows every one that is open, so an error on it is
// weighed as what it is, a side connection's: the host's window gone when it
// names that window, nothing otherwise; the request that failed tells its
// caller. Each registers itself and leaves when it closes; none takes
// another's place.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/deadline.h"

namespace ravelmoor {

class Display;

class XSideConnection {
  public:
    using Listener = std::function<void(const XEvent&)>;

    // Connects to the display DISPLAY names; get() is null when it cannot.
    // A server that takes the connection and does not answer within `limit`
    // ends the process with status 1 and one line on standard error, as
    // SDL's own connection does.
    explicit XSideConnection(std::chrono::nanoseconds limit);
    ~XSideConnection();
    XSideConnection(const XSideConnection&) = delete;
    XSideConnection& operator=(const XSideConnection&) = delete;

    ::Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

    // While one lives, the server must answer within the connection's limit,
    // or the process ends with status 1 and "lost the display" naming the
    // server. Scopes may nest; the outermost keeps the time.
    class Answered {
      public:
        explicit Answered(const XSideConnection& connection);
        ~Answered();
        Answered(const Answered&) = delete;
        Answered& operator=(const Answered&) = delete;

      private:
        const XSideConnection& connection_;
    };
    // What an Answered scope does as it opens and closes, for a scope that
    // cannot name this header's types.
    void begin_answered() const;
    void end_answered() const;

    // Every event read from now on is handed to `listener`, until
    // stop_listening with the number this returns.
    int listen(Listener listener);
    void stop_listening(int id);
    // Reads every event waiting, without waiting, and hands each to every
    // listener, inside an Answered scope. A listener may send requests
    // meanwhile, but not call this.
    void take_events();

  private:
    static void give_up(const void* connection);

    std::chrono::nanoseconds limit_;
    // What give_up writes: why the connection did not open, then why a
    // reply did not come.
    std::string no_answer_;
    Deadline deadline_;
    mutable int answered_depth_ = 0;
    ::Display* display_ = nullptr;
    std::vector<std::pair<int, Listener>> listeners_;
    int next_id_ = 0;
};

// Adds `mask` to the events this connection selects on `window`, keeping
// what it selected before: a client has one selection per window, which
// XSelectInput replaces, and the run's watches share their connection.
void select_more_events(::Display* display, ::Window window, long mask);

// SDL's own connection to the X server and the X window behind `display`,
// or nothing when SDL does not draw it through X11.
struct SdlXWindow {
    ::Display* connection = nullptr;
    ::Window window = 0;
};
std::optional<SdlXWindow> sdl_x_window(const Display& display);

// Whether `display` is one of the side connections open now.
bool is_side_connection(const ::Display* display);

}  // namespace ravelmoor
