#include "app/saver.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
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
#include "platform/connection_watch.h"
#include "platform/descriptors.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/input.h"
#include "platform/installed_data.h"
#include "platform/interrupt_watch.h"
#include "platform/signal_death.h"
#include "platform/user_cache.h"
#include "platform/video.h"
#include "platform/wayland_link.h"
#include "platform/x11_desktop.h"
#include "platform/x11_host.h"
#include "platform/x11_monitors.h"
#include "scene/painting_file.h"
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

// One window, the scene drawn into it, and what tells whether anyone sees it.
struct Output {
    Display display;
    std::unique_ptr<Scene> scene;
    // On X11; elsewhere SDL's hidden and minimised flags say it.
    std::unique_ptr<XWindowVisibility> visibility;
    // The monitor it covers, when the saver placed it there itself.
    std::optional<MonitorArea> area;
    // The X window, for a desktop's background, which other windows may hide.
    std::optional<unsigned long> x_window;

    bool showing() const {
        if (visibility) return visibility->showing();
        return !display.hidden();
    }
    // Told by the X server on the watch's connection, whether or not the
    // window was being drawn into: a covered host's window meets no failed
    // drawing when it goes.
    bool destroyed() const { return visibility && visibility->destroyed(); }
};

// Lets a window of our own tell whether it can be seen; SDL's flags say
// nothing of a window covered by others.
// `watches`: the run's connection beside SDL's, on X11 alone.
void watch_visibility(Output& output, XWatchConnection* watches) {
    if (watches == nullptr) return;
    if (const std::optional<unsigned long> id = x_window_of(output.display)) {
        output.visibility = std::make_unique<XWindowVisibility>(*watches, *id);
    }
}

// A window on each monitor SDL reports, where the X server's own list is not
// to be had (Wayland, a nested X server).
std::vector<Output> open_fullscreen_outputs(XWatchConnection* watches) {
    const std::vector<int> monitors = distinct_monitors();
    if (monitors.empty()) throw std::runtime_error("no monitor to cover");
    std::vector<Output> outputs;
    for (const int index : monitors) {
        outputs.push_back(
            {Display::open_fullscreen(window_caption(), index), nullptr, nullptr, {}, {}});
        watch_visibility(outputs.back(), watches);
    }
    return outputs;
}

// A window over the monitor at `area`: over every other window for the
// saver, under all of them for the desktop's background.
Output open_monitor_output(SaverWindow role, const MonitorArea& area, XWatchConnection& watches) {
    Output output{
        role == SaverWindow::Desktop
            ? Display::open_desktop(window_caption(), area.x, area.y, area.width, area.height)
            : Display::open_covering(window_caption(), area.x, area.y, area.width, area.height),
        nullptr,
        nullptr,
        area,
        {}};
    watch_visibility(output, &watches);
    if (role == SaverWindow::Desktop) output.x_window = x_window_of(output.display);
    return output;
}

// The monitors' areas for a desktop's background; a server that reports none
// (a nested one) gets one window over its screen.
std::vector<MonitorArea> desktop_areas(const std::vector<MonitorArea>& areas,
                                       XWatchConnection& watches) {
    if (!areas.empty()) return areas;
    const MonitorArea screen = x_screen_area(watches);
    if (screen.width <= 0 || screen.height <= 0) throw std::runtime_error("no monitor to cover");
    return {screen};
}

// Before any window opens or scene is built: SDL opens its windows with the
// screen's own visual, which on a 30-bit screen it cannot draw into.
void refuse_unpresentable_screen(XWatchConnection* watches) {
    if (watches == nullptr) return;
    if (const auto problem = choose_presentable_visual(*watches)) {
        throw std::runtime_error(*problem);
    }
}

// Wayland has no desktop window for a client to be; its compositors draw the
// background themselves.
constexpr const char* DESKTOP_NEEDS_X11 =
    "--root draws the desktop's background on X11, and this display is not an X11 one";

// `areas`: the monitors the X server reports, for a window on each; empty
// when SDL's list must do.
std::vector<Output> open_outputs(const SaverTarget& target, const std::vector<MonitorArea>& areas,
                                 XWatchConnection* watches) {
    std::vector<Output> outputs;
    switch (target.window) {
        case SaverWindow::Host:
            if (watches == nullptr) throw std::runtime_error("the host's window needs X11");
            if (const auto problem =
                    unusable_x_window(*watches, target.host_window, target.host_window_name)) {
                throw std::runtime_error(*problem);
            }
            outputs.push_back({Display::open_host(target.host_window), nullptr, nullptr, {}, {}});
            follow_x_window(outputs.back().display);
            outputs.back().visibility =
                std::make_unique<XWindowVisibility>(*watches, target.host_window);
            break;
        case SaverWindow::Windowed: {
            refuse_unpresentable_screen(watches);
            outputs.push_back(
                {Display::open_window(window_caption(), WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H),
                 nullptr,
                 nullptr,
                 {},
                 {}});
            watch_visibility(outputs.back(), watches);
            break;
        }
        case SaverWindow::Fullscreen:
            refuse_unpresentable_screen(watches);
            if (areas.empty()) {
                outputs = open_fullscreen_outputs(watches);
            } else {
                for (const MonitorArea& area : areas) {
                    outputs.push_back(open_monitor_output(target.window, area, *watches));
                }
            }
            break;
        case SaverWindow::Desktop:
            if (watches == nullptr) throw std::runtime_error(DESKTOP_NEEDS_X11);
            refuse_unpresentable_screen(watches);
            for (const MonitorArea& area : desktop_areas(areas, *watches)) {
                outputs.push_back(open_monitor_output(target.window, area, *watches));
            }
            break;
    }
    return outputs;
}

// SDL's settings for a saver, given before SDL starts.
void set_sdl_hints(bool host) {
    // Hosts end or reset their saver with signals that SDL's own handlers
    // would turn into a quit event or let kill us; InterruptWatch has them.
    set_video_hint(VideoHint::NoSignalHandlers, "1");
    // A screensaver that kept the monitor awake would defeat its purpose.
    set_video_hint(VideoHint::AllowScreensaver, "1");
    // Every pixel is drawn in software, so on X11 the frame goes straight to
    // the display server; left to itself SDL would route it through an
    // OpenGL texture (and recreate the window for it), which without a GPU
    // only adds a software-rendered copy per frame. On a host's window an
    // OpenGL context also lands frames misplaced once the host resizes the
    // window, so there the setting overrides even the environment. The
    // video's start undoes it where the driver has no other way.
    set_video_hint(VideoHint::FramebufferAcceleration, "0",
                   host ? HintPriority::Override : HintPriority::Normal);
    // SDL drops a click that arrives with the window's focus; here every
    // click must end the run.
    set_video_hint(VideoHint::MouseFocusClickthrough, "1");
}

// How long the monitors' layout must rest before the windows follow it:
// xrandr and the desktops' own tools change it in several steps.
constexpr double LAYOUT_SETTLE = 0.2;  // seconds

// Free descriptors a saver asks for before it opens anything: the painting,
// SDL's connection to the X server and what it waits on, the one connection
// every watch shares, and the pipe that catches what the libraries print
// while connecting. Sampled, at
// most 6 beyond the standard three were open at once in any mode; this
// leaves room to spare.
constexpr int SAVER_DESCRIPTORS = 16;

// What a run holds open; the members close in the reverse of this order.
struct Session {
    SaverWindow role = SaverWindow::Fullscreen;
    std::optional<PaintingFile> painting;
    std::unique_ptr<XErrorWatch> x_errors;
    std::unique_ptr<VideoSession> video;
    // On X11, the one connection beside SDL's that every watch shares.
    std::unique_ptr<XWatchConnection> watches;
    // Beside SDL's connection when it runs on Wayland, to tell a compositor gone.
    WaylandLink wayland;
    // On X11, for a saver in windows of its own; SDL reports layout changes
    // only on the other drivers.
    std::unique_ptr<XMonitorWatch> monitors;
    std::vector<MonitorArea> monitor_areas;  // where the windows were opened, as RandR gave them
    // For the desktop's background: where the other windows lie.
    std::unique_ptr<XStackingWatch> stacking;
    std::vector<Output> outputs;
};

// Whether drawing into `output` can be seen. A desktop's background under a
// compositing manager is told visible however many windows cover it; their
// places say more.
bool seen(Session& session, Output& output) {
    if (!output.showing()) return false;
    if (!session.stacking || !output.x_window || !output.area) return true;
    return !session.stacking->covers(*output.x_window, *output.area);
}

// A scene for each output that has none, from the painting read once for
// every monitor; false when the host's window went away meanwhile.
bool build_scenes(std::vector<Output>& outputs, const PaintingFile& painting_file,
                  const XErrorWatch& x_errors) {
    std::vector<Output*> bare;
    for (Output& output : outputs) {
        if (!output.scene) bare.push_back(&output);
    }
    if (bare.empty()) return true;
    // The last scene takes the painting over, so its full-size pixels are
    // gone before that scene builds its layers.
    PlatePainting painting = painting_file.open();
    for (std::size_t index = 0; index < bare.size(); ++index) {
        if (x_errors.window_lost()) return false;
        Output& output = *bare[index];
        const int w = output.display.width();
        const int h = output.display.height();
        output.scene = index + 1 < bare.size() ? std::make_unique<Scene>(w, h, painting)
                                               : std::make_unique<Scene>(w, h, std::move(painting));
    }
    painting_file.check_unchanged();
    return true;
}

// Gives each monitor as it is now a window of its own, and keeps the scenes
// that still fit one of them; false when no monitor is left.
bool follow_layout(Session& session) {
    struct SizedScene {
        int w = 0;
        int h = 0;
        std::unique_ptr<Scene> scene;
    };
    std::vector<SizedScene> scenes;
    std::vector<Output> next;
    if (session.monitors) {
        session.monitor_areas = session.monitors->areas();
        if (session.monitor_areas.empty()) {
            // The desktop outlives a moment with every monitor off (a laptop
            // docking); a saver has nothing left to cover.
            session.outputs.clear();
            return session.role == SaverWindow::Desktop;
        }
        // A monitor whose place and size stayed keeps its window and scene.
        // The new windows are shown before the old ones close, so input
        // never meets a moment without a window of ours to reach.
        for (const MonitorArea& area : session.monitor_areas) {
            const auto same =
                std::find_if(session.outputs.begin(), session.outputs.end(),
                             [&](const Output& output) { return output.area == area; });
            if (same != session.outputs.end()) {
                next.push_back(std::move(*same));
                session.outputs.erase(same);
            } else {
                next.push_back(open_monitor_output(session.role, area, *session.watches));
            }
        }
        if (session.role == SaverWindow::Fullscreen) {
            session.monitors->give_keyboard(next.front().display);
        }
    }
    for (Output& output : session.outputs) {
        if (output.scene) {
            scenes.push_back(
                {output.display.width(), output.display.height(), std::move(output.scene)});
        }
    }
    session.outputs.clear();
    if (!session.monitors && session.role == SaverWindow::Desktop) {
        for (const MonitorArea& area : desktop_areas({}, *session.watches)) {
            next.push_back(open_monitor_output(session.role, area, *session.watches));
        }
    } else if (!session.monitors) {
        if (distinct_monitors().empty()) return false;
        next = open_fullscreen_outputs(session.watches.get());
    }
    session.outputs = std::move(next);
    for (Output& output : session.outputs) {
        if (output.scene) continue;
        const auto fits = std::find_if(scenes.begin(), scenes.end(), [&](const SizedScene& kept) {
            return kept.scene && kept.w == output.display.width() &&
                   kept.h == output.display.height();
        });
        if (fits != scenes.end()) output.scene = std::move(fits->scene);
    }
    // The scenes no monitor wants go before new ones take their memory.
    scenes.clear();
    return build_scenes(session.outputs, *session.painting, *session.x_errors);
}

// Starts SDL, opens the windows and builds their scenes; false when the
// host's window went away meanwhile, which ends the run quietly.
bool open_session(const SaverTarget& target, Session& session) {
    const bool host = target.window == SaverWindow::Host;
    const bool desktop = target.window == SaverWindow::Desktop;
    session.role = target.window;
    // Xwayland would take the window, and the compositor would show it as
    // a window over the others, not as their background.
    if (desktop) {
        if (environment_value("WAYLAND_DISPLAY")) {
            throw std::runtime_error(
                "--root needs an X11 desktop; a Wayland session has none for it "
                "(WAYLAND_DISPLAY is set)");
        }
    }
    // Under a tight limit on open files a connection fails first, with a
    // message that blames the display or the window.
    if (const auto problem = too_few_descriptors(SAVER_DESCRIPTORS)) {
        throw std::runtime_error(*problem);
    }
    session.painting.emplace(located_plate(), user_cache());
    set_sdl_hints(host);
    // Built before SDL starts, so that SDL's handler passes X errors on to it.
    session.x_errors = std::make_unique<XErrorWatch>(host ? target.host_window : 0);
    // An X window id means nothing to any display server but X11's.
    session.video =
        start_video_on(host || desktop ? DisplayServers::X11 : DisplayServers::X11OrWayland,
                       target.display_answer_limit, session.wayland);
    // Hiding the cursor on a host's window would leave it hidden there after
    // we exit; the host manages its own. Over the desktop the user points at
    // it as ever.
    if (!host && !desktop) hide_cursor();
    if (video_on_x11()) {
        session.watches = std::make_unique<XWatchConnection>(target.display_answer_limit);
    }
    if (!host && session.watches) {
        // Subscribed before the first reading, so a change meanwhile is told.
        session.monitors = XMonitorWatch::open(*session.watches);
        if (session.monitors) session.monitor_areas = session.monitors->areas();
        // A server whose RandR lists no lit output (a nested one, say) tells
        // nothing of its monitors; SDL's list stands there.
        if (session.monitor_areas.empty()) session.monitors.reset();
        if (desktop) session.stacking = std::make_unique<XStackingWatch>(*session.watches);
    }
    try {
        session.outputs = open_outputs(target, session.monitor_areas, session.watches.get());
        if (session.monitors && target.window == SaverWindow::Fullscreen) {
            session.monitors->give_keyboard(session.outputs.front().display);
        }
    } catch (const std::runtime_error&) {
        // The host may destroy its window while SDL takes it over.
        if (session.x_errors->window_lost()) return false;
        throw;
    }
    return build_scenes(session.outputs, *session.painting, *session.x_errors);
}

// Whether the monitors' layout changed, as told since the last frame. Asked
// after the frame's input is taken: the X server moves the pointer as it
// changes the layout, and the news of both leave it together.
bool layout_changed(Session& session, const std::vector<InputEvent>& events) {
    // Whichever tells first.
    if (session.monitors && session.monitors->changed()) return true;
    return std::any_of(events.begin(), events.end(), [](const InputEvent& event) {
        return event.kind == InputEvent::Kind::DisplayChange;
    });
}

// How often a desktop's background asks again for a window of its that is
// still not shown.
constexpr double SHOW_AGAIN_INTERVAL = 1.0;  // seconds

// Draws frames until input, a signal, the loss of the host's window or of
// the last monitor ends the run; returns the signal that ended it, or 0.
int run_frames(const SaverTarget& target, Session& session, InterruptWatch& interrupts) {
    const bool host = target.window == SaverWindow::Host;
    const bool fullscreen = target.window == SaverWindow::Fullscreen;
    const bool desktop = target.window == SaverWindow::Desktop;
    const XErrorWatch& x_errors = *session.x_errors;
    // Started after the scenes are built, so building them counts in neither
    // the first dt nor any t.
    FrameLimiter clock;
    const double start = clock_seconds();
    ExitRules exit_rules;
    std::optional<FpsReadout> readout;
    if (target.show_fps) readout.emplace(clock_seconds(), process_cpu_seconds());
    // When the monitors' layout last changed, while the windows have yet to follow it.
    bool layout_settling = false;
    double layout_changed_at = 0.0;
    double shown_again_at = 0.0;
    std::vector<InputEvent> events;

    while (exit_rules.running() && interrupts.caught() == 0) {
        DT = saver_dt(clock.tick(FPS));
        const double t = clock_seconds() - start;
        take_input(events);
        // SDL tells a compositor gone only as a request to quit.
        if (session.wayland.lost()) throw std::runtime_error("lost the display");
        if (!host && layout_changed(session, events)) {
            // The server moves the pointer onto what is left of the desktop;
            // nobody touched it.
            exit_rules.restart_pointer(t);
            layout_settling = true;
            layout_changed_at = t;
        }
        for (const InputEvent& taken : events) {
            // The host owns the keyboard and the pointer, and the desktop's
            // background is only pointed and clicked at on the way; only a
            // quit request ends either.
            if ((!host && !desktop) || taken.kind == InputEvent::Kind::Quit) {
                exit_rules.observe(taken, t);
            }
        }
        if (interrupts.caught() != 0 || x_errors.window_lost()) break;
        if (host && session.outputs.front().destroyed()) break;
        if (layout_settling && t - layout_changed_at >= LAYOUT_SETTLE) {
            layout_settling = false;
            const bool moved =
                !session.monitors || session.monitors->areas() != session.monitor_areas;
            if ((fullscreen || desktop) && moved) {
                const EndAtOnce rebuilding(interrupts, 0);
                if (!follow_layout(session)) break;
                exit_rules.restart_pointer(clock_seconds() - start);
            }
        }
        if (desktop && t - shown_again_at >= SHOW_AGAIN_INTERVAL) {
            shown_again_at = t;
            for (const Output& output : session.outputs) {
                keep_shown(*session.watches, output.display);
            }
        }
        bool drew = false;
        try {
            for (Output& output : session.outputs) {
                // Nobody sees a hidden or covered window; t runs on meanwhile.
                if (!seen(session, output)) continue;
                // A host resizes its window, a window manager or compositor
                // a fullscreen one when its monitor's mode changes.
                if (output.display.follow_window_size()) {
                    if (host) {
                        if (const auto oversized = oversized_x_window(
                                *session.watches, target.host_window, target.host_window_name)) {
                            throw std::runtime_error(*oversized);
                        }
                    }
                    // The old scene goes first, so the two never hold memory together.
                    output.scene.reset();
                    const EndAtOnce rebuilding(interrupts, 0);
                    output.scene = std::make_unique<Scene>(
                        output.display.width(), output.display.height(), session.painting->open());
                    session.painting->check_unchanged();
                }
                gfx::SurfaceView screen;
                {
                    const XServerAnswers answers(session.watches.get());
                    screen = output.display.begin_frame();
                }
                output.scene->step(screen, t);
                if (readout) readout->draw(screen);
                {
                    // SDL waits until the X server has taken the frame.
                    const XServerAnswers answers(session.watches.get());
                    output.display.end_frame(Presentation::Present);
                }
                drew = true;
            }
            if (readout && drew) readout->count_frame(clock_seconds(), process_cpu_seconds());
        } catch (const std::runtime_error&) {
            // SDL fails to reach a window the host has just destroyed; that
            // is the host's way of ending us, not a failure.
            if (x_errors.window_lost()) break;
            if (session.wayland.lost()) throw std::runtime_error("lost the display");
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
    InterruptWatch interrupts(SAVER_SIGNALS, LateStop::ExitZero);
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
