#pragma once

// A connection of our own to the Wayland compositor, beside SDL's. SDL's
// Wayland driver trusts the socket it connects to: one that accepts and
// closes at once (or an X server's socket named as WAYLAND_DISPLAY) crashes
// it, and a compositor that goes away reaches the saver only as a request to
// quit. One round trip on a socket of our own tells a compositor from
// anything else before SDL connects, and the socket, kept open, tells when
// the compositor is gone.
//
//   WaylandLink link = WaylandLink::connect(DISPLAY_ANSWER_LIMIT);
//   if (link.refusal()) drop_the_wayland_driver(*link.refusal());
//   ...
//   if (link.lost()) throw std::runtime_error("lost the display");

#include <chrono>
#include <optional>
#include <string>

namespace ravelmoor {

class WaylandLink {
  public:
    // Connects to the socket libwayland would connect to (WAYLAND_DISPLAY, or
    // wayland-0, in XDG_RUNTIME_DIR unless it is a path) and waits up to
    // `limit` for an answer to a round trip. Where libwayland would not get
    // as far as a connection (no runtime directory, no such socket, a
    // connection refused) or is handed one (WAYLAND_SOCKET), nothing is
    // judged: libwayland says why itself, and the link stays empty.
    static WaylandLink connect(std::chrono::milliseconds limit);

    WaylandLink() = default;
    WaylandLink(WaylandLink&& other) noexcept;
    WaylandLink& operator=(WaylandLink&& other) noexcept;
    ~WaylandLink();
    WaylandLink(const WaylandLink&) = delete;
    WaylandLink& operator=(const WaylandLink&) = delete;

    // Why the socket is no compositor to give SDL (it closed the connection,
    // did not answer in time, or answered in something else), or nothing.
    const std::optional<std::string>& refusal() const { return refusal_; }

    // Whether a compositor that answered has closed the connection since.
    // Asked without waiting.
    bool lost();

  private:
    int fd_ = -1;
    std::optional<std::string> refusal_;
};

}  // namespace ravelmoor
