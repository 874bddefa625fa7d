#include "platform/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <utility>

#include "platform/window_stack.h"
#include "platform/x11_connection.h"
#include "platform/x11_host.h"

namespace ravelmoor {

namespace {

// A window of ours that lies out of place is put back at once, then at most
// this often: another program that keeps its own window at the bottom would
// otherwise trade places with ours as fast as the two could ask.
constexpr auto REPAIR_INTERVAL = std::chrono::milliseconds(500);

// A stack that fell out of step with the server (told of a sibling it never
// heard of) is read anew at most this often.
constexpr auto REREAD_INTERVAL = std::chrono::seconds(1);

// EWMH's "every workspace" for _NET_WM_DESKTOP.
constexpr unsigned long ALL_WORKSPACES = 0xFFFFFFFF;

void set_atoms(::Display* display, ::Window window, const char* property,
               const std::vector<const char*>& names) {
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(XInternAtom(display, name, False));
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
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

void ask_desktop_role(const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) return;
    ::Display* display = x11->connection;
    set_atoms(display, x11->window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    // No window manager reads these from an unmanaged window; pagers,
    // compositing managers and scripts that list the windows do.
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
    // Left to the window manager, the type is a wish: i3 floats such a
    // window above every tiled one, and a manager that frames it and dies
    // leaves it moved. Unmanaged, the window stays where it is put, and
    // XStackingWatch keeps it at the bottom and over its monitor.
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    XChangeWindowAttributes(display, x11->window, CWOverrideRedirect, &unmanaged);
    // Clicks and the pointer pass through to the root window, where a window
    // manager's desktop menus wait for them, as if the desktop were bare.
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XShapeQueryExtension(display, &event_base, &error_base) != 0 &&
        XShapeQueryVersion(display, &major, &minor) != 0 && (major > 1 || minor >= 1)) {
        XShapeCombineRectangles(display, x11->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
    }
}

void show_below_everything(const Display& window) {
    const std::optional<SdlXWindow> x11 = sdl_x_window(window);
    if (!x11) return;
    // Lowered first, so that it is mapped at the bottom.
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

namespace {

// What a window is, read once when it is first shown (or its opacity changes):
// a window's class and depth never change, and its shape and opacity tell
// their changes to this connection from then on.
struct WindowFacts {
    MonitorArea area;
    bool viewable = false;
    WindowKind kind = WindowKind::Opaque;
};

MonitorArea outer_area(int x, int y, int width, int height, int border) {
    return {x, y, width + 2 * border, height + 2 * border};
}

}  // namespace

struct XStackingWatch::State {
    XSideConnection& side;
    ::Window root = 0;
    Atom opacity = 0;
    // The shape extension's first event number, or -1 without it.
    int shape_events = -1;
    int listening = -1;
    // Events older than the last reading of the whole stack are in it already.
    unsigned long read_serial = 0;
    WindowStack stack{};
    // Windows whose facts are to be read before the next answer.
    std::set<::Window> unread{};
    // Windows whose facts have been read, so they tell their own changes.
    std::set<::Window> read{};
    bool out_of_step = false;
    std::chrono::steady_clock::time_point read_at{};
    std::chrono::steady_clock::time_point repaired_at{};

    std::optional<WindowFacts> facts_of(::Window window);
    void read_whole_stack();
    void take(const XEvent& event);
};

std::optional<WindowFacts> XStackingWatch::State::facts_of(::Window window) {
    ::Display* display = side.get();
    XWindowAttributes attributes;
    // A window destroyed meanwhile fails quietly on this connection, and its
    // news is already on the way.
    if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
    if (read.insert(window).second) {
        // Its opacity may change at any time, and tells only its own listeners.
        if ((attributes.your_event_mask & PropertyChangeMask) == 0) {
            XSelectInput(display, window, attributes.your_event_mask | PropertyChangeMask);
        }
        if (shape_events >= 0) XShapeSelectInput(display, window, ShapeNotifyMask);
    }
    WindowFacts facts;
    facts.area = outer_area(attributes.x, attributes.y, attributes.width, attributes.height,
                            attributes.border_width);
    facts.viewable = attributes.map_state == IsViewable;
    if (attributes.c_class == InputOnly) {
        facts.kind = WindowKind::NoPixels;
        return facts;
    }
    // Pixels with alpha, blended by a compositing manager, or a window
    // faded as a whole let the desktop through.
    if (attributes.depth == 32 || made_translucent(display, window, opacity)) {
        facts.kind = WindowKind::SeeThrough;
        return facts;
    }
    if (shape_events >= 0) {
        Bool bounding_shaped = False;
        Bool clip_shaped = False;
        int x = 0;
        int y = 0;
        int clip_x = 0;
        int clip_y = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned clip_width = 0;
        unsigned clip_height = 0;
        if (XShapeQueryExtents(display, window, &bounding_shaped, &x, &y, &width, &height,
                               &clip_shaped, &clip_x, &clip_y, &clip_width, &clip_height) != 0 &&
            bounding_shaped != False) {
            facts.kind = WindowKind::SeeThrough;
        }
    }
    return facts;
}

void XStackingWatch::State::read_whole_stack() {
    ::Display* display = side.get();
    out_of_step = false;
    read_at = std::chrono::steady_clock::now();
    stack.clear();
    unread.clear();
    read_serial = NextRequest(display);
    ::Window root_back = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root_back, &parent, &children, &count) == 0) return;
    const std::vector<::Window> order(children, children + count);
    if (children != nullptr) XFree(children);
    for (const ::Window child : order) {
        const std::optional<WindowFacts> facts = facts_of(child);
        if (!facts) continue;
        stack.created(child, facts->area);
        stack.set_kind(child, facts->kind);
        if (facts->viewable) stack.shown(child);
    }
}

void XStackingWatch::State::take(const XEvent& event) {
    if (event.xany.serial < read_serial) return;
    if (event.type == PropertyNotify) {
        if (event.xproperty.atom == opacity && stack.knows(event.xproperty.window)) {
            unread.insert(event.xproperty.window);
        }
        return;
    }
    if (shape_events >= 0 && event.type == shape_events + ShapeNotify) {
        const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
        if (shape.kind == ShapeBounding && stack.knows(shape.window)) unread.insert(shape.window);
        return;
    }
    if (event.xany.window != root) return;
    switch (event.type) {
        case CreateNotify: {
            const XCreateWindowEvent& created = event.xcreatewindow;
            stack.created(created.window, outer_area(created.x, created.y, created.width,
                                                     created.height, created.border_width));
            break;
        }
        case DestroyNotify:
            stack.destroyed(event.xdestroywindow.window);
            read.erase(event.xdestroywindow.window);
            unread.erase(event.xdestroywindow.window);
            break;
        case MapNotify:
            stack.shown(event.xmap.window);
            if (read.count(event.xmap.window) == 0) unread.insert(event.xmap.window);
            break;
        case UnmapNotify:
            stack.hidden(event.xunmap.window);
            break;
        case ConfigureNotify: {
            const XConfigureEvent& configured = event.xconfigure;
            if (!stack.configured(configured.window,
                                  outer_area(configured.x, configured.y, configured.width,
                                             configured.height, configured.border_width),
                                  configured.above)) {
                out_of_step = true;
            }
            break;
        }
        case GravityNotify: {
            // Only the place changed; the size is read with the facts.
            unread.insert(event.xgravity.window);
            break;
        }
        case ReparentNotify: {
            const XReparentEvent& reparented = event.xreparent;
            if (reparented.parent == root) {
                // Back from a frame, on top of the others; its size comes
                // with its facts.
                stack.created(reparented.window, {reparented.x, reparented.y, 0, 0});
                stack.raised_to_top(reparented.window);
                unread.insert(reparented.window);
            } else {
                // Its destruction inside the frame is not told here, so
                // nothing of it is kept.
                stack.left(reparented.window);
                read.erase(reparented.window);
                unread.erase(reparented.window);
            }
            break;
        }
        case CirculateNotify:
            if (event.xcirculate.place == PlaceOnTop) {
                stack.raised_to_top(event.xcirculate.window);
            } else {
                stack.lowered_to_bottom(event.xcirculate.window);
            }
            break;
        default:
            break;
    }
}

XStackingWatch::XStackingWatch(XWatchConnection& connection)
    : state_(std::make_unique<State>(State{.side = connection.side()})) {
    State& state = *state_;
    const XSideConnection::Answered answered(state.side);
    ::Display* display = state.side.get();
    state.root = DefaultRootWindow(display);
    state.opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    int shape_errors = 0;
    int shape_events = 0;
    if (XShapeQueryExtension(display, &shape_events, &shape_errors) != 0) {
        state.shape_events = shape_events;
    }
    state.listening = state.side.listen([&state](const XEvent& event) { state.take(event); });
    // Subscribed before the first reading, so no change falls between the two.
    select_more_events(display, state.root, SubstructureNotifyMask);
    state.read_whole_stack();
    XFlush(display);
}

XStackingWatch::~XStackingWatch() { state_->side.stop_listening(state_->listening); }

bool XStackingWatch::covers(unsigned long window, const MonitorArea& area) {
    State& state = *state_;
    const XSideConnection::Answered answered(state.side);
    state.side.take_events();
    const auto now = std::chrono::steady_clock::now();
    if (state.out_of_step && now - state.read_at >= REREAD_INTERVAL) state.read_whole_stack();
    ::Display* display = state.side.get();
    // Only windows new to the stack, or whose opacity or shape changed, are
    // asked about: once each, not once a frame.
    for (const ::Window unread : std::exchange(state.unread, {})) {
        if (!state.stack.knows(unread)) continue;
        if (const std::optional<WindowFacts> facts = state.facts_of(unread)) {
            state.stack.moved(unread, facts->area);
            state.stack.set_kind(unread, facts->kind);
        }
    }
    const Misplacement wrong = state.stack.misplacement(window, area);
    if (wrong.any() && now - state.repaired_at >= REPAIR_INTERVAL) {
        state.repaired_at = now;
        if (wrong.move) XMoveResizeWindow(display, window, area.x, area.y, area.width, area.height);
        if (wrong.lower) XLowerWindow(display, window);
        if (wrong.show) XMapWindow(display, window);
        XFlush(display);
    }
    return state.stack.covered(window, area);
}

}  // namespace ravelmoor
