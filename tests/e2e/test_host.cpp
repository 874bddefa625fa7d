/*
 * Creates an X window for another program to draw into, disturbs it in ways a test asks for, and
 * reads back what the screen shows. TestHost keeps one connection for its lifetime, while the free
 * functions open a short one of their own for each question, so they also work on windows of other
 * clients. Requests that change a window are followed by XSync, because Xlib buffers them and
 * another client could otherwise look before the server has acted. Pixel checks compare against
 * BACKGROUND, the colour the host's window has until something is drawn over it.
 */
#include "e2e/test_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Xlib's default handler would end the whole test binary on a failed
// request; here the failing call returns its error value instead.
int report_nothing(::Display*, XErrorEvent*) { return 0; }

// Lets a unique_ptr own the image, so that it is freed together with its pixel data even when
// filling the picture throws.
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Needs the error handler that XConnection installs: a window that vanishes or cannot be read then
// gives a zero or null result, which becomes an exception here. The size is asked for first
// because XGetImage fails on a rectangle that reaches outside the window.
Picture read_picture(::Display* x, unsigned long window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, window, &attributes) == 0) {
        throw std::runtime_error("the host's window is gone");
    }
    const std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    if (!image) throw std::runtime_error("cannot read the host's window");
    Picture picture{attributes.width, attributes.height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x_pixel = 0; x_pixel < picture.width; ++x_pixel) {
            // The mask drops what lies above the 24 colour bits, so 0xFF101010 and 0x00101010
            // compare equal. Pixels are stored row by row.
            picture.pixels.push_back(
                static_cast<std::uint32_t>(XGetPixel(image.get(), x_pixel, y) & 0xFFFFFF));
        }
    }
    return picture;
}

}  // namespace

// Owns a display connection and, with it, Xlib's error handler, which is one per process.
// Lifetimes have to nest: a connection opened while another lives saves that one's handler and
// puts it back, so the inner one must end first.
struct XConnection {
    explicit XConnection(const std::string& name) : display(XOpenDisplay(name.c_str())) {
        // Thrown before the handler is replaced. The destructor does not run for a constructor
        // that threw, so there must be nothing to restore yet.
        if (display == nullptr) throw std::runtime_error("cannot open display " + name);
        previous_handler = XSetErrorHandler(report_nothing);
    }
    ~XConnection() {
        // Closing can still deliver errors for buffered requests, so the quiet handler stays in
        // place until the close is done.
        XCloseDisplay(display);
        XSetErrorHandler(previous_handler);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    ::Display* display = nullptr;
    XErrorHandler previous_handler = nullptr;
};

// Builds the window that `kind` asks for, shows it on top and returns once the server has
// processed the requests. With FramedPicture the window is a child of frame_; otherwise it is
// created directly under the root. Throws if the display cannot be opened.
TestHost::TestHost(const std::string& display, int width, int height, Kind kind)
    : connection_(std::make_unique<XConnection>(display)) {
    ::Display* x = connection_->display;
    const int screen = DefaultScreen(x);
    if (kind == Kind::InputOnlyWindow) {
        XSetWindowAttributes attributes{};
        // An InputOnly window has no pixels, so it takes no background, and X demands a border
        // width and depth of 0 for it.
        window_ = XCreateWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, InputOnly, CopyFromParent, 0,
                                &attributes);
    } else {
        ::Window parent = RootWindow(x, screen);
        if (kind == Kind::FramedPicture) {
            frame_ = XCreateSimpleWindow(x, parent, 0, 0, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, 0);
            XMapRaised(x, frame_);
            parent = frame_;
        }
        window_ = XCreateSimpleWindow(x, parent, 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, 0, BACKGROUND);
        if (kind == Kind::UnmanagedPicture) {
            XSetWindowAttributes unmanaged{};
            // Has to be set before the window is mapped below: a window manager is bypassed only
            // if the flag is already there when the map request arrives.
            unmanaged.override_redirect = True;
            XChangeWindowAttributes(x, window_, CWOverrideRedirect, &unmanaged);
        }
    }
    // StructureNotifyMask is not selected here, and wait_for_follower() depends on that: it reads
    // the bit as a sign of another client.
    XSelectInput(x, window_, KeyPressMask | ButtonPressMask | PointerMotionMask);
    XMapRaised(x, window_);
    XSync(x, False);
}

TestHost::~TestHost() {
    // The window may be gone already: destroy_window() sets window_ to 0, and abandon_window()
    // drops the connection. The frame and the cover need no call, since the server destroys a
    // client's windows when its connection closes in the default mode.
    if (connection_ && window_ != 0) XDestroyWindow(connection_->display, window_);
}

void TestHost::lower() {
    XLowerWindow(connection_->display, window_);
    XSync(connection_->display, False);
}

// Cuts square holes of side `hole`, one per `pitch` pixels both ways, out of the window's shape,
// so that what lies behind shows through. With hole 2 and pitch 10 they start at 8, 18, 28 and so
// on, and one that would cross the right or bottom edge is left out. `pitch` must be positive or
// the loops never end. Subtracting works on the current shape, so holes from repeated calls add
// up.
void TestHost::cut_holes(int hole, int pitch) {
    ::Display* x = connection_->display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, window_, &attributes) == 0) return;
    std::vector<XRectangle> holes;
    for (int y = pitch - hole; y + hole <= attributes.height; y += pitch) {
        for (int x_pixel = pitch - hole; x_pixel + hole <= attributes.width; x_pixel += pitch) {
            holes.push_back({static_cast<short>(x_pixel), static_cast<short>(y),
                             static_cast<unsigned short>(hole), static_cast<unsigned short>(hole)});
        }
    }
    XShapeCombineRectangles(x, window_, ShapeBounding, 0, 0, holes.data(),
                            static_cast<int>(holes.size()), ShapeSubtract, Unsorted);
    XSync(x, False);
}

void TestHost::clear() {
    // The server repaints the window with its background colour, which wipes any picture drawn
    // there.
    XClearWindow(connection_->display, window_);
    XSync(connection_->display, False);
}

void TestHost::resize(int width, int height) {
    XResizeWindow(connection_->display, window_, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    XSync(connection_->display, False);
}

void TestHost::destroy_window() {
    XDestroyWindow(connection_->display, window_);
    XSync(connection_->display, False);
    // Tells the destructor that there is nothing left to destroy.
    window_ = 0;
}

void TestHost::map() {
    XMapRaised(connection_->display, window_);
    XSync(connection_->display, False);
}

void TestHost::unmap() {
    XUnmapWindow(connection_->display, window_);
    XSync(connection_->display, False);
}

// Lays a black window over the host's, as a child of the root. A single cover is remembered, so
// call uncover() before covering again.
void TestHost::cover() {
    ::Display* x = connection_->display;
    XWindowAttributes attributes;
    XGetWindowAttributes(x, window_, &attributes);
    cover_ = XCreateSimpleWindow(x, DefaultRootWindow(x), attributes.x, attributes.y,
                                 static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height), 0, 0, 0);
    XMapRaised(x, cover_);
    XSync(x, False);
}

void TestHost::uncover() {
    XDestroyWindow(connection_->display, cover_);
    XSync(connection_->display, False);
    cover_ = 0;
}

void TestHost::move(int x, int y) {
    XMoveWindow(connection_->display, window_, x, y);
    XSync(connection_->display, False);
}

// Follows the window manager convention for a window that is already mapped: the request goes as a
// message to the root window, where the two substructure masks deliver it to the manager. XSync
// waits for the server alone, so the manager may not have acted on return.
void TestHost::ask_fullscreen() {
    ::Display* x = connection_->display;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
    message.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1;  // add
    message.xclient.data.l[1] =
        static_cast<long>(XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False));
    message.xclient.data.l[3] = 1;  // from an application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XSync(x, False);
}

void TestHost::set_opacity(std::uint32_t opacity) {
    ::Display* x = connection_->display;
    // Xlib reads format 32 property data as an array of long, which is 8 bytes on 64-bit Linux.
    // Passing the address of the 32-bit argument would make it read past the end.
    const unsigned long value = opacity;
    XChangeProperty(x, window_, XInternAtom(x, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(x, False);
}

// Hides the window through its parent: window_ itself stays mapped but is no longer viewable,
// unlike after unmap(). Needs a host that has a frame.
void TestHost::unmap_frame() {
    XUnmapWindow(connection_->display, frame_);
    XSync(connection_->display, False);
}

void TestHost::map_frame() {
    XMapRaised(connection_->display, frame_);
    XSync(connection_->display, False);
}

// Gives the window `count` new parents in turn, each placed at the root's corner and sized like
// the window was at the start. The last one stays as frame_, so unmap_frame() and map_frame() work
// afterwards even on a host made without a frame.
void TestHost::move_through_fresh_parents(int count) {
    ::Display* x = connection_->display;
    XWindowAttributes attributes;
    XGetWindowAttributes(x, window_, &attributes);
    for (int move = 0; move < count; ++move) {
        const ::Window parent = XCreateSimpleWindow(
            x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(attributes.width),
            static_cast<unsigned>(attributes.height), 0, 0, 0);
        XMapRaised(x, parent);
        XReparentWindow(x, window_, parent, 0, 0);
        // Only after the window has moved out, since destroying a parent destroys its children
        // too.
        if (frame_ != 0) XDestroyWindow(x, frame_);
        frame_ = parent;
        XSync(x, False);
    }
}

// Polls until some client listens for structure changes of the window. all_event_masks joins the
// selections of all clients, and the host's own lacks this bit. Returns false when the time runs
// out; a window that is gone counts as not followed. A timeout of zero returns false without
// looking.
bool TestHost::wait_for_follower(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(connection_->display, window_, &attributes) != 0 &&
            (attributes.all_event_masks & StructureNotifyMask) != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Leaves the window on the server after its owner has disconnected; without RetainPermanent the
// close would destroy it. The connection is null afterwards, so methods that use it must not be
// called again.
void TestHost::abandon_window() {
    XSetCloseDownMode(connection_->display, RetainPermanent);
    connection_.reset();
}

Picture TestHost::picture() const { return read_picture(connection_->display, window_); }

// True if each on-screen pixel of the window's area has the background colour. It reads the root
// window, not the host's, so anything lying on top counts as well.
bool TestHost::shows_whole() const {
    ::Display* x = connection_->display;
    XWindowAttributes attributes;
    int left = 0;
    int top = 0;
    ::Window child = 0;
    // Where it lies on the screen, inside a window manager's frame or not.
    if (XGetWindowAttributes(x, window_, &attributes) == 0 ||
        XTranslateCoordinates(x, window_, DefaultRootWindow(x), 0, 0, &left, &top, &child) == 0) {
        return false;
    }
    const Picture screen = read_picture(x, DefaultRootWindow(x));
    // Clipped to the screen: a window 320 wide at left -10 is checked in columns 0 to 309. The
    // comparison is with what is visible, so parts beyond the edge do not matter.
    for (int y = std::max(top, 0); y < std::min(top + attributes.height, screen.height); ++y) {
        for (int x_pixel = std::max(left, 0);
             x_pixel < std::min(left + attributes.width, screen.width); ++x_pixel) {
            if (screen.at(x_pixel, y) != BACKGROUND) return false;
        }
    }
    return true;
}

// Throws std::runtime_error when the display cannot be opened or the window cannot be read, for
// example before it is shown; a caller waiting for a picture catches that and tries again.
Picture window_picture(const std::string& display, unsigned long window) {
    const XConnection connection(display);
    return read_picture(connection.display, window);
}

Picture screen_picture(const std::string& display) {
    const XConnection connection(display);
    return read_picture(connection.display, DefaultRootWindow(connection.display));
}

bool selection_owned(const std::string& display, const std::string& name) {
    const XConnection connection(display);
    // Zero is X's None, meaning nobody owns the selection. A name the server has not seen becomes
    // a new atom, which has no owner.
    return XGetSelectionOwner(connection.display,
                              XInternAtom(connection.display, name.c_str(), False)) != 0;
}

// Whether `window`, or the top-level frame around it, is the lowest visible window on the screen.
// Any failed query gives false.
bool lies_lowest(const std::string& display, unsigned long window) {
    const XConnection connection(display);
    ::Display* x = connection.display;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return false;
    ::Window lowest = 0;
    // XQueryTree lists children from bottom to top, so the first match is the lowest. Unmapped and
    // InputOnly windows are passed over because they show nothing.
    for (unsigned i = 0; i < count && lowest == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
            lowest = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    // Up from `window` to the root's child that holds it.
    ::Window top = window;
    // A window inside a frame climbs one step: its parent is the frame, whose parent is the root,
    // so `top` ends as the frame. Each round frees the child list that the query allocated.
    for (;;) {
        children = nullptr;
        if (XQueryTree(x, top, &root, &parent, &children, &count) == 0) return false;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    return lowest != 0 && lowest == top;
}

// X lets one client at a time select SubstructureRedirectMask on the root, and that is how a
// window manager takes its role. The bit in the joined masks therefore shows that one is running.
bool window_manager_running(const std::string& display) {
    const XConnection connection(display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(connection.display, DefaultRootWindow(connection.display),
                                &attributes) != 0 &&
           (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// Besides a window, the answer can be 0 for no focus or 1 (PointerRoot) for focus that follows the
// pointer.
unsigned long keyboard_focus(const std::string& display) {
    const XConnection connection(display);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection.display, &focus, &revert);
    return focus;
}

// A single pixel left in the background colour fails the picture, so partly drawn frames do not
// pass. Sizes below 2 are refused because a quarter would then be empty.
bool covered_by_a_picture(const Picture& picture) {
    if (picture.width < 2 || picture.height < 2) return false;
    for (const std::uint32_t pixel : picture.pixels) {
        if (pixel == TestHost::BACKGROUND) return false;
    }
    // Each quarter must hold detail of its own: a frame drawn at an old, smaller
    // size and copied into a grown window leaves a flat band at the right or
    // the bottom.
    const int half_w = picture.width / 2;
    // At 1280x800 the quarters start at (0, 0), (640, 0), (0, 400) and (640, 400). With an odd
    // size the last column or row belongs to no quarter and is covered by the background check
    // alone.
    const int half_h = picture.height / 2;
    for (const auto& [left, top] : {std::pair{0, 0}, {half_w, 0}, {0, half_h}, {half_w, half_h}}) {
        bool varied = false;
        // Detail means at least one pixel that differs from the quarter's top left one; the search
        // stops at the first.
        const std::uint32_t first = picture.at(left, top);
        for (int y = top; y < top + half_h && !varied; ++y) {
            for (int x = left; x < left + half_w && !varied; ++x)
                varied = picture.at(x, y) != first;
        }
        if (!varied) return false;
    }
    return true;
}

}  // namespace e2e
