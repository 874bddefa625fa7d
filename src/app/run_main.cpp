#include "app/run_main.h"

#include <unistd.h>

#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/capture.h"
#include "app/command_line.h"
#include "app/saver.h"
#include "app/version.h"
#include "gfx/path_text.h"
#include "platform/environment.h"
#include "platform/installed_data.h"
#include "platform/interrupt_watch.h"
#include "platform/last_words.h"

namespace ravelmoor {

namespace {

constexpr int FAILURE_STATUS = 1;

void print(const std::string& text) {
    std::cout << text << std::flush;
    if (!std::cout) throw std::runtime_error("cannot write to standard output");
}

SaverTarget host_window(const HostWindowRequest& request) {
    if (!request.id_text) throw std::runtime_error(request.source + " needs a window id");
    const std::string name = "\"" + *request.id_text + "\" (" + request.source + ")";
    const std::optional<unsigned long> id = read_window_id(*request.id_text);
    if (!id) throw std::runtime_error(name + " is not a window id");
    return {SaverWindow::Host, *id, name};
}

int run_mode(const CommandLine& command_line) {
    // The saver watches its signals from the start; the other modes take
    // them with their default actions (the capture until its frames begin).
    const bool saver = command_line.mode == RunMode::HostWindowSaver ||
                       command_line.mode == RunMode::DesktopSaver ||
                       command_line.mode == RunMode::WindowedSaver ||
                       command_line.mode == RunMode::FullscreenSaver;
    if (!saver) release_saver_signals();
    switch (command_line.mode) {
        case RunMode::Help:
            print(usage_text());
            return 0;
        case RunMode::Capture: {
            const CaptureRequest& capture = command_line.capture;
            return run_capture(capture.out_dir, capture.seconds, capture.size.width,
                               capture.size.height);
        }
        case RunMode::Version:
            print(version_line() + "\n");
            return 0;
        case RunMode::HostWindowSaver: {
            SaverTarget target = host_window(command_line.host);
            target.show_fps = command_line.show_fps;
            return run_saver(target);
        }
        case RunMode::DesktopSaver:
            return run_saver({.window = SaverWindow::Desktop, .show_fps = command_line.show_fps});
        case RunMode::WindowedSaver:
            return run_saver({.window = SaverWindow::Windowed, .show_fps = command_line.show_fps});
        case RunMode::FullscreenSaver:
            return run_saver(
                {.window = SaverWindow::Fullscreen, .show_fps = command_line.show_fps});
    }
    return FAILURE_STATUS;
}

// SDL opens the session bus when its video starts. With no bus address in the
// environment, libdbus "autolaunches" a bus daemon through the X display,
// and that daemon outlives us: one more after every run a host starts. The
// saver uses nothing on the bus, so an address that refuses at once keeps
// SDL from looking further. A bus the session names is left alone.
void never_autolaunch_a_bus() { set_when_unset("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null"); }

// The line a failed run ends with. A standard error that nobody reads must
// not keep the run from ending.
void say_why(const std::string& line) { write_last_words(STDERR_FILENO, line.data(), line.size()); }

}  // namespace

int run_main(const std::vector<std::string>& argv) {
    never_autolaunch_a_bus();
    try {
        return run_mode(
            read_command_line(argv, environment_value(std::string(WINDOW_ID_VARIABLE).c_str())));
    } catch (const PlateNotFound& missing) {
        say_why(std::string(missing.what()) + '\n');
    } catch (const std::bad_alloc&) {
        say_why("ravelmoor: out of memory\n");
    } catch (const std::exception& failure) {
        std::string text = failure.what();
        // A library that failed without a word still gets one.
        if (text.empty() || text.ends_with(": ")) {
            text += "(no reason given)";
        }
        say_why("ravelmoor: " + gfx::printable_text(text) + '\n');
    }
    return FAILURE_STATUS;
}

}  // namespace ravelmoor
