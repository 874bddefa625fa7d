#pragma once

// An X server of its own for a window test: Xvfb on a display number drawn
// from the test's process id (so parallel runs keep apart), plus xdotool to find
// windows and to type, click and move the pointer on that display. For
// several monitors, Xorg on its dummy video driver instead, with one RandR
// output per monitor: what SDL reports as separate displays (Xvfb's single
// output cannot be split that way).
//
// Windows are found by their process, not by name: xdotool's name search
// reads only the legacy WM_NAME through its own "C" locale and so cannot
// match a caption with a character beyond ASCII.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/process.h"

namespace e2e {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

// An X screen's size, in pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
};

// One monitor's place and size on the desktop, in pixels.
using Monitor = WindowGeometry;

class VirtualScreen {
  public:
    // Whether Xvfb and xdotool are installed.
    static bool available();
    // Whether Xorg with its dummy driver, xrandr and xdotool are installed,
    // and we may start Xorg (it runs as root only).
    static bool monitors_available();

    // Starts Xvfb with one screen of width × height × depth bits; throws if
    // it does not come up. With `cookie`, the server admits only clients
    // that present it (MIT-MAGIC-COOKIE-1, 16 bytes).
    VirtualScreen(int width, int height, int depth = 24, const std::string& cookie = {});
    // Starts Xvfb with one X screen of each size, 24 bits deep, screen 0
    // first: display() names the first, display() + ".1" the second.
    explicit VirtualScreen(const std::vector<ScreenSize>& screens);
    // Starts Xorg with one monitor of each given place and size, outputs
    // DUMMY0, DUMMY1 and so on, their modes named monitor0, monitor1 and so
    // on; throws if it does not come up or refuses the layout. The desktop
    // may grow to 4096 × 2160 later.
    explicit VirtualScreen(const std::vector<Monitor>& monitors);
    // Stops the server politely, so it removes its lock file and socket.
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    const std::string& display() const { return display_; }
    // An authority file that holds `cookie` for any display, as XAUTHORITY
    // names one.
    static void write_authority(const std::filesystem::path& path, const std::string& cookie);

    // Options that point a program at this display.
    ProcessOptions options() const;

    // The first mapped window of the process `pid`, polled for up to `timeout`.
    std::optional<std::string> find_window(pid_t pid, std::chrono::milliseconds timeout) const;
    // The mapped windows of the process `pid` once there are `count` of them,
    // polled for up to `timeout`; fewer if that many never appear.
    std::vector<std::string> find_windows(pid_t pid, std::size_t count,
                                          std::chrono::milliseconds timeout) const;
    // The window's caption, in UTF-8.
    std::string name(const std::string& window) const;
    WindowGeometry geometry(const std::string& window) const;

    // Kills the server at once, as a crash would.
    void kill_server();
    // Stops the server (SIGSTOP), as a server that stalls answers nobody,
    // and lets it go on again.
    void stop_server();
    void continue_server();

    // Runs xrandr on this display with `args`; throws if it fails.
    void xrandr(const std::vector<std::string>& args) const;
    // Gives output DUMMYn a mode of width × height named `name`, for a later
    // xrandr --mode; throws if the server refuses it.
    void add_mode(int output, const std::string& name, int width, int height) const;

    void move_pointer(int x, int y) const;
    void press_key(const std::string& key) const;
    void click(int button) const;

  private:
    // Starts the server that `command` gives for a display number and the
    // descriptor on which it should announce itself.
    using ServerCommand =
        std::function<std::vector<std::string>(const std::string& number, int ready_fd)>;
    void start_server(const ServerCommand& command);
    ProcessResult xdotool(const std::vector<std::string>& args) const;

    std::unique_ptr<TemporaryDirectory> config_dir_;
    std::unique_ptr<Process> server_;
    std::string display_;
};

}  // namespace e2e
