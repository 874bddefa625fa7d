#include "platform/video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "gfx/path_text.h"
#include "platform/connection_watch.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/x11_monitors.h"

namespace ravelmoor {

VideoSession::VideoSession() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error("cannot start SDL video: " + sdl_reason());
    }
}

VideoSession::~VideoSession() { SDL_Quit(); }

void set_video_hint(VideoHint hint, const std::string& value, HintPriority priority) {
    const char* name = nullptr;
    switch (hint) {
        case VideoHint::VideoDriver:
            name = SDL_HINT_VIDEODRIVER;
            break;
        case VideoHint::NoSignalHandlers:
            name = SDL_HINT_NO_SIGNAL_HANDLERS;
            break;
        case VideoHint::AllowScreensaver:
            name = SDL_HINT_VIDEO_ALLOW_SCREENSAVER;
            break;
        case VideoHint::FramebufferAcceleration:
            name = SDL_HINT_FRAMEBUFFER_ACCELERATION;
            break;
        case VideoHint::MouseFocusClickthrough:
            name = SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH;
            break;
    }
    SDL_SetHintWithPriority(
        name, value.c_str(),
        priority == HintPriority::Override ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL);
}

namespace {

std::string current_video_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

// SDL's Wayland driver has no software framebuffer of its own: it shows a
// frame only through a texture of an accelerated renderer (OpenGL ES or
// OpenGL through EGL, drawn by Mesa's software rasteriser where there is no
// GPU). Read when the first window surface is made, so it may change once the
// driver is known; SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
void use_driver_framebuffer() {
    if (current_video_driver() == "wayland") {
        set_video_hint(VideoHint::FramebufferAcceleration, "1");
    }
}

}  // namespace

std::unique_ptr<VideoSession> start_video_on(DisplayServers allowed,
                                             std::chrono::milliseconds answer_limit) {
    std::string servers;
    if (!environment_value("SDL_VIDEODRIVER")) {
        // An empty value would hide the driver list below from SDL.
        unsetenv("SDL_VIDEODRIVER");
        const std::optional<std::string> x11 = environment_value("DISPLAY");
        const std::optional<std::string> wayland =
            allowed == DisplayServers::X11 ? std::nullopt : environment_value("WAYLAND_DISPLAY");
        std::string drivers;
        if (x11) {
            drivers = "x11";
            servers = "DISPLAY=" + *x11;
        }
        if (wayland) {
            drivers.append(drivers.empty() ? "wayland" : ",wayland");
            servers.append(servers.empty() ? "" : " or ")
                .append("WAYLAND_DISPLAY=")
                .append(*wayland);
        }
        if (drivers.empty()) {
            throw std::runtime_error(
                allowed == DisplayServers::X11
                    ? "no display (DISPLAY is not set)"
                    : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        }
        set_video_hint(VideoHint::VideoDriver, drivers);
    }
    const std::string named = servers.empty() ? "the display server" : servers;
    ConnectionWatch watch("ravelmoor: no display (" + gfx::printable_text(named) +
                              " did not answer within " + seconds_text(answer_limit) + ")\n",
                          answer_limit);
    std::unique_ptr<VideoSession> session;
    try {
        session = std::make_unique<VideoSession>();
        watch.finish();
    } catch (const std::runtime_error&) {
        // Xlib and libwayland print their reasons themselves; they are the
        // cause worth naming.
        const std::string said = watch.finish();
        std::string reason = servers.empty() ? sdl_reason() : "cannot connect to " + servers;
        if (!said.empty()) reason += ": " + said;
        throw std::runtime_error("no display (" + reason + ")");
    }
    use_driver_framebuffer();
    return session;
}

bool video_on_x11() { return current_video_driver() == "x11"; }

void hide_cursor() { SDL_ShowCursor(SDL_DISABLE); }

std::vector<int> distinct_monitors() {
    const int monitors = SDL_GetNumVideoDisplays();
    std::vector<MonitorArea> seen;
    std::vector<int> chosen;
    for (int index = 0; index < monitors; ++index) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(index, &bounds) != 0) continue;
        const MonitorArea area{bounds.x, bounds.y, bounds.w, bounds.h};
        if (std::find(seen.begin(), seen.end(), area) != seen.end()) continue;
        seen.push_back(area);
        chosen.push_back(index);
    }
    return chosen;
}

}  // namespace ravelmoor
