#include "e2e/virtual_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "e2e/sandbox.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;

constexpr auto SERVER_START_TIMEOUT = 10s;
constexpr auto XDOTOOL_TIMEOUT = 10s;
constexpr auto SERVER_STOP_TIMEOUT = 5s;
constexpr int FIRST_DISPLAY = 100;
constexpr int DISPLAY_SPREAD = 800;
constexpr int DISPLAY_ATTEMPTS = 20;
constexpr int LARGEST_DESKTOP_W = 4096;
constexpr int LARGEST_DESKTOP_H = 2160;
constexpr const char* DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

bool on_path(const std::string& program) {
    return run({"sh", "-c", "command -v " + program}, {}, 10s).status == 0;
}

// Closes both ends of a pipe when it goes.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read_end = ends[0];
        write_end = ends[1];
    }
    ~Pipe() {
        if (read_end >= 0) close(read_end);
        if (write_end >= 0) close(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

// Xvfb writes its display number, then a line end, once it accepts
// connections; the display's name is that number after a colon. Nothing when
// the server gave up.
std::optional<std::string> read_display_name(int fd) {
    std::string number(1, ':');
    const auto deadline = std::chrono::steady_clock::now() + SERVER_START_TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return number;
        number.push_back(c);
    }
    return std::nullopt;
}

// Xorg's dummy driver checks a mode's timings against the monitor's ranges,
// nothing else; these are plain 60 Hz timings with fixed blanking.
std::vector<std::string> mode_line(const std::string& name, int width, int height) {
    const int h_total = width + 160;
    const int v_total = height + 30;
    const double clock_mhz = h_total * static_cast<double>(v_total) * 60 / 1e6;
    return {name,
            std::to_string(clock_mhz),
            std::to_string(width),
            std::to_string(width + 48),
            std::to_string(width + 80),
            std::to_string(h_total),
            std::to_string(height),
            std::to_string(height + 3),
            std::to_string(height + 6),
            std::to_string(v_total)};
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

bool VirtualScreen::available() { return on_path("Xvfb") && on_path("xdotool"); }

bool VirtualScreen::monitors_available() {
    return getuid() == 0 && on_path("Xorg") && on_path("xrandr") && on_path("xdotool") &&
           std::filesystem::exists(DUMMY_DRIVER);
}

void VirtualScreen::write_authority(const std::filesystem::path& path, const std::string& cookie) {
    // Each field is a 16-bit big-endian length and its bytes, after the
    // address family; FamilyWild (0xFFFF) with no address or number matches
    // every display, and the server takes every cookie in its file.
    std::string entry("\xFF\xFF", 2);
    const auto field = [&entry](const std::string& bytes) {
        entry.push_back(static_cast<char>(bytes.size() >> 8));
        entry.push_back(static_cast<char>(bytes.size() & 0xFF));
        entry += bytes;
    };
    field("");
    field("");
    field("MIT-MAGIC-COOKIE-1");
    field(cookie);
    write_file(path, entry);
}

VirtualScreen::VirtualScreen(int width, int height, int depth, const std::string& cookie) {
    std::string screen = std::to_string(width);
    screen.append("x").append(std::to_string(height)).append("x").append(std::to_string(depth));
    std::vector<std::string> authority;
    if (!cookie.empty()) {
        config_dir_ = std::make_unique<TemporaryDirectory>();
        const std::filesystem::path file = config_dir_->path() / "server-authority";
        write_authority(file, cookie);
        authority = {"-auth", file.string()};
    }
    // -noreset: by default Xvfb resets whenever its last client leaves, and a
    // program connecting in that moment (between two xdotool calls, or as a
    // test host hands over to the next) can be refused.
    start_server([&screen, &authority](const std::string& number, int ready_fd) {
        std::vector<std::string> command{
            "Xvfb",      number, "-displayfd", std::to_string(ready_fd), "-screen", "0", screen,
            "-nolisten", "tcp",  "-noreset"};
        command.insert(command.end(), authority.begin(), authority.end());
        return command;
    });
}

VirtualScreen::VirtualScreen(const std::vector<ScreenSize>& screens) {
    start_server([&screens](const std::string& number, int ready_fd) {
        std::vector<std::string> command{
            "Xvfb", number, "-displayfd", std::to_string(ready_fd), "-nolisten", "tcp", "-noreset"};
        for (std::size_t index = 0; index < screens.size(); ++index) {
            command.insert(command.end(), {"-screen", std::to_string(index),
                                           std::to_string(screens[index].width) + "x" +
                                               std::to_string(screens[index].height) + "x24"});
        }
        return command;
    });
}

VirtualScreen::VirtualScreen(const std::vector<Monitor>& monitors) {
    // Room for a test to grow the desktop later: the dummy driver's screen
    // never grows beyond this Virtual size.
    int desktop_w = LARGEST_DESKTOP_W;
    int desktop_h = LARGEST_DESKTOP_H;
    for (const Monitor& monitor : monitors) {
        desktop_w = std::max(desktop_w, monitor.x + monitor.width);
        desktop_h = std::max(desktop_h, monitor.y + monitor.height);
    }
    config_dir_ = std::make_unique<TemporaryDirectory>();
    const std::filesystem::path config = config_dir_->path() / "xorg.conf";
    const std::filesystem::path log = config_dir_->path() / "xorg.log";
    write_file(config,
               "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
               "  VideoRam 256000\nEndSection\n"
               "Section \"Monitor\"\n  Identifier \"monitor\"\n"
               "  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\nEndSection\n"
               "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
               "  Monitor \"monitor\"\n  DefaultDepth 24\n"
               "  SubSection \"Display\"\n    Depth 24\n    Virtual " +
                   std::to_string(desktop_w) + " " + std::to_string(desktop_h) +
                   "\n  EndSubSection\nEndSection\n");
    // -sharevts and -novtswitch keep a root-run server off the console's
    // virtual terminals.
    start_server([&](const std::string& number, int ready_fd) {
        return std::vector<std::string>{
            "Xorg",       number,          "-displayfd", std::to_string(ready_fd),
            "-config",    config.string(), "-logfile",   log.string(),
            "-nolisten",  "tcp",           "-noreset",   "-sharevts",
            "-novtswitch"};
    });
    std::vector<std::string> layout{"xrandr"};
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& monitor = monitors[i];
        const std::string mode = "monitor" + std::to_string(i);
        const std::string output = "DUMMY" + std::to_string(i);
        add_mode(static_cast<int>(i), mode, monitor.width, monitor.height);
        layout.insert(layout.end(), {"--output", output, "--mode", mode, "--pos",
                                     std::to_string(monitor.x) + "x" + std::to_string(monitor.y)});
    }
    const ProcessResult set = run(layout, options(), XDOTOOL_TIMEOUT);
    if (set.status != 0) throw std::runtime_error("xrandr refused the layout: " + set.err);
    // Until a client asks the server to poll its outputs, the dummy driver
    // keeps reporting the old layout to clients that read the cached one, as
    // SDL does; a plain query polls.
    if (run({"xrandr"}, options(), XDOTOOL_TIMEOUT).status != 0) {
        throw std::runtime_error("xrandr cannot read the layout");
    }
}

void VirtualScreen::start_server(const ServerCommand& command) {
    // Each test process starts from its own display number. Letting Xvfb take
    // the lowest free one raced with a server of a parallel test that was just
    // shutting down on that number: the old server removed its lock, the new
    // one claimed the number, then the old one unlinked the shared socket.
    int first = FIRST_DISPLAY + static_cast<int>(getpid() % DISPLAY_SPREAD);
    int attempts = DISPLAY_ATTEMPTS;
    // On a machine shared by several users each may own a block of ten
    // display numbers, named by its first.
    if (const char* block = std::getenv("RAVELMOOR_TEST_FIRST_DISPLAY"); block && *block) {
        first = std::atoi(block);
        attempts = 10;
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string number = ":";
        number.append(std::to_string(first + attempt));
        Pipe ready;
        ProcessOptions options;
        options.inherited_fd = ready.write_end;
        auto server = std::make_unique<Process>(command(number, ready.write_end), options);
        close(ready.write_end);
        ready.write_end = -1;
        // A number already in use makes Xvfb exit without writing it.
        if (std::optional<std::string> name = read_display_name(ready.read_end)) {
            server_ = std::move(server);
            display_ = *name;
            return;
        }
    }
    throw std::runtime_error("the X server did not start");
}

void VirtualScreen::kill_server() {
    server_->send(SIGKILL);
    server_->wait(SERVER_STOP_TIMEOUT);
}

void VirtualScreen::stop_server() { server_->send(SIGSTOP); }

void VirtualScreen::continue_server() { server_->send(SIGCONT); }

VirtualScreen::~VirtualScreen() {
    // A stopped server would take the signal only once it goes on.
    server_->send(SIGCONT);
    server_->send(SIGTERM);
    server_->wait(SERVER_STOP_TIMEOUT);
}

ProcessOptions VirtualScreen::options() const {
    ProcessOptions options;
    options.env["DISPLAY"] = display_;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    options.env["SDL_VIDEODRIVER"] = "x11";
    return options;
}

ProcessResult VirtualScreen::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, options(), XDOTOOL_TIMEOUT);
}

std::optional<std::string> VirtualScreen::find_window(pid_t pid,
                                                      std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        const ProcessResult found =
            xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
        if (found.status == 0 && !found.out.empty())
            return found.out.substr(0, found.out.find('\n'));
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::vector<std::string> VirtualScreen::find_windows(pid_t pid, std::size_t count,
                                                     std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> windows;
    do {
        const ProcessResult found =
            xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
        windows = lines_of(found.out);
        if (windows.size() >= count) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return windows;
}

std::string VirtualScreen::name(const std::string& window) const {
    std::string caption = xdotool({"getwindowname", window}).out;
    if (!caption.empty() && caption.back() == '\n') caption.pop_back();
    return caption;
}

WindowGeometry VirtualScreen::geometry(const std::string& window) const {
    // --shell prints X=, Y=, WIDTH= and HEIGHT= lines among others.
    const ProcessResult result = xdotool({"getwindowgeometry", "--shell", window});
    std::map<std::string, int> values;
    std::size_t start = 0;
    while (start < result.out.size()) {
        std::size_t end = result.out.find('\n', start);
        if (end == std::string::npos) end = result.out.size();
        const std::string line = result.out.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && line.substr(0, equals) != "WINDOW") {
            values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        }
        start = end + 1;
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

void VirtualScreen::xrandr(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xrandr"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = run(argv, options(), XDOTOOL_TIMEOUT);
    if (result.status != 0) throw std::runtime_error("xrandr refused: " + result.err);
}

void VirtualScreen::add_mode(int output, const std::string& name, int width, int height) const {
    std::vector<std::string> new_mode{"--newmode"};
    for (std::string& field : mode_line(name, width, height)) new_mode.push_back(std::move(field));
    xrandr(new_mode);
    xrandr({"--addmode", "DUMMY" + std::to_string(output), name});
}

void VirtualScreen::move_pointer(int x, int y) const {
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

void VirtualScreen::press_key(const std::string& key) const { xdotool({"key", key}); }

void VirtualScreen::click(int button) const { xdotool({"click", std::to_string(button)}); }

}  // namespace e2e
