#pragma once

// The windows a run draws into, behind one interface: which display server,
// which screen, which monitors get a window, what the window manager made of
// each, and whether anyone sees it stay in here. app/ opens them for a role,
// takes the news once a frame, and asks which windows want a frame; it never
// sees an X window.
//
//   std::unique_ptr<Outputs> outputs = Outputs::open(request);
//   for (;;) {
//       const OutputsNews news = outputs->take_news(input, t);
//       if (news.gone) break;
//       if (news.layout_settled && !outputs->follow_layout()) break;
//       for (std::size_t index = 0; index < outputs->count(); ++index) {
//           if (!outputs->seen(index)) continue;
//           if (outputs->follow_size(index)) rebuild(index);
//           if (const auto screen = outputs->begin_frame(index)) draw(*screen);
//           outputs->end_frame(index);
//       }
//       if (outputs->gone()) break;
//   }
//
// Every question to the X server has a deadline. A window that a host
// destroys, and the failures its destruction brings, make gone() true: the
// host's way of ending the run, not an error. Losing the display is thrown.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/surface.h"
#include "platform/connection_watch.h"
#include "platform/input.h"
#include "platform/video.h"

namespace ravelmoor {

enum class OutputRole {
    Fullscreen,  // a window over each monitor, over every other window
    Windowed,    // one window the window manager places and decorates
    Host,        // a host's X window, borrowed
    Desktop,  // under every other window on each monitor: a window (X11), a layer surface (Wayland)
};

// A window's place on the desktop, in pixels.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct OutputsRequest {
    OutputRole role = OutputRole::Fullscreen;
    DisplayServers servers = DisplayServers::X11OrWayland;
    std::string caption{};
    WindowPlace windowed{};          // for OutputRole::Windowed
    unsigned long host_window = 0;   // for OutputRole::Host
    std::string host_window_name{};  // how the user named it, for messages
    // How long the display server may take to answer, at the first
    // connection and at every question after it.
    std::chrono::milliseconds answer_limit = DISPLAY_ANSWER_LIMIT;
    // Whether the pointer is hidden over the windows, from before they show.
    bool hide_cursor = false;
};

// What happened to the outputs since the last frame.
struct OutputsNews {
    // The monitors' layout changed: the server moves the pointer onto what
    // is left of the desktop, though nobody touched it.
    bool layout_moved = false;
    // The layout has rested since it changed, and the windows no longer
    // fit it: time for follow_layout.
    bool layout_settled = false;
    // The window drawn into is gone (a host destroyed it).
    bool gone = false;
};

// A window open now: `id` stays with it while it lives and is never given
// to another.
struct OutputWindow {
    std::uint64_t id = 0;
    int width = 0;
    int height = 0;
};

class Outputs {
  public:
    // Starts SDL's video on the servers the request allows and opens the
    // role's windows; their frames are not yet drawn. The desktop's
    // background in a Wayland session (WAYLAND_DISPLAY set) takes the
    // compositor's layer shell instead of SDL. Throws when the display
    // or the host's window cannot be had; returns nothing when the host's
    // window went away while it was being taken over.
    static std::unique_ptr<Outputs> open(const OutputsRequest& request);
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    std::size_t count() const;
    OutputWindow window(std::size_t index) const;

    // Takes what the display server told since the last call, and what
    // `input` says of the monitors; `t` is the run's time in seconds. Never
    // waits longer than the display's deadline. Throws "lost the display"
    // when a Wayland compositor went away.
    OutputsNews take_news(const std::vector<InputEvent>& input, double t);

    // Gives each monitor as it is now a window: a monitor whose place and
    // size stayed keeps its window (and id), the others get new ones, shown
    // before the old ones close so input always has a window of ours to
    // reach. False when no monitor is left for a saver to cover; the
    // desktop's background waits with no window instead.
    bool follow_layout();

    // Whether drawing into window `index` can be seen now: shown, and not
    // wholly covered by other windows.
    bool seen(std::size_t index);
    // Takes the window's present size when someone resized it; returns
    // whether it changed. Throws when a host's window grew past its screen.
    bool follow_size(std::size_t index);
    // The surface for this frame of window `index`, or nothing when the
    // window is gone.
    std::optional<gfx::SurfaceView> begin_frame(std::size_t index);
    // Shows the frame begun last; waits until the server has taken it.
    void end_frame(std::size_t index);

    // Whether the window drawn into is gone: the end of the run, quietly.
    bool gone() const;

  private:
    struct State;
    explicit Outputs(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace ravelmoor
