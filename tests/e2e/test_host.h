#pragma once

// A stand-in for a screen locker or a screensaver daemon: a connection of
// its own to an X display and one top-level window that it creates, maps,
// resizes, reads back and destroys, the way such hosts treat the window they
// hand to their saver. Like them it selects key, button and pointer events on
// its window, so a saver that asked for button presses too would be refused.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// A window's pixels, row by row, as 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// One connection to an X display, with test-friendly error handling.
struct XConnection;

class TestHost {
  public:
    // What the window shows before anyone draws into it.
    static constexpr std::uint32_t BACKGROUND = 0xFF00FF;

    // A top-level window; one inside a frame window of the host's, as a
    // settings dialog's preview is; an input-only window; or a top-level
    // window no window manager manages (override-redirect), as on-screen
    // displays are.
    enum class Kind { Picture, FramedPicture, InputOnlyWindow, UnmanagedPicture };

    // A mapped width × height window at (0, 0) on `display`, of the screen's
    // own depth; throws if the display cannot be opened.
    TestHost(const std::string& display, int width, int height, Kind kind = Kind::Picture);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    unsigned long window() const { return window_; }
    // Paints the window with BACKGROUND again.
    void clear();
    void resize(int width, int height);
    void destroy_window();
    void map();
    void unmap();
    // Lays a window of the host's own over the whole window, or takes it away.
    void cover();
    void uncover();
    void move(int x, int y);
    // Puts the window at the bottom of the stacking order.
    void lower();
    // Asks a window manager to show the window fullscreen (EWMH).
    void ask_fullscreen();
    // Asks a compositing manager to blend the window at `opacity` (0 clear,
    // 0xFFFFFFFF opaque), as transset does.
    void set_opacity(std::uint32_t opacity);
    // Cuts square holes of `hole` pixels into the window (the shape
    // extension), one every `pitch` pixels across and down.
    void cut_holes(int hole, int pitch);
    // Unmaps or maps the frame around a FramedPicture window.
    void unmap_frame();
    void map_frame();
    // Moves the window `count` times, each time into a fresh mapped parent
    // of its size, destroying the parent it left at once, with no pause.
    void move_through_fresh_parents(int count);
    // Waits until another client (the saver) has asked for the window's
    // structure events, as it does once it has taken the window over.
    bool wait_for_follower(std::chrono::milliseconds timeout) const;
    // Disconnects and leaves the window behind on the server, as a host that
    // crashed with the server would.
    void abandon_window();
    Picture picture() const;
    // Whether the screen shows the window's own background wherever the
    // window lies, with nothing drawn over any of it.
    bool shows_whole() const;

  private:
    std::unique_ptr<XConnection> connection_;
    unsigned long window_ = 0;
    unsigned long cover_ = 0;
    unsigned long frame_ = 0;
};

// The pixels of any window on `display` (another program's, say).
Picture window_picture(const std::string& display, unsigned long window);

// What the screen of `display` shows, read from its root window.
Picture screen_picture(const std::string& display);

// Whether some client owns the selection `name` on `display` (WM_S0 for a
// window manager, _NET_WM_CM_S0 for a compositing manager).
bool selection_owned(const std::string& display, const std::string& name);

// Whether `window` lies below every other window on `display` that is shown
// and draws: the lowest such child of the root window is `window` or holds
// it (a window manager's frame).
bool lies_lowest(const std::string& display, unsigned long window);

// Whether a window manager runs on `display`: some client redirects the
// root window's children's requests to itself.
bool window_manager_running(const std::string& display);

// The window that has the keyboard on `display` (1 for "whichever the
// pointer is in", 0 for none).
unsigned long keyboard_focus(const std::string& display);

// Whether every pixel of `picture` has been drawn over (none shows the host's
// background) and each of its four quarters shows detail, not a flat colour.
bool covered_by_a_picture(const Picture& picture);

}  // namespace e2e
