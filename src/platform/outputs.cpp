#include "platform/outputs.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/display.h"
#include "platform/environment.h"
#include "platform/monitor_layout.h"
#include "platform/wayland_background.h"
#include "platform/wayland_link.h"
#include "platform/x11_desktop.h"
#include "platform/x11_host.h"
#include "platform/x11_monitors.h"

namespace ravelmoor {

namespace {

// How long the monitors' layout must rest before the windows follow it:
// xrandr and the desktops' own tools change it in several steps.
constexpr double LAYOUT_SETTLE = 0.2;  // seconds

// How often a desktop's background asks again for a window of its that is
// still not shown.
constexpr double SHOW_AGAIN_INTERVAL = 1.0;  // seconds

// One window and what tells whether anyone sees it.
struct Output {
    std::uint64_t id = 0;
    Display display;
    // On X11; elsewhere SDL's hidden and minimised flags say it.
    std::unique_ptr<XWindowVisibility> visibility;
    // The monitor it covers, when it was placed there by us.
    std::optional<MonitorArea> area;
    // The X window, for a desktop's background, which other windows may hide.
    std::optional<unsigned long> x_window;

    bool showing() const {
        if (visibility) return visibility->showing();
        return !display.hidden();
    }
};

// Before any window opens: SDL opens its windows with the screen's own
// visual, which on a 30-bit screen it cannot draw into.
void refuse_unpresentable_screen(XWatchConnection* watches) {
    if (watches == nullptr) return;
    if (const auto problem = choose_presentable_visual(*watches)) {
        throw std::runtime_error(*problem);
    }
}

// SDL's drivers but X11's have no window to put under the others; a Wayland
// desktop gets its background through a connection of our own.
constexpr const char* DESKTOP_NEEDS_X11 =
    "--root draws the desktop's background on X11, and this display is not an X11 one";

// Whether the desktop is a Wayland compositor's. Its Xwayland, where there is
// one, would show our window as one more window over the others, not as
// their background.
bool wayland_desktop() { return environment_value("WAYLAND_DISPLAY").has_value(); }

}  // namespace

struct Outputs::State {
    OutputsRequest request;
    // Built before SDL starts, so that SDL's handler passes X errors on to
    // it, and gone after SDL, whose teardown can still meet errors.
    std::unique_ptr<XErrorWatch> x_errors;
    std::unique_ptr<VideoSession> video;
    // On X11, the one connection beside SDL's that every watch shares.
    std::unique_ptr<XWatchConnection> watches;
    // Beside SDL's connection when it runs on Wayland, to tell a compositor gone.
    WaylandLink wayland;
    // On X11, for windows we place ourselves; SDL reports layout changes
    // only on the other drivers.
    std::unique_ptr<XMonitorWatch> monitors;
    std::vector<MonitorArea> monitor_areas;  // where the windows were opened, as RandR gave them
    // For the desktop's background: where the other windows lie.
    std::unique_ptr<XStackingWatch> stacking;
    std::vector<Output> outputs;
    // For the desktop's background in a Wayland session, in place of SDL's
    // video and the windows above.
    std::unique_ptr<WaylandBackground> background;
    std::uint64_t next_id = 1;
    // When the monitors' layout last changed, while the windows have yet to follow it.
    bool layout_settling = false;
    double layout_changed_at = 0.0;
    double shown_again_at = 0.0;
    bool gone = false;

    bool role(OutputRole wanted) const { return request.role == wanted; }

    Output make_output(Display display) {
        return Output{next_id++, std::move(display), {}, {}, {}};
    }

    // Lets a window of our own tell whether it can be seen; SDL's flags say
    // nothing of a window covered by others.
    void watch_visibility(Output& output) {
        if (!watches) return;
        if (const std::optional<unsigned long> id = x_window_of(output.display)) {
            output.visibility = std::make_unique<XWindowVisibility>(*watches, *id);
        }
    }

    // A window on each monitor SDL reports, where the X server's own list is
    // not to be had (Wayland, a nested X server).
    std::vector<Output> open_sdl_monitors() {
        const std::vector<int> indices = distinct_monitors();
        if (indices.empty()) throw std::runtime_error("no monitor to cover");
        std::vector<Output> opened;
        for (const int index : indices) {
            opened.push_back(make_output(Display::open_fullscreen(request.caption, index)));
            watch_visibility(opened.back());
        }
        return opened;
    }

    // A window over the monitor at `area`: over every other window for the
    // saver, under all of them for the desktop's background.
    Output open_monitor(const MonitorArea& area) {
        const bool desktop = role(OutputRole::Desktop);
        Output output = make_output(
            desktop
                ? Display::open_desktop(request.caption, area.x, area.y, area.width, area.height)
                : Display::open_covering(request.caption, area.x, area.y, area.width, area.height));
        output.area = area;
        watch_visibility(output);
        if (desktop) output.x_window = x_window_of(output.display);
        return output;
    }

    // The monitors' areas for a desktop's background; a server that reports
    // none (a nested one) gets one window over its screen.
    std::vector<MonitorArea> desktop_areas() const {
        if (!monitor_areas.empty()) return monitor_areas;
        const MonitorArea screen = x_screen_area(*watches);
        if (screen.width <= 0 || screen.height <= 0)
            throw std::runtime_error("no monitor to cover");
        return {screen};
    }

    void open_windows() {
        switch (request.role) {
            case OutputRole::Host: {
                if (!watches) throw std::runtime_error("the host's window needs X11");
                if (const auto problem = unusable_x_window(*watches, request.host_window,
                                                           request.host_window_name)) {
                    throw std::runtime_error(*problem);
                }
                outputs.push_back(make_output(Display::open_host(request.host_window)));
                follow_x_window(outputs.back().display);
                outputs.back().visibility =
                    std::make_unique<XWindowVisibility>(*watches, request.host_window);
                break;
            }
            case OutputRole::Windowed: {
                refuse_unpresentable_screen(watches.get());
                const WindowPlace& place = request.windowed;
                outputs.push_back(make_output(Display::open_window(
                    request.caption, place.x, place.y, place.width, place.height)));
                watch_visibility(outputs.back());
                break;
            }
            case OutputRole::Fullscreen:
                refuse_unpresentable_screen(watches.get());
                if (monitor_areas.empty()) {
                    outputs = open_sdl_monitors();
                } else {
                    for (const MonitorArea& area : monitor_areas) {
                        outputs.push_back(open_monitor(area));
                    }
                    monitors->give_keyboard(outputs.front().display);
                }
                break;
            case OutputRole::Desktop:
                if (!watches) throw std::runtime_error(DESKTOP_NEEDS_X11);
                refuse_unpresentable_screen(watches.get());
                for (const MonitorArea& area : desktop_areas()) {
                    outputs.push_back(open_monitor(area));
                }
                break;
        }
    }

    // Whether the monitors' layout changed, as told since the last frame.
    // Asked after the frame's input is taken: the X server moves the pointer
    // as it changes the layout, and the news of both leave it together.
    bool layout_changed(const std::vector<InputEvent>& input) {
        // Whichever tells first.
        if (monitors && monitors->changed()) return true;
        return std::any_of(input.begin(), input.end(), [](const InputEvent& event) {
            return event.kind == InputEvent::Kind::DisplayChange;
        });
    }

    // A failure while drawing: SDL fails to reach a window the host has just
    // destroyed, which is the host's way of ending us; a compositor gone is
    // the display lost.
    void weigh_failure() {
        if (x_errors->window_lost()) {
            gone = true;
            return;
        }
        if (wayland.lost()) throw std::runtime_error("lost the display");
        throw;
    }
};

Outputs::Outputs(std::unique_ptr<State> state) : state_(std::move(state)) {}

Outputs::~Outputs() = default;

std::unique_ptr<Outputs> Outputs::open(const OutputsRequest& request) {
    auto state = std::make_unique<State>();
    state->request = request;
    const bool host = request.role == OutputRole::Host;
    state->x_errors = std::make_unique<XErrorWatch>(host ? request.host_window : 0);
    if (request.role == OutputRole::Desktop && wayland_desktop()) {
        state->background = WaylandBackground::open(request.answer_limit);
        state->background->follow_layout();
        return std::unique_ptr<Outputs>(new Outputs(std::move(state)));
    }
    state->video = start_video_on(request.servers, request.answer_limit, state->wayland);
    if (request.hide_cursor) hide_cursor();
    if (video_on_x11()) {
        state->watches = std::make_unique<XWatchConnection>(request.answer_limit);
    }
    if (!host && state->watches) {
        // Subscribed before the first reading, so a change meanwhile is told.
        state->monitors = XMonitorWatch::open(*state->watches);
        if (state->monitors) state->monitor_areas = state->monitors->areas();
        // A server whose RandR lists no lit output (a nested one, say) tells
        // nothing of its monitors; SDL's list stands there.
        if (state->monitor_areas.empty()) state->monitors.reset();
        if (request.role == OutputRole::Desktop) {
            state->stacking = std::make_unique<XStackingWatch>(*state->watches);
        }
    }
    try {
        state->open_windows();
    } catch (const std::runtime_error&) {
        // The host may destroy its window while SDL takes it over.
        if (state->x_errors->window_lost()) return nullptr;
        throw;
    }
    return std::unique_ptr<Outputs>(new Outputs(std::move(state)));
}

std::size_t Outputs::count() const {
    if (state_->background) return state_->background->count();
    return state_->outputs.size();
}

OutputWindow Outputs::window(std::size_t index) const {
    if (state_->background) {
        const BackgroundSurface surface = state_->background->surface(index);
        return {surface.id, surface.width, surface.height};
    }
    const Output& output = state_->outputs.at(index);
    return {output.id, output.display.width(), output.display.height()};
}

OutputsNews Outputs::take_news(const std::vector<InputEvent>& input, double t) {
    State& state = *state_;
    OutputsNews news;
    if (state.background) {
        // Outputs come and go one at a time, so the surfaces follow at once.
        news.layout_settled = state.background->take_news();
        return news;
    }
    // SDL tells a compositor gone only as a request to quit.
    if (state.wayland.lost()) throw std::runtime_error("lost the display");
    const bool host = state.role(OutputRole::Host);
    if (!host && state.layout_changed(input)) {
        news.layout_moved = true;
        state.layout_settling = true;
        state.layout_changed_at = t;
    }
    // Told by the X server on the watch's connection, whether or not the
    // window was being drawn into: a covered host's window meets no failed
    // drawing when it goes.
    const bool destroyed = host && state.outputs.front().visibility->destroyed();
    if (state.x_errors->window_lost() || destroyed) state.gone = true;
    news.gone = state.gone;
    if (state.layout_settling && t - state.layout_changed_at >= LAYOUT_SETTLE) {
        state.layout_settling = false;
        const bool moved = !state.monitors || state.monitors->areas() != state.monitor_areas;
        news.layout_settled =
            moved && (state.role(OutputRole::Fullscreen) || state.role(OutputRole::Desktop));
    }
    if (state.role(OutputRole::Desktop) && t - state.shown_again_at >= SHOW_AGAIN_INTERVAL) {
        state.shown_again_at = t;
        for (const Output& output : state.outputs) keep_shown(*state.watches, output.display);
    }
    return news;
}

bool Outputs::follow_layout() {
    State& state = *state_;
    if (state.background) {
        // The desktop outlives a moment without outputs.
        state.background->follow_layout();
        return true;
    }
    if (!state.monitors) {
        if (state.role(OutputRole::Desktop)) {
            state.outputs.clear();
            for (const MonitorArea& area : state.desktop_areas()) {
                state.outputs.push_back(state.open_monitor(area));
            }
            return true;
        }
        if (distinct_monitors().empty()) return false;
        state.outputs.clear();
        state.outputs = state.open_sdl_monitors();
        return true;
    }
    state.monitor_areas = state.monitors->areas();
    if (state.monitor_areas.empty()) {
        // The desktop outlives a moment with every monitor off (a laptop
        // docking); a saver has nothing left to cover.
        state.outputs.clear();
        return state.role(OutputRole::Desktop);
    }
    std::vector<MonitorArea> open;
    for (const Output& output : state.outputs) open.push_back(output.area.value_or(MonitorArea{}));
    const LayoutPlan plan = plan_layout(open, state.monitor_areas);
    // The new windows are shown before the old ones close, so input never
    // meets a moment without a window of ours to reach.
    std::vector<Output> next;
    for (std::size_t index = 0; index < plan.kept.size(); ++index) {
        if (plan.kept[index]) {
            next.push_back(std::move(state.outputs[*plan.kept[index]]));
        } else {
            next.push_back(state.open_monitor(state.monitor_areas[index]));
        }
    }
    if (state.role(OutputRole::Fullscreen)) state.monitors->give_keyboard(next.front().display);
    state.outputs = std::move(next);
    return true;
}

bool Outputs::seen(std::size_t index) {
    State& state = *state_;
    if (state.background) return state.background->wants_frame(index);
    if (state.gone) return false;
    Output& output = state.outputs.at(index);
    if (!output.showing()) return false;
    // A desktop's background under a compositing manager is told visible
    // however many windows cover it; their places say more.
    if (!state.stacking || !output.x_window || !output.area) return true;
    return !state.stacking->covers(*output.x_window, *output.area);
}

bool Outputs::follow_size(std::size_t index) {
    State& state = *state_;
    if (state.background) return state.background->follow_size(index);
    try {
        // A host resizes its window, a window manager or compositor a
        // fullscreen one when its monitor's mode changes.
        if (!state.outputs.at(index).display.follow_window_size()) return false;
        if (state.role(OutputRole::Host)) {
            if (const auto oversized = oversized_x_window(*state.watches, state.request.host_window,
                                                          state.request.host_window_name)) {
                throw std::runtime_error(*oversized);
            }
        }
        return true;
    } catch (const std::runtime_error&) {
        state.weigh_failure();
        return false;
    }
}

std::optional<gfx::SurfaceView> Outputs::begin_frame(std::size_t index) {
    State& state = *state_;
    if (state.background) return state.background->begin_frame(index);
    try {
        const XServerAnswers answers(state.watches.get());
        return state.outputs.at(index).display.begin_frame();
    } catch (const std::runtime_error&) {
        state.weigh_failure();
        return std::nullopt;
    }
}

void Outputs::end_frame(std::size_t index) {
    State& state = *state_;
    if (state.background) {
        state.background->end_frame(index);
        return;
    }
    try {
        // SDL waits until the X server has taken the frame.
        const XServerAnswers answers(state.watches.get());
        state.outputs.at(index).display.end_frame(Presentation::Present);
    } catch (const std::runtime_error&) {
        state.weigh_failure();
    }
}

bool Outputs::gone() const { return state_->gone || state_->x_errors->window_lost(); }

}  // namespace ravelmoor
