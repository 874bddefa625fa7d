#pragma once

// What the saver asks of Xlib itself, beside SDL: error handlers that turn a
// vanished window or a dead X server into a clean end, and the two calls a
// host's window needs (does it exist; tell us when it changes).
//
// Xlib's own handlers print several lines about the failed request and exit
// with status 1. A host destroys its window while it sends SIGTERM, so the
// next frame's drawing meets a BadWindow or BadDrawable error, and that must
// end the saver quietly with status 0. Such an error is taken as "the window
// is gone" whichever resource it names: when the host goes, SDL's own
// resources tied to the window (its image, its graphics context) fail too.
// Every other X error still reaches the handler that was there before.
//
// X headers stay inside x11_host.cpp: their macros (None, Bool, Status) and
// their Display would clash with the rest of the program.

#include <SDL.h>

namespace ravelmoor {

// Installs the handlers for its lifetime and puts the previous ones back when
// it goes; build it before SDL starts, so that SDL's own safety-net handler
// passes errors on to it. One at a time per process.
//
// When the connection to the X server breaks, the handler writes
// "ravelmoor: lost the display" to standard error and ends the process at
// once with status 1: Xlib does not allow an I/O error handler to return to
// it, and nothing is left to save.
class XErrorWatch {
  public:
    XErrorWatch();
    ~XErrorWatch();
    XErrorWatch(const XErrorWatch&) = delete;
    XErrorWatch& operator=(const XErrorWatch&) = delete;

    // Whether an X request has failed on a window or drawable that no longer
    // exists since the watch began.
    bool window_lost() const;
};

// Whether `id` names a window on the X display DISPLAY points at, asked on a
// short connection of its own so that a wrong id never reaches SDL (which
// would read the attributes of a window that is not there). Ids above the 29
// bits the X protocol gives them, and 0, name no window.
bool x_window_exists(unsigned long id);

// Adds StructureNotifyMask and ExposureMask to the events SDL's connection
// selects on the X window behind `window`, keeping what it selected before.
// SDL selects nothing on a window it did not create, and without structure
// events it never learns that the host resized the window. Button and key
// events are never asked for: the host owns them, and the X server refuses a
// second client that selects button presses.
// Throws if `window` is not an X11 window.
void follow_x_window(SDL_Window* window);

}  // namespace ravelmoor
