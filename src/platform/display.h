#pragma once

// The output surface the scene draws into: an SDL window's surface, owned
// for the run (or, for a host's window, only borrowed).
//
// When the window surface holds 0xXXRRGGBB words (SDL's RGB888 or ARGB8888,
// the gfx layout) the scene draws straight into it; otherwise, or if the
// window's surface no longer has the scene's size, the scene draws into a
// surface of our own that is converted into the window's at present time.

#include <memory>
#include <string>

#include "gfx/surface.h"

namespace ravelmoor {

// SDL's last error message, or `fallback` (else a plain "SDL gave no
// reason") when SDL failed without setting one, so no diagnostic ends in an
// empty reason.
std::string sdl_reason(const std::string& fallback = {});

enum class Presentation { Present, Keep };

class Display {
  public:
    // A plain window of w × h at (x, y) on the desktop.
    static Display open_window(const std::string& caption, int x, int y, int w, int h);
    // A borderless window covering display `index` (SDL's numbering) at its
    // current resolution, read before the window exists; the video mode is
    // left alone.
    static Display open_fullscreen(const std::string& caption, int index);
    // A borderless window over the desktop's area of w × h at (x, y), for
    // a saver that places a window on each monitor itself, at the monitors
    // the X server reports; a window manager is asked to keep it fullscreen
    // there. Shown before it returns.
    static Display open_covering(const std::string& caption, int x, int y, int w, int h);
    // A borderless window over the desktop's area of w × h at (x, y) that
    // is the desktop's background there: below every other window, on every
    // workspace, never given the keyboard (x11_desktop.h). Asked to be
    // shown before it returns, without waiting for it to appear.
    static Display open_desktop(const std::string& caption, int x, int y, int w, int h);
    // A host's X window, drawn into through SDL's software framebuffer at the
    // window's size. SDL never destroys, hides or restyles a window it did
    // not create; the host keeps it.
    static Display open_host(unsigned long window_id);
    // A window of w × h with no options, for the off-screen capture.
    static Display open_capture(int w, int h);

    Display(Display&&) noexcept = default;
    Display& operator=(Display&&) noexcept = default;
    ~Display();

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether SDL has the window hidden or minimised.
    bool hidden() const;

    // Takes the window's present size as the frame size, for a window that
    // someone else resizes; returns whether it changed.
    bool follow_window_size();

    // The surface to draw this frame into, w × h, opaque.
    gfx::SurfaceView begin_frame();
    // Finishes the frame begun last; Presentation::Present shows it.
    void end_frame(Presentation presentation);

  private:
    friend struct SdlAccess;
    // SDL's window, and its surface while a frame is being drawn into it.
    struct Window;
    struct WindowDestroyer {
        void operator()(Window* window) const;
    };

    Display(Window* window, int w, int h);
    // A borderless window of w × h at (x, y), not yet shown.
    static Display open_placed(const std::string& caption, int x, int y, int w, int h);
    void unlock();

    std::unique_ptr<Window, WindowDestroyer> window_;
    int width_ = 0;
    int height_ = 0;
    bool drawing_own_ = false;  // this frame is drawn into own_, not the window surface
    gfx::Surface own_;
};

}  // namespace ravelmoor
