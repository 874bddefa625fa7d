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
#include "app/window_scenes.h"
#include "platform/descriptors.h"
#include "platform/input.h"
#include "platform/installed_data.h"
#include "platform/interrupt_watch.h"
#include "platform/outputs.h"
#include "platform/signal_death.h"
#include "platform/user_cache.h"
#include "platform/video.h"
#include "scene/painting_file.h"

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
    // On X11 the saver reads the monitors itself and places its windows on
    // them. SDL's own reading would only cost round trips at start-up, and
    // it lists every X screen from the first, putting each window it opens
    // on screen 0 whichever screen DISPLAY names; without it SDL knows the
    // named screen alone.
    set_video_hint(VideoHint::X11RandR, "0");
}

// Free descriptors a saver asks for before it opens anything: the painting,
// SDL's connection to the X server and what it waits on, the one connection
// every watch shares, and the pipe that catches what the libraries print
// while connecting. Sampled, at
// most 6 beyond the standard three were open at once in any mode; this
// leaves room to spare.
constexpr int SAVER_DESCRIPTORS = 16;

// SDL's settings for the windows and what of the display a run needs.
OutputsRequest outputs_request(const SaverTarget& target) {
    OutputsRequest request;
    request.caption = window_caption();
    request.windowed = {WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H};
    request.host_window = target.host_window;
    request.host_window_name = target.host_window_name;
    request.answer_limit = target.display_answer_limit;
    switch (target.window) {
        case SaverWindow::Fullscreen:
            request.role = OutputRole::Fullscreen;
            // A compositor's Xwayland puts every fullscreen window on one
            // output; over several, the compositor itself covers each.
            request.servers = DisplayServers::X11OrWaylandNative;
            break;
        case SaverWindow::Windowed:
            request.role = OutputRole::Windowed;
            request.servers = DisplayServers::X11OrWayland;
            break;
        case SaverWindow::Host:
            // An X window id means nothing to any display server but X11's.
            request.role = OutputRole::Host;
            request.servers = DisplayServers::X11;
            break;
        case SaverWindow::Desktop:
            request.role = OutputRole::Desktop;
            request.servers = DisplayServers::X11;
            break;
    }
    return request;
}

// What a run holds open; the members close in the reverse of this order.
struct Session {
    std::optional<PaintingFile> painting;
    std::unique_ptr<Outputs> outputs;
    std::optional<WindowScenes> scenes;
};

// Starts SDL, opens the windows and builds their scenes; false when the
// host's window went away meanwhile, which ends the run quietly.
bool open_session(const SaverTarget& target, Session& session) {
    const bool host = target.window == SaverWindow::Host;
    const bool desktop = target.window == SaverWindow::Desktop;
    // Under a tight limit on open files a connection fails first, with a
    // message that blames the display or the window.
    if (const auto problem = too_few_descriptors(SAVER_DESCRIPTORS)) {
        throw std::runtime_error(*problem);
    }
    session.painting.emplace(located_plate(), user_cache());
    set_sdl_hints(host);
    OutputsRequest request = outputs_request(target);
    // Hiding the cursor on a host's window would leave it hidden there after
    // we exit; the host manages its own. Over the desktop the user points at
    // it as ever.
    request.hide_cursor = !host && !desktop;
    session.outputs = Outputs::open(request);
    if (!session.outputs) return false;
    session.scenes.emplace(*session.painting);
    return session.scenes->follow(*session.outputs);
}

// Draws a frame into every window someone sees; false when the window drawn
// into went away meanwhile.
bool draw_frames(Session& session, double t, InterruptWatch& interrupts,
                 std::optional<FpsReadout>& readout) {
    Outputs& outputs = *session.outputs;
    bool drew = false;
    for (std::size_t index = 0; index < outputs.count(); ++index) {
        // Nobody sees a hidden or covered window; t runs on meanwhile.
        if (!outputs.seen(index)) continue;
        if (outputs.follow_size(index)) {
            const EndAtOnce rebuilding(interrupts, 0);
            session.scenes->rebuild(outputs, index);
        }
        const std::optional<gfx::SurfaceView> screen = outputs.begin_frame(index);
        if (!screen) return false;
        session.scenes->at(index).step(*screen, t);
        if (readout) readout->draw(*screen);
        outputs.end_frame(index);
        drew = true;
    }
    if (readout && drew) readout->count_frame(clock_seconds(), process_cpu_seconds());
    return !outputs.gone();
}

// Draws frames until input, a signal, the loss of the host's window or of
// the last monitor ends the run; returns the signal that ended it, or 0.
int run_frames(const SaverTarget& target, Session& session, InterruptWatch& interrupts) {
    const bool host = target.window == SaverWindow::Host;
    const bool desktop = target.window == SaverWindow::Desktop;
    Outputs& outputs = *session.outputs;
    // Started after the scenes are built, so building them counts in neither
    // the first dt nor any t.
    FrameLimiter clock;
    const double start = clock_seconds();
    ExitRules exit_rules;
    std::optional<FpsReadout> readout;
    if (target.show_fps) readout.emplace(clock_seconds(), process_cpu_seconds());
    std::vector<InputEvent> events;

    while (exit_rules.running() && interrupts.caught() == 0) {
        DT = saver_dt(clock.tick(FPS));
        const double t = clock_seconds() - start;
        take_input(events);
        const OutputsNews news = outputs.take_news(events, t);
        // The server moves the pointer onto what is left of the desktop;
        // nobody touched it.
        if (news.layout_moved) exit_rules.restart_pointer(t);
        for (const InputEvent& taken : events) {
            // The host owns the keyboard and the pointer, and the desktop's
            // background is only pointed and clicked at on the way; only a
            // quit request ends either.
            if ((!host && !desktop) || taken.kind == InputEvent::Kind::Quit) {
                exit_rules.observe(taken, t);
            }
        }
        if (interrupts.caught() != 0 || news.gone) break;
        if (news.layout_settled) {
            const EndAtOnce rebuilding(interrupts, 0);
            if (!outputs.follow_layout() || !session.scenes->follow(outputs)) break;
            exit_rules.restart_pointer(clock_seconds() - start);
        }
        if (!draw_frames(session, t, interrupts, readout)) break;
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
