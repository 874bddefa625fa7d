#include "platform/video.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/path_text.h"
#include "platform/connection_watch.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/wayland_link.h"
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
        case VideoHint::X11RandR:
            name = SDL_HINT_VIDEO_X11_XRANDR;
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

// The names in SDL's driver list, which separates them with commas and
// compares them without regard to letter case.
std::vector<std::string> driver_names(const std::string& drivers) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= drivers.size()) {
        std::size_t end = drivers.find(',', start);
        if (end == std::string::npos) end = drivers.size();
        std::string name = drivers.substr(start, end - start);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

std::string joined_drivers(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined.append(joined.empty() ? "" : ",").append(name);
    return joined;
}

// The drivers of one attempt at starting SDL's video, and how a message
// names the servers they connect to (empty when SDL_VIDEODRIVER chose them
// and they name none we know).
struct DriverAttempt {
    std::vector<std::string> names;
    std::string servers;
};

// Starts SDL's video on `attempt`'s drivers within `answer_limit`, or says
// why not in `reasons`: SDL's reason, or the servers' and what Xlib or
// libwayland printed meanwhile.
std::unique_ptr<VideoSession> start_video_with(const DriverAttempt& attempt,
                                               std::optional<std::string> chosen,
                                               std::chrono::milliseconds answer_limit,
                                               std::vector<std::string>& reasons) {
    const std::string drivers = joined_drivers(attempt.names);
    if (chosen) {
        // SDL_VIDEODRIVER in the environment outranks any setting of ours.
        setenv("SDL_VIDEODRIVER", drivers.c_str(), 1);
    } else {
        set_video_hint(VideoHint::VideoDriver, drivers);
    }
    const std::string named = attempt.servers.empty() ? "the display server" : attempt.servers;
    ConnectionWatch watch("ravelmoor: no display (" + gfx::printable_text(named) +
                              " did not answer within " + seconds_text(answer_limit) + ")\n",
                          answer_limit);
    try {
        auto session = std::make_unique<VideoSession>();
        watch.finish();
        return session;
    } catch (const std::runtime_error&) {
        // Xlib and libwayland print their reasons themselves; they are the
        // cause worth naming.
        const std::string said = watch.finish();
        std::string reason =
            attempt.servers.empty() ? sdl_reason() : "cannot connect to " + attempt.servers;
        if (!said.empty()) reason += ": " + said;
        reasons.push_back(std::move(reason));
        return nullptr;
    }
}

std::string joined_reasons(const std::vector<std::string>& reasons) {
    std::string joined;
    for (const std::string& reason : reasons)
        joined.append(joined.empty() ? "" : "; ").append(reason);
    return joined;
}

}  // namespace

std::unique_ptr<VideoSession> start_video_on(DisplayServers allowed,
                                             std::chrono::milliseconds answer_limit,
                                             WaylandLink& wayland) {
    std::string x11_server;
    std::string wayland_server;
    const std::optional<std::string> chosen = environment_value("SDL_VIDEODRIVER");
    std::vector<std::string> names = driver_names(chosen.value_or(""));
    if (!chosen) {
        // An empty value would hide the driver list below from SDL.
        unsetenv("SDL_VIDEODRIVER");
        const std::optional<std::string> x11 = environment_value("DISPLAY");
        const std::optional<std::string> wayland_display =
            allowed == DisplayServers::X11 ? std::nullopt : environment_value("WAYLAND_DISPLAY");
        if (x11) {
            names.emplace_back("x11");
            x11_server = "DISPLAY=" + *x11;
        }
        if (wayland_display) {
            // After X11, as SDL itself orders them.
            names.emplace_back("wayland");
            wayland_server = "WAYLAND_DISPLAY=" + *wayland_display;
        }
        if (names.empty()) {
            throw std::runtime_error(
                allowed == DisplayServers::X11
                    ? "no display (DISPLAY is not set)"
                    : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        }
    }
    // The drivers before Wayland's are tried on their own first: a Wayland
    // socket that never answers would otherwise spend the time X11 had to
    // answer in, and a run that X11 serves needs no word from it.
    const auto wayland_name = std::find(names.begin(), names.end(), "wayland");
    DriverAttempt first{{names.begin(), wayland_name}, x11_server};
    DriverAttempt then{{wayland_name, names.end()}, {}};
    std::vector<std::string> reasons;
    std::unique_ptr<VideoSession> session;
    if (allowed == DisplayServers::X11OrWaylandNative && !first.names.empty() &&
        !then.names.empty() && !chosen && xwayland_outputs(answer_limit) > 1) {
        // Its compositor answers on a connection of ours first, as below;
        // when it does not, the Xwayland server is still there.
        WaylandLink link = WaylandLink::connect(answer_limit);
        std::vector<std::string> unheard;
        if (!link.refusal()) {
            session =
                start_video_with({{"wayland"}, wayland_server}, chosen, answer_limit, unheard);
        }
        if (session) wayland = std::move(link);
    }
    if (!session && !first.names.empty()) {
        session = start_video_with(first, chosen, answer_limit, reasons);
    }
    if (!session && !then.names.empty()) {
        // Asked only now, with a limit of its own, so that its "silent" is
        // its answer and not the end of the run.
        wayland = WaylandLink::connect(answer_limit);
        const std::string compositor =
            wayland_server.empty() ? "the Wayland compositor" : wayland_server;
        if (wayland.refusal()) {
            reasons.push_back("cannot connect to " + compositor + ": " + *wayland.refusal());
            then.names.erase(then.names.begin());
        } else if (!wayland_server.empty()) {
            then.servers = wayland_server;
        }
        if (!then.names.empty()) session = start_video_with(then, chosen, answer_limit, reasons);
    }
    if (!session) throw std::runtime_error("no display (" + joined_reasons(reasons) + ")");
    if (current_video_driver() != "wayland") wayland = WaylandLink();
    use_driver_framebuffer();
    return session;
}

bool video_on_x11() { return current_video_driver() == "x11"; }

void use_driver_framebuffer() {
    if (current_video_driver() == "wayland") {
        set_video_hint(VideoHint::FramebufferAcceleration, "1");
    }
}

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
