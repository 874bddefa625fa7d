#pragma once

// For platform's X sources alone (it brings Xlib's macros with it): a
// connection of the saver's own to the X server beside SDL's, for a watch
// or a short question. The error handler knows every one that is open, so an
// error on it is weighed as what it is, a side connection's: the host's
// window gone when it names that window, nothing otherwise. Each registers
// itself and leaves when it closes; none takes another's place.

#include <X11/Xlib.h>

namespace ravelmoor {

class XSideConnection {
  public:
    // Connects to the display DISPLAY names; get() is null when it cannot.
    XSideConnection();
    ~XSideConnection();
    XSideConnection(const XSideConnection&) = delete;
    XSideConnection& operator=(const XSideConnection&) = delete;

    ::Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

  private:
    ::Display* display_ = nullptr;
};

// Whether `display` is one of the side connections open now.
bool is_side_connection(const ::Display* display);

}  // namespace ravelmoor
