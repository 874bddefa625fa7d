#include "platform/x11_connection.h"

#include <algorithm>
#include <vector>

namespace ravelmoor {

namespace {

// Read by the error handler, which Xlib calls on our own thread in the
// middle of a request; only the connections' owners change it.
std::vector<const ::Display*>& side_connections() {
    static std::vector<const ::Display*> open;
    return open;
}

}  // namespace

XSideConnection::XSideConnection() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr) side_connections().push_back(display_);
}

XSideConnection::~XSideConnection() {
    if (display_ == nullptr) return;
    // Closing may still deliver the connection's errors, which must be
    // weighed as its own.
    XCloseDisplay(display_);
    auto& open = side_connections();
    open.erase(std::remove(open.begin(), open.end(), display_), open.end());
}

bool is_side_connection(const ::Display* display) {
    const auto& open = side_connections();
    return std::find(open.begin(), open.end(), display) != open.end();
}

}  // namespace ravelmoor
