#include "platform/display.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "platform/deadline.h"
#include "platform/last_words.h"
#include "platform/sdl_window.h"
#include "platform/x11_desktop.h"
#include "platform/x11_monitors.h"

namespace ravelmoor {

namespace {

std::runtime_error sdl_error(const std::string& what, const std::string& fallback = {}) {
    return std::runtime_error(what + ": " + sdl_reason(fallback));
}

// SDL's Wayland driver has no software framebuffer: it makes every window
// for EGL and shows a frame through an OpenGL texture, so without an EGL
// driver (Mesa's draws in software where there is no GPU) no window opens,
// and SDL's reason ("EGL not initialized") says neither what is missing nor
// that through Xwayland the saver needs none of it.
constexpr const char* WAYLAND_WITHOUT_EGL =
    "a native Wayland window needs Mesa's EGL: install it (Debian: libegl1 libegl-mesa0 "
    "libgl1-mesa-dri libopengl0; Fedora: mesa-libEGL mesa-dri-drivers libglvnd-opengl), or run the "
    "saver through Xwayland with DISPLAY set";

// SDL shows a window on X11 by waiting, without limit, until it is mapped,
// and where a window manager runs, only the manager maps it: one that has
// stopped would hold the saver there, drawing nothing and seeing no input.
constexpr std::chrono::seconds SHOW_LIMIT{5};
constexpr char NOT_SHOWN[] = "ravelmoor: the window manager did not show the window within 5 s\n";

void never_shown(const void*) {
    write_last_words(STDERR_FILENO, NOT_SHOWN, sizeof NOT_SHOWN - 1);
    _exit(1);
}

// While one lives, the window SDL is showing must be shown within SHOW_LIMIT,
// or the process ends in one line with status 1.
class ShownInTime {
  public:
    ShownInTime() { deadline_.arm(SHOW_LIMIT); }
    ~ShownInTime() { deadline_.disarm(); }
    ShownInTime(const ShownInTime&) = delete;
    ShownInTime& operator=(const ShownInTime&) = delete;

  private:
    Deadline deadline_{never_shown, nullptr};
};

bool wayland_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string(driver) == "wayland";
}

// A window that did not open, with what to do about it where that is known.
std::runtime_error window_error(const std::string& what) {
    std::string reason = sdl_reason();
    if (wayland_driver()) reason += " (" + std::string(WAYLAND_WITHOUT_EGL) + ")";
    return std::runtime_error(what + ": " + reason);
}

// SDL gives a window its pixels either through the driver's own software
// framebuffer or through a texture of an accelerated renderer; a driver
// with neither (Wayland's, when no EGL driver is installed or the
// compositor takes none of its buffers) fails without saying so.
std::string no_framebuffer_reason() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "current";
    std::string reason = "SDL's " + name + " video driver has no way to show a software frame";
    if (name == "wayland") {
        reason +=
            " in this Wayland session (it needs an OpenGL renderer through EGL, such as "
            "Mesa's); run the saver under Xwayland, or with SDL_VIDEODRIVER=x11 where "
            "Xwayland is running";
    }
    return reason;
}

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The gfx pixel word is 0xAARRGGBB; RGB888 is the same layout with the top
// byte unused, which opaque gfx surfaces never read.
bool holds_gfx_words(const SDL_Surface& surface) {
    return surface.format->format == SDL_PIXELFORMAT_RGB888 ||
           surface.format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

struct Display::Window {
    SDL_Window* sdl = nullptr;
    SDL_Surface* locked = nullptr;
};

void Display::WindowDestroyer::operator()(Window* window) const {
    SDL_DestroyWindow(window->sdl);
    delete window;
}

SDL_Window* SdlAccess::window(const Display& display) { return display.window_->sdl; }

SDL_Surface* SdlAccess::window_surface(const Display& display) {
    SDL_Surface* surface = SDL_GetWindowSurface(display.window_->sdl);
    if (surface == nullptr) {
        throw sdl_error("cannot reach the window's pixels", no_framebuffer_reason());
    }
    return surface;
}

std::string sdl_reason(const std::string& fallback) {
    const char* error = SDL_GetError();
    if (error != nullptr && *error != '\0') return error;
    return fallback.empty() ? "SDL gave no reason" : fallback;
}

Display::Display(Window* window, int w, int h) : window_(window), width_(w), height_(h) {}

Display::~Display() {
    if (window_) unlock();
}

Display Display::open_window(const std::string& caption, int x, int y, int w, int h) {
    // Replaces whatever the user had set: SDL reads the place from there as
    // well as from the call.
    const std::string position = std::to_string(x) + "," + std::to_string(y);
    setenv("SDL_VIDEO_WINDOW_POS", position.c_str(), 1);
    SDL_Window* window = nullptr;
    {
        const ShownInTime shown;
        window = SDL_CreateWindow(caption.c_str(), x, y, w, h, 0);
    }
    if (window == nullptr) throw window_error("cannot open a " + size_text(w, h) + " window");
    return Display(new Window{.sdl = window}, w, h);
}

Display Display::open_fullscreen(const std::string& caption, int index) {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(index, &desktop) != 0) {
        throw sdl_error("cannot read the desktop's resolution");
    }
    SDL_Window* window = nullptr;
    {
        const ShownInTime shown;
        window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED_DISPLAY(index),
                                  SDL_WINDOWPOS_UNDEFINED_DISPLAY(index), desktop.w, desktop.h,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (window == nullptr) {
        throw window_error("cannot open a " + size_text(desktop.w, desktop.h) +
                           " fullscreen window");
    }
    return Display(new Window{.sdl = window}, desktop.w, desktop.h);
}

Display Display::open_placed(const std::string& caption, int x, int y, int w, int h) {
    SDL_Window* window =
        SDL_CreateWindow(caption.c_str(), x, y, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window == nullptr) throw window_error("cannot open a " + size_text(w, h) + " window");
    return Display(new Window{.sdl = window}, w, h);
}

Display Display::open_covering(const std::string& caption, int x, int y, int w, int h) {
    Display display = open_placed(caption, x, y, w, h);
    // A window manager reads the state as the window is first mapped.
    ask_fullscreen_state(display);
    const ShownInTime shown;
    SDL_ShowWindow(display.window_->sdl);
    return display;
}

Display Display::open_desktop(const std::string& caption, int x, int y, int w, int h) {
    Display display = open_placed(caption, x, y, w, h);
    // A window manager reads the role as the window is first mapped.
    ask_desktop_role(display);
    show_below_everything(display);
    return display;
}

Display Display::open_host(unsigned long window_id) {
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(window_id));
    if (window == nullptr) throw sdl_error("cannot draw into the host's window");
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return Display(new Window{.sdl = window}, w, h);
}

bool Display::follow_window_size() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_->sdl, &w, &h);
    if (w == width_ && h == height_) return false;
    width_ = w;
    height_ = h;
    own_ = gfx::Surface();
    return true;
}

Display Display::open_capture(int w, int h) {
    SDL_Window* window =
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    if (window == nullptr) throw sdl_error("cannot open a " + size_text(w, h) + " display");
    return Display(new Window{.sdl = window}, w, h);
}

bool Display::hidden() const {
    return (SDL_GetWindowFlags(window_->sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

gfx::SurfaceView Display::begin_frame() {
    // Asked every frame: SDL replaces the window surface when the window's
    // size changes under us.
    SDL_Surface* surface = SdlAccess::window_surface(*this);
    drawing_own_ = !holds_gfx_words(*surface) || surface->w != width_ || surface->h != height_;
    if (drawing_own_) {
        if (own_.width() == 0) {
            own_ = gfx::Surface::create(width_, height_, gfx::PixelFormat::Opaque);
        }
        return own_.view();
    }
    if (SDL_MUSTLOCK(surface)) {
        if (SDL_LockSurface(surface) != 0) throw sdl_error("cannot lock the window surface");
        window_->locked = surface;
    }
    return gfx::SurfaceView(static_cast<std::uint32_t*>(surface->pixels), width_, height_,
                            surface->pitch / static_cast<int>(sizeof(std::uint32_t)),
                            gfx::PixelFormat::Opaque);
}

void Display::end_frame(Presentation presentation) {
    if (presentation == Presentation::Keep) {
        unlock();
        return;
    }
    SDL_Surface* surface = SdlAccess::window_surface(*this);
    if (drawing_own_) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            throw sdl_error("cannot lock the window surface");
        }
        window_->locked = SDL_MUSTLOCK(surface) ? surface : nullptr;
        // Only the part both surfaces share, should the window's have changed size.
        const int w = std::min(width_, surface->w);
        const int h = std::min(height_, surface->h);
        const int converted =
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, own_.row(0),
                              static_cast<int>(own_.pitch() * sizeof(std::uint32_t)),
                              surface->format->format, surface->pixels, surface->pitch);
        if (converted != 0) throw sdl_error("cannot convert the frame to the window's format");
    }
    unlock();
    if (SDL_UpdateWindowSurface(window_->sdl) != 0) throw sdl_error("cannot show the frame");
}

void Display::unlock() {
    if (window_->locked != nullptr) SDL_UnlockSurface(window_->locked);
    window_->locked = nullptr;
}

}  // namespace ravelmoor
