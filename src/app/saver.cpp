#include "app/saver.h"

#include <SDL.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_rules.h"
#include "app/fps_readout.h"
#include "app/frame_limiter.h"
#include "app/version.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/installed_data.h"
#include "platform/interrupt_watch.h"
#include "platform/signal_death.h"
#include "platform/x11_host.h"
#include "scene/scene.h"

namespace ravelmoor {

namespace {

// Xlib sets a window's UTF-8 caption (_NET_WM_NAME) only under a UTF-8
// character-type locale; under the default "C" one the em dash reaches the
// title bar garbled. Only LC_CTYPE changes, so numbers read as before.
void use_utf8_characters() {
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// Starts SDL's video on a display someone can see. Left to itself, SDL falls
// back to drivers that draw nowhere when no display server answers, and a
// saver that runs unseen never ends; so unless SDL_VIDEODRIVER chooses, SDL
// may only try the display servers the environment names. An X window id
// means nothing to any driver but X11's.
std::unique_ptr<SdlSession> start_video(SaverWindow window) {
    std::string reason;
    if (!environment_value("SDL_VIDEODRIVER")) {
        // An empty value would hide the driver list below from SDL.
        unsetenv("SDL_VIDEODRIVER");
        const std::optional<std::string> x11 = environment_value("DISPLAY");
        const std::optional<std::string> wayland =
            window == SaverWindow::Host ? std::nullopt : environment_value("WAYLAND_DISPLAY");
        std::string drivers;
        if (x11) {
            drivers = "x11";
            reason = "cannot connect to DISPLAY=" + *x11;
        }
        if (wayland) {
            // After X11, as SDL itself orders them.
            drivers.append(drivers.empty() ? "wayland" : ",wayland");
            reason.append(reason.empty() ? "cannot connect to " : " or ")
                .append("WAYLAND_DISPLAY=")
                .append(*wayland);
        }
        if (drivers.empty()) {
            throw std::runtime_error(
                window == SaverWindow::Host
                    ? "no display (DISPLAY is not set)"
                    : "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    try {
        return std::make_unique<SdlSession>(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    } catch (const std::runtime_error&) {
        if (reason.empty()) reason = sdl_reason();
        throw std::runtime_error("no display (" + reason + ")");
    }
}

// One window and the scene drawn into it.
struct Output {
    Display display;
    std::unique_ptr<Scene> scene;
};

std::vector<Output> open_outputs(const SaverTarget& target) {
    std::vector<Output> outputs;
    switch (target.window) {
        case SaverWindow::Host:
            if (const auto problem =
                    unusable_x_window(target.host_window, target.host_window_name)) {
                throw std::runtime_error(*problem);
            }
            outputs.push_back({Display::open_host(target.host_window), nullptr});
            follow_x_window(outputs.back().display.window());
            break;
        case SaverWindow::Windowed: {
            // Replaces whatever the user had set, and is passed to SDL as well.
            const std::string position = std::to_string(WINDOW_X) + "," + std::to_string(WINDOW_Y);
            setenv("SDL_VIDEO_WINDOW_POS", position.c_str(), 1);
            outputs.push_back(
                {Display::open_window(window_caption(), WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H),
                 nullptr});
            break;
        }
        case SaverWindow::Fullscreen: {
            const int monitors = SDL_GetNumVideoDisplays();
            if (monitors < 1) throw std::runtime_error("no monitor to cover");
            for (int index = 0; index < monitors; ++index) {
                outputs.push_back({Display::open_fullscreen(window_caption(), index), nullptr});
            }
            break;
        }
    }
    return outputs;
}

// SDL reports a motion relative to the window it happened in. With a window
// per monitor the pointer's reference is kept in desktop coordinates instead,
// so a pointer that crosses to the next monitor counts the distance it really
// moved, not the jump between the two windows' corners.
SDL_Event on_desktop(SDL_Event event) {
    if (event.type != SDL_MOUSEMOTION) return event;
    if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID)) {
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        event.motion.x += x;
        event.motion.y += y;
    }
    return event;
}

// SDL's settings for a saver, given before SDL starts.
void set_sdl_hints(bool host) {
    // Hosts end or reset their saver with signals that SDL's own handlers
    // would turn into a quit event or let kill us; InterruptWatch has them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A screensaver that kept the monitor awake would defeat its purpose.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Every pixel is drawn in software, so the frame goes straight to the
    // display server; left to itself SDL would route it through an OpenGL
    // texture (and recreate the window for it), which without a GPU only
    // adds a software-rendered copy per frame. On a host's window an OpenGL
    // context also lands frames misplaced once the host resizes the window,
    // so there the setting overrides even the environment.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0",
                            host ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL);
    // SDL drops a click that arrives with the window's focus; here every
    // click must end the run.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

// What a run holds open; the members close in the reverse of this order.
struct Session {
    std::unique_ptr<XErrorWatch> x_errors;
    std::unique_ptr<SdlSession> sdl;
    std::vector<Output> outputs;
    std::optional<XWindowVisibility> visibility;
};

// A scene for each output, from the painting decoded once for every monitor;
// false when the host's window went away meanwhile.
bool build_scenes(std::vector<Output>& outputs, const XErrorWatch& x_errors) {
    // The last scene takes the painting over, so its full-size pixels are
    // gone before that scene builds its layers.
    PlatePainting painting = PlatePainting::open(located_plate());
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (x_errors.window_lost()) return false;
        Output& output = outputs[index];
        const int w = output.display.width();
        const int h = output.display.height();
        output.scene = index + 1 < outputs.size()
                           ? std::make_unique<Scene>(w, h, painting)
                           : std::make_unique<Scene>(w, h, std::move(painting));
    }
    return true;
}

// Starts SDL, opens the windows and builds their scenes; false when the
// host's window went away meanwhile, which ends the run quietly.
bool open_session(const SaverTarget& target, Session& session) {
    const bool host = target.window == SaverWindow::Host;
    set_sdl_hints(host);
    // Built before SDL starts, so that SDL's handler passes X errors on to it.
    session.x_errors = std::make_unique<XErrorWatch>(host ? target.host_window : 0);
    session.sdl = start_video(target.window);
    // Hiding the cursor on a host's window would leave it hidden there after
    // we exit; the host manages its own.
    if (!host) SDL_ShowCursor(SDL_DISABLE);
    try {
        session.outputs = open_outputs(target);
        if (host) session.visibility.emplace(target.host_window);
    } catch (const std::runtime_error&) {
        // The host may destroy its window while SDL takes it over.
        if (session.x_errors->window_lost()) return false;
        throw;
    }
    return build_scenes(session.outputs, *session.x_errors);
}

// Draws frames until input, a signal or the loss of the host's window ends
// the run; returns the signal that ended it, or 0.
int run_frames(const SaverTarget& target, Session& session, InterruptWatch& interrupts) {
    const bool host = target.window == SaverWindow::Host;
    const XErrorWatch& x_errors = *session.x_errors;
    // Started after the scenes are built, so building them counts in neither
    // the first dt nor any t.
    FrameLimiter clock;
    const double start = clock_seconds();
    ExitRules exit_rules;
    std::optional<FpsReadout> readout;
    if (target.show_fps) readout.emplace(clock_seconds(), process_cpu_seconds());

    while (exit_rules.running() && interrupts.caught() == 0) {
        DT = saver_dt(clock.tick(FPS));
        const double t = clock_seconds() - start;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            // The host owns the keyboard and the pointer; only a quit request
            // reaches us from it.
            if (!host || event.type == SDL_QUIT) exit_rules.observe(on_desktop(event), t);
        }
        if (interrupts.caught() != 0 || x_errors.window_lost()) break;
        // Nobody sees a hidden host window; t runs on meanwhile.
        if (session.visibility && !session.visibility->showing()) continue;
        try {
            for (Output& output : session.outputs) {
                if (host && output.display.follow_window_size()) {
                    // The old scene goes first, so the two never hold memory together.
                    output.scene.reset();
                    const EndAtOnce rebuilding(interrupts, 0);
                    output.scene = std::make_unique<Scene>(
                        output.display.width(), output.display.height(), located_plate());
                }
                const gfx::SurfaceView screen = output.display.begin_frame();
                output.scene->step(screen, t);
                if (readout) readout->draw(screen);
                output.display.end_frame(Presentation::Present);
            }
            if (readout) readout->count_frame(clock_seconds(), process_cpu_seconds());
        } catch (const std::runtime_error&) {
            // SDL fails to reach a window the host has just destroyed; that
            // is the host's way of ending us, not a failure.
            if (x_errors.window_lost()) break;
            throw;
        }
    }
    return interrupts.caught();
}

// Runs the saver until it is asked to stop; returns the signal that stopped
// it, or 0. Everything it started is shut down when it returns.
int run_until_stopped(const SaverTarget& target) {
    use_utf8_characters();
    // Hosts end or reset their saver with these signals.
    InterruptWatch interrupts(SAVER_SIGNALS);
    if (target.window == SaverWindow::Host) interrupts.die_at_once_of(HOST_STOP_SIGNALS);
    Session session;
    {
        // Until the loop runs, nothing is drawn that a signal could cut short.
        const EndAtOnce setting_up(interrupts, 0);
        if (!open_session(target, session)) return 0;
    }
    return run_frames(target, session, interrupts);
}

}  // namespace

double saver_dt(std::chrono::milliseconds elapsed) {
    return std::clamp(static_cast<double>(elapsed.count()) / 1000.0, 0.0, MAX_DT);
}

int run_saver(const SaverTarget& target) {
    const int signal = run_until_stopped(target);
    if (target.window == SaverWindow::Host && is_host_stop_signal(signal)) die_of_signal(signal);
    return 0;
}

}  // namespace ravelmoor
