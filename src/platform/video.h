#pragma once

// SDL's video as the saver and the capture start it: the settings given
// before it starts, the driver it chose, the cursor and the monitors. Which
// settings a run gives is the caller's choice.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ravelmoor {

class WaylandLink;

// Starts SDL's video and events on construction and shuts SDL down on
// destruction; throws if SDL cannot start.
class VideoSession {
  public:
    VideoSession();
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
};

// The SDL settings a run may give.
enum class VideoHint {
    VideoDriver,              // the drivers SDL may try, in order
    NoSignalHandlers,         // "1": SDL installs no signal handlers of its own
    AllowScreensaver,         // "1": the monitor may still blank
    FramebufferAcceleration,  // "0": frames go to the driver's own framebuffer
    MouseFocusClickthrough,   // "1": the click that focuses a window is still a click
    X11RandR,                 // "0": SDL reads no RandR monitors on X11
};

// Normal: the environment's value wins; Override: this one does.
enum class HintPriority { Normal, Override };

void set_video_hint(VideoHint hint, const std::string& value,
                    HintPriority priority = HintPriority::Normal);

// The display servers a run may draw on.
enum class DisplayServers {
    X11,
    X11OrWayland,
    // As X11OrWayland, but a Wayland compositor's own Xwayland over more
    // than one output gives way to the compositor when it answers: the
    // compositor puts X windows that ask to be fullscreen where it likes
    // (all on one output), and covers each output only for its own clients.
    // Over one output Xwayland serves, at half the processor time.
    X11OrWaylandNative,
};

// Starts SDL's video on a display someone can see. Left to itself, SDL falls
// back to drivers that draw nowhere when no display server answers, and a
// saver that runs unseen never ends; so unless SDL_VIDEODRIVER chooses, SDL
// may only try those of `servers` the environment names (DISPLAY,
// WAYLAND_DISPLAY), X11 first, as SDL orders them. Throws "no display (…)"
// with the libraries' own reason when none can be reached; a server that
// takes the connection and does not answer within `answer_limit` ends the
// process with status 1 and one line. On Wayland, where SDL has no software
// framebuffer, the frames go through an accelerated renderer's texture
// unless the environment says otherwise. Wayland is tried only once the
// drivers before it (X11) could not start, and its compositor must first
// answer on a connection of ours within a limit of its own, which `wayland`
// keeps when SDL runs on it: a socket that is silent, closes or answers in
// something else never ends a run that X11 serves.
std::unique_ptr<VideoSession> start_video_on(DisplayServers servers,
                                             std::chrono::milliseconds answer_limit,
                                             WaylandLink& wayland);

// Whether SDL's video runs on X11, where the program watches its windows and
// the monitors over a connection of its own.
bool video_on_x11();

// Once SDL's video has started: SDL's Wayland driver has no software
// framebuffer of its own and shows a frame only through a texture of an
// accelerated renderer (OpenGL ES or OpenGL through EGL, drawn by Mesa's
// software rasteriser where there is no GPU), so there frames go that way.
// Read when the first window surface is made; SDL_FRAMEBUFFER_ACCELERATION
// in the environment still wins. start_video_on does it itself.
void use_driver_framebuffer();

void hide_cursor();

// The monitors SDL reports, one index for each distinct area: mirrored
// outputs show the same pixels, and a window apiece would only draw them
// twice.
std::vector<int> distinct_monitors();

}  // namespace ravelmoor
