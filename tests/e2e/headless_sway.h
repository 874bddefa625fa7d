#pragma once

// A headless sway for the tests that need a Wayland compositor: its outputs,
// the pictures it composes (grim), and its IPC (swaymsg).

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "e2e/test_host.h"
#include "gfx/image_io.h"

namespace e2e {

using namespace std::chrono_literals;

// A headless sway of its own, run as nobody (it refuses to run as root)
// in a runtime directory of its own, which the tests, as root, reach.
class HeadlessSway {
  public:
    static bool available() {
        return getuid() == 0 &&
               run({"sh", "-c", "command -v sway && command -v swaymsg"}).status == 0;
    }

    // Whether grim can take pictures of its outputs, and foot open a window.
    static bool pictures_available() {
        return available() && run({"sh", "-c", "command -v grim && command -v foot"}).status == 0;
    }

    // Whether sway can start its own Xwayland here.
    static bool xwayland_available() {
        return available() && run({"sh", "-c", "command -v Xwayland"}).status == 0;
    }

    // With `outputs` outputs of 800 × 600 side by side. Without Xwayland the
    // saver must find the compositor itself, and sway leaves no server of
    // its own behind; with it, sway starts Xwayland at once and tells its
    // clients of it as a session does (xwayland_display).
    explicit HeadlessSway(int outputs = 1, bool xwayland = false) {
        constexpr uid_t NOBODY = 65534;
        if (chown(runtime_.path().c_str(), NOBODY, NOBODY) != 0) {
            throw std::runtime_error("cannot hand the runtime directory to nobody");
        }
        const std::filesystem::path config = runtime_.path() / "config";
        const std::filesystem::path session = runtime_.path() / "session";
        {
            std::ofstream written(config);
            for (int output = 0; output < outputs; ++output) {
                written << "output HEADLESS-" << output + 1 << " resolution 1280x720 position "
                        << output * 1280 << " 0\n";
            }
            if (xwayland) {
                written << "xwayland force\nexec printenv DISPLAY > " << session.string() << "\n";
            } else {
                written << "xwayland disable\n";
            }
        }
        ProcessOptions options;
        options.env = {
            {"HOME", runtime_.path().string()}, {"XDG_RUNTIME_DIR", runtime_.path().string()},
            {"WLR_BACKENDS", "headless"},       {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)},
            {"WLR_LIBINPUT_NO_DEVICES", "1"},   {"WLR_RENDERER", "pixman"},
            {"DISPLAY", std::nullopt},          {"WAYLAND_DISPLAY", std::nullopt},
            {"SWAYSOCK", std::nullopt}};
        server_ = std::make_unique<Process>(
            std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     "sway", "-c", config.string()},
            options);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline && server_->running()) {
            for (const std::string& name : directory_names(runtime_.path())) {
                if (name.rfind("wayland-", 0) == 0 && !name.ends_with(".lock")) display_ = name;
                if (name.rfind("sway-ipc.", 0) == 0) ipc_ = runtime_.path() / name;
            }
            if (xwayland && xwayland_display_.empty()) {
                std::ifstream told(session);
                std::getline(told, xwayland_display_);
            }
            if (!display_.empty() && !ipc_.empty() && (!xwayland || !xwayland_display_.empty())) {
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        throw std::runtime_error("sway did not come up");
    }

    // The X display of sway's Xwayland, as sway gives its clients.
    const std::string& xwayland_display() const { return xwayland_display_; }

    // The outputs that show a window of the process `pid` once every one of
    // the `outputs` outputs does, polled for up to `timeout`; fewer if they
    // never all do.
    std::set<std::string> outputs_with_window_of(pid_t pid, std::size_t outputs,
                                                 std::chrono::milliseconds timeout) const {
        const std::string wanted = "\"pid\": " + std::to_string(pid) + ",";
        const std::string output_node = "\"type\": \"output\"";
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::set<std::string> showing;
        do {
            const std::string tree =
                run({"swaymsg", "-s", ipc_.string(), "-t", "get_tree"}, {}, 10s).out;
            // Each output's windows come after it in the tree and before the
            // next output.
            showing.clear();
            for (std::size_t at = tree.find(output_node); at != std::string::npos;) {
                const std::size_t next = tree.find(output_node, at + 1);
                const std::string node = tree.substr(at, next - at);
                const std::size_t named = node.find("\"name\": \"");
                if (named != std::string::npos && node.find(wanted) != std::string::npos) {
                    const std::size_t start = named + 9;
                    showing.insert(node.substr(start, node.find('"', start) - start));
                }
                at = next;
            }
            if (showing.size() >= outputs) break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return showing;
    }

    // Options that point a program at this compositor, and nothing else.
    ProcessOptions options() const {
        ProcessOptions options = without_display();
        options.env["XDG_RUNTIME_DIR"] = runtime_.path().string();
        options.env["WAYLAND_DISPLAY"] = display_;
        return options;
    }

    // Whether the process `pid` has a window on it, polled for up to `timeout`.
    bool has_window_of(pid_t pid, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const std::string wanted = "\"pid\": " + std::to_string(pid) + ",";
        while (std::chrono::steady_clock::now() < deadline) {
            const ProcessResult tree =
                run({"swaymsg", "-s", ipc_.string(), "-t", "get_tree"}, {}, 10s);
            if (tree.out.find(wanted) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // What output `name` shows now, as the compositor composes it.
    Picture picture(const std::string& name) const {
        const std::filesystem::path file = runtime_.path() / ("picture-" + name + ".png");
        const ProcessResult taken = run({"grim", "-o", name, file.string()}, options(), 20s);
        if (taken.status != 0) throw std::runtime_error("grim: " + taken.err);
        const gfx::Surface image = gfx::load_opaque_image(file);
        Picture picture{image.width(), image.height(), {}};
        picture.pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
        for (int y = 0; y < image.height(); ++y) {
            const std::uint32_t* row = image.view().row(y);
            for (int x = 0; x < image.width(); ++x) picture.pixels.push_back(row[x] & 0xFFFFFF);
        }
        std::filesystem::remove(file);
        return picture;
    }

    // Sends sway a command over its IPC socket (swaymsg's arguments).
    ProcessResult message(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{"swaymsg", "-s", ipc_.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, {}, 10s);
    }

    void kill_server() {
        server_->send(SIGKILL);
        server_->wait(10s);
    }

  private:
    TemporaryDirectory runtime_;
    std::unique_ptr<Process> server_;
    std::string display_;
    std::string xwayland_display_;
    std::filesystem::path ipc_;
};

}  // namespace e2e
