#include "platform/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "platform/x11_connection.h"
#include "platform/x11_host.h"

namespace ravelmoor {

namespace {

// Beyond this many pieces left uncovered the answer is "not covered": only a
// pathological heap of small windows gets there, and drawing is then the
// safe mistake.
constexpr std::size_t MOST_PIECES = 4096;

// While windows keep changing (one dragged across the screen), the stack is
// read at most this often; a change is seen at most this late.
constexpr auto READ_INTERVAL = std::chrono::milliseconds(100);

// EWMH's "every workspace" for _NET_WM_DESKTOP.
constexpr unsigned long ALL_WORKSPACES = 0xFFFFFFFF;

// Pushes the parts of `piece` that `cover` leaves onto `left`.
void subtract(const MonitorArea& piece, const MonitorArea& cover, std::vector<MonitorArea>& left) {
    const int left_edge = std::max(piece.x, cover.x);
    const int right_edge = std::min(piece.x + piece.width, cover.x + cover.width);
    const int top_edge = std::max(piece.y, cover.y);
    const int bottom_edge = std::min(piece.y + piece.height, cover.y + cover.height);
    if (left_edge >= right_edge || top_edge >= bottom_edge) {
        left.push_back(piece);
        return;
    }
    const int piece_bottom = piece.y + piece.height;
    const int piece_right = piece.x + piece.width;
    if (piece.y < top_edge) left.push_back({piece.x, piece.y, piece.width, top_edge - piece.y});
    if (bottom_edge < piece_bottom) {
        left.push_back({piece.x, bottom_edge, piece.width, piece_bottom - bottom_edge});
    }
    if (piece.x < left_edge) {
        left.push_back({piece.x, top_edge, left_edge - piece.x, bottom_edge - top_edge});
    }
    if (right_edge < piece_right) {
        left.push_back({right_edge, top_edge, piece_right - right_edge, bottom_edge - top_edge});
    }
}

void set_atoms(::Display* display, ::Window window, const char* property,
               const std::vector<const char*>& names) {
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(XInternAtom(display, name, False));
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

// The child of the root window that holds `window`: the window itself, or
// the frame a window manager put it in.
std::optional<::Window> top_level_of(::Display* display, ::Window window) {
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        if (children != nullptr) XFree(children);
        if (parent == 0) return std::nullopt;
        if (parent == root) return window;
        window = parent;
    }
}

// Whether a compositing manager is asked to blend `window` with what lies
// beneath it (the opacity property below fully opaque, as window managers
// and tools such as transset set it on the window or its frame).
bool made_translucent(::Display* display, ::Window window, Atom opacity) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, opacity, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success) {
        return false;
    }
    bool translucent = false;
    if (data != nullptr && format == 32 && count == 1) {
        // Xlib hands 32-bit items over as longs.
        translucent = (*reinterpret_cast<const unsigned long*>(data) & 0xFFFFFFFFUL) < 0xFFFFFFFFUL;
    }
    if (data != nullptr) XFree(data);
    return translucent;
}

}  // namespace

bool wholly_covered(const MonitorArea& area, const std::vector<MonitorArea>& above) {
    if (area.width <= 0 || area.height <= 0) return true;
    std::vector<MonitorArea> left{area};
    std::vector<MonitorArea> next;
    for (const MonitorArea& cover : above) {
        if (cover.width <= 0 || cover.height <= 0) continue;
        next.clear();
        for (const MonitorArea& piece : left) subtract(piece, cover, next);
        left.swap(next);
        if (left.empty()) return true;
        if (left.size() > MOST_PIECES) return false;
    }
    return left.empty();
}

void ask_desktop_role(const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) return;
    ::Display* display = x11->connection;
    set_atoms(display, x11->window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    // The type alone says it all to a window manager that knows it; the
    // states say it to one that only knows those.
    set_atoms(display, x11->window, "_NET_WM_STATE",
              {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
               "_NET_WM_STATE_SKIP_PAGER"});
    const unsigned long workspaces = ALL_WORKSPACES;
    XChangeProperty(display, x11->window, XInternAtom(display, "_NET_WM_DESKTOP", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&workspaces), 1);
    // Neither the window manager's focus nor its own on being offered it
    // (SDL answers WM_TAKE_FOCUS by taking the keyboard).
    XWMHints* hints = XGetWMHints(display, x11->window);
    XWMHints fresh{};
    XWMHints& wanted = hints != nullptr ? *hints : fresh;
    wanted.flags |= InputHint;
    wanted.input = False;
    XSetWMHints(display, x11->window, &wanted);
    if (hints != nullptr) XFree(hints);
    set_atoms(display, x11->window, "WM_PROTOCOLS", {"WM_DELETE_WINDOW", "_NET_WM_PING"});
    // SDL asks a compositing manager to leave its windows out of the
    // composition, as befits a game over the whole screen; a background
    // under other windows must be composed with them.
    XDeleteProperty(display, x11->window, XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False));
}

void show_below_everything(const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) return;
    // Lowered first, so that where no window manager runs it is mapped at
    // the bottom; a window manager weighs both requests against its type.
    XLowerWindow(x11->connection, x11->window);
    XMapWindow(x11->connection, x11->window);
    XFlush(x11->connection);
}

void keep_shown(XWatchConnection& connection, const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) return;
    // Asked on our own connection, where the answer has a deadline; SDL's
    // has none.
    XSideConnection& side = connection.side();
    bool unmapped = false;
    {
        const XSideConnection::Answered answered(side);
        XWindowAttributes attributes;
        unmapped = XGetWindowAttributes(side.get(), x11->window, &attributes) != 0 &&
                   attributes.map_state == IsUnmapped;
    }
    if (unmapped) show_below_everything(window);
}

struct XStackingWatch::State {
    XSideConnection& side;
    int listening = -1;
    bool changed = true;
    std::chrono::steady_clock::time_point read_at{};
    // The root window's children, bottom to top, as last read.
    std::vector<::Window> stack{};
    // For each, where it covers the desktop: nothing when it is not viewable,
    // draws no pixels or may let the desktop through.
    std::vector<std::optional<MonitorArea>> covering{};
    // What covers() answered since the stack was read, so a frame asks
    // the X server nothing while nothing changes.
    struct Answer {
        ::Window window = 0;
        MonitorArea area;
        bool covered = false;
    };
    std::vector<Answer> answers{};
};

XStackingWatch::XStackingWatch(XWatchConnection& connection)
    : state_(std::make_unique<State>(State{.side = connection.side()})) {
    State& state = *state_;
    const XSideConnection::Answered answered(state.side);
    ::Display* display = state.side.get();
    const ::Window root = DefaultRootWindow(display);
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    state.listening = state.side.listen([&state, root, opacity](const XEvent& event) {
        if (event.type == PropertyNotify && event.xproperty.atom == opacity) state.changed = true;
        if (event.xany.window != root) return;
        switch (event.type) {
            case CreateNotify:
            case DestroyNotify:
            case MapNotify:
            case UnmapNotify:
            case ConfigureNotify:
            case ReparentNotify:
            case CirculateNotify:
            case GravityNotify:
                state.changed = true;
                break;
            default:
                break;
        }
    });
    select_more_events(display, root, SubstructureNotifyMask);
    XFlush(display);
}

XStackingWatch::~XStackingWatch() { state_->side.stop_listening(state_->listening); }

void XStackingWatch::read_stack() {
    State& state = *state_;
    ::Display* display = state.side.get();
    state.changed = false;
    state.read_at = std::chrono::steady_clock::now();
    state.stack.clear();
    state.covering.clear();
    state.answers.clear();
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return;
    }
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    state.stack.assign(children, children + count);
    if (children != nullptr) XFree(children);
    for (const ::Window child : state.stack) {
        XWindowAttributes attributes;
        // A window destroyed since the tree was read fails quietly on this
        // connection, and its news is already on the way.
        const bool read = XGetWindowAttributes(display, child, &attributes) != 0;
        // Its opacity may change at any time, and tells only its own listeners.
        if (read && (attributes.your_event_mask & PropertyChangeMask) == 0) {
            XSelectInput(display, child, attributes.your_event_mask | PropertyChangeMask);
        }
        if (!read || attributes.map_state != IsViewable || attributes.c_class != InputOutput ||
            attributes.depth == 32 || made_translucent(display, child, opacity)) {
            state.covering.emplace_back();
            continue;
        }
        const int border = attributes.border_width;
        state.covering.emplace_back(MonitorArea{attributes.x, attributes.y,
                                                attributes.width + 2 * border,
                                                attributes.height + 2 * border});
    }
}

bool XStackingWatch::reckon_covered(unsigned long window, const MonitorArea& area) const {
    const State& state = *state_;
    const std::optional<::Window> top = top_level_of(state.side.get(), window);
    if (!top) return false;
    const auto place = std::find(state.stack.begin(), state.stack.end(), *top);
    // A window not (yet) among the root's children is not drawn over by them.
    if (place == state.stack.end()) return false;
    std::vector<MonitorArea> above;
    for (auto i = static_cast<std::size_t>(std::distance(state.stack.begin(), place)) + 1;
         i < state.covering.size(); ++i) {
        if (state.covering[i]) above.push_back(*state.covering[i]);
    }
    return wholly_covered(area, above);
}

bool XStackingWatch::covers(unsigned long window, const MonitorArea& area) {
    State& state = *state_;
    const XSideConnection::Answered answered(state.side);
    state.side.take_events();
    if (state.changed && std::chrono::steady_clock::now() - state.read_at >= READ_INTERVAL) {
        read_stack();
    }
    const auto known =
        std::find_if(state.answers.begin(), state.answers.end(), [&](const State::Answer& answer) {
            return answer.window == window && answer.area == area;
        });
    if (known != state.answers.end()) return known->covered;
    const bool covered = reckon_covered(window, area);
    state.answers.push_back({window, area, covered});
    return covered;
}

}  // namespace ravelmoor
