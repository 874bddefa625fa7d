#pragma once

// What the saver asks of Xlib itself, beside SDL: error handlers that turn
// every X error into a decision of ours, and what a host's window needs (is
// it there and fit to draw into; tell us when it changes; can anyone see it).
//
// Xlib's own handlers print several lines about the failed request and exit
// with status 1; no error ever reaches them. A host destroys its window while
// it sends SIGTERM, so the next frame's drawing meets a BadWindow or
// BadDrawable error, and SDL's resources tied to the window (its graphics
// context, its image) fail with BadGC, BadMatch and the like, some only when
// SDL closes its connection. Once the host's window is gone, every such error
// means "the host has ended us": status 0, nothing printed. An error while
// the window still exists is a real failure, reported in one line. Errors
// are weighed by the connection they come on: one on a connection of the
// saver's own beside SDL's (a watch, a short question) ends nothing unless
// it says the host's window is gone.
//
// X headers stay inside x11_host.cpp: their macros (None, Bool, Status) and
// their Display would clash with the rest of the program.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/sole_owner.h"

namespace ravelmoor {

class Display;
class XSideConnection;

// The one connection to the X server a run holds beside SDL's two: every
// watch (the monitors', each window's visibility, the desktop's stack) and
// every question about a window goes over it, so the saver holds three
// connections however many monitors it covers (and a short fourth while it
// asks whether a host's window still exists). Every question on it has a
// deadline of `limit` (XSideConnection::Answered). A server that takes it and does not answer
// within `limit` ends the process with status 1 and one line, as when SDL's own connection goes
// unanswered; throws when no connection can be had at all.
class XWatchConnection {
  public:
    explicit XWatchConnection(std::chrono::nanoseconds limit);
    ~XWatchConnection();
    XWatchConnection(const XWatchConnection&) = delete;
    XWatchConnection& operator=(const XWatchConnection&) = delete;

    XSideConnection& side() const { return *side_; }

  private:
    std::unique_ptr<XSideConnection> side_;
};

// While it lives, the X server must answer within the limit `connection`
// keeps for its own questions, or the process ends with status 1 and
// "lost the display" naming it: SDL waits for the server without limit too,
// as when it shows a frame (it waits until the server has taken the
// pixels), and a server stopped mid-run would hold the saver there for as
// long. Does nothing without a connection (not on X11).
class XServerAnswers {
  public:
    explicit XServerAnswers(const XWatchConnection* connection);
    ~XServerAnswers();
    XServerAnswers(const XServerAnswers&) = delete;
    XServerAnswers& operator=(const XServerAnswers&) = delete;

  private:
    const XSideConnection* side_ = nullptr;
};

// Installs the handlers for its lifetime and puts the previous ones back when
// it goes; build it before SDL starts, so that SDL's own safety-net handler
// passes errors on to it, and let it outlive SDL, whose teardown can still
// meet errors. One at a time per process (a second throws std::logic_error
// while one lives). `host_window` is the host's window
// id, or 0 when the saver draws into windows of its own.
//
// When the connection to the X server breaks, the handler writes
// "ravelmoor: lost the display" to standard error and ends the process at
// once with status 1: Xlib does not allow an I/O error handler to return to
// it, and nothing is left to save.
class XErrorWatch {
  public:
    explicit XErrorWatch(unsigned long host_window = 0);
    ~XErrorWatch();
    XErrorWatch(const XErrorWatch&) = delete;
    XErrorWatch& operator=(const XErrorWatch&) = delete;

    // Whether the window drawn into is gone: a request failed on a window or
    // drawable that no longer exists, or another request failed and the
    // host's window has since disappeared. Any other failed request is
    // thrown as std::runtime_error naming the error and the request.
    bool window_lost() const;

  private:
    SoleOwner owner_;
    unsigned long host_window_ = 0;
};

// Why the X window `id` cannot take a saver's frames, as one line naming it
// by `name`, or nothing when it can: it must exist on the display DISPLAY
// points at, be an InputOutput window, and have true-colour pixels of a
// depth SDL has a pixel format for (15, 16, 24 or 32 bits), and be no larger
// than its screen. Asked on the watches' connection, so that a wrong id
// never reaches SDL. Ids above the 29 bits the X protocol gives them, and 0,
// name no window.
std::optional<std::string> unusable_x_window(XWatchConnection& connection, unsigned long id,
                                             const std::string& name);

// Why the host's X window `id` is too large to draw into, as one line
// naming it by `name`, or nothing: a window larger than its screen on either
// axis is refused (unusable_x_window checks it too), since nobody sees more
// of it than the screen's size. Asked again whenever the host resizes it.
std::optional<std::string> oversized_x_window(XWatchConnection& connection, unsigned long id,
                                              const std::string& name);

// For the windows the saver opens itself on the X display DISPLAY points at:
// when the screen's own pixels have a depth SDL cannot present into (30
// bits), has SDL open them with a 24- or 32-bit true-colour visual of that
// screen instead; when there is none, says why in one line. Call it after SDL
// has started on X11 and before it opens a window.
std::optional<std::string> choose_presentable_visual(XWatchConnection& connection);

// Whether `id` names a window on the X display DISPLAY points at, asked on a
// short connection of its own (within DISPLAY_ANSWER_LIMIT) so that a wrong
// id never reaches SDL (which would read the attributes of a window that is
// not there). Ids above the 29 bits the X protocol gives them, and 0, name
// no window.
bool x_window_exists(unsigned long id);

// Adds StructureNotifyMask and ExposureMask to the events SDL's connection
// selects on the X window behind `window`, keeping what it selected before.
// SDL selects nothing on a window it did not create, and without structure
// events it never learns that the host resized the window. Button and key
// events are never asked for: the host owns them, and the X server refuses a
// second client that selects button presses.
// Throws if `window` is not an X11 window.
void follow_x_window(const Display& display);

// Whether anyone can see the host's window: not when it is unmapped (or a
// window above it in the tree is), or lies wholly under other windows, and
// then drawing into it is wasted. Watched on the watches' connection, which
// asks the X server for the window's visibility and mapping events; SDL's
// connection does not ask for them and drops them. The connection must
// outlive the watch.
class XWindowVisibility {
  public:
    XWindowVisibility(XWatchConnection& connection, unsigned long window);
    ~XWindowVisibility();
    XWindowVisibility(const XWindowVisibility&) = delete;
    XWindowVisibility& operator=(const XWindowVisibility&) = delete;

    // Both take the events that arrived since the last call, without
    // waiting. Whether drawing into the window can be seen now:
    bool showing();
    // Whether the window is gone, told by the server or met by a request;
    // for a host's window, the end of the run, covered or not.
    bool destroyed();

  private:
    struct State;
    void take_events();
    void follow_ancestors();
    void update_viewable();

    XSideConnection& connection_;
    std::unique_ptr<State> state_;
    unsigned long window_ = 0;
    int listening_ = -1;
};

}  // namespace ravelmoor
