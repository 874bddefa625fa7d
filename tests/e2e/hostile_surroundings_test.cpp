// The program among hostile surroundings: sockets that are no display
// server, standard error that nobody reads, file systems without unnamed
// files, a painting rewritten underneath. Each ends in one line and a clear
// status, never a crash, a hang or a file left behind.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "e2e/virtual_screen.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A unix socket that accepts every connection and closes it at once, as a
// crashed or foreign server might.
class ClosingSocket {
  public:
    explicit ClosingSocket(std::filesystem::path path) : path_(std::move(path)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path_.string();
        if (text.size() >= sizeof address.sun_path) throw std::runtime_error("path too long");
        std::memcpy(address.sun_path, text.data(), text.size());
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 16) != 0) {
            close(fd_);
            throw std::runtime_error("cannot listen at " + text);
        }
        acceptor_ = std::thread([this] {
            while (!stopping_) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client >= 0) close(client);
            }
        });
    }
    ~ClosingSocket() {
        stopping_ = true;
        // Wakes the acceptor up.
        shutdown(fd_, SHUT_RDWR);
        acceptor_.join();
        close(fd_);
        std::filesystem::remove(path_);
    }
    ClosingSocket(const ClosingSocket&) = delete;
    ClosingSocket& operator=(const ClosingSocket&) = delete;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;
};

// SDL's Wayland driver crashed on a socket that is no compositor; the saver
// tells so in one line instead, in every mode that may use Wayland.
TEST(HostileSurroundingsTest, WaylandSocketThatIsNoCompositorIsOneLine) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "needs Xvfb for an X server's socket";
    const ProgramSandbox sandbox(Painting::Generated);
    const TemporaryDirectory runtime;
    const ClosingSocket closing(runtime.path() / "wayland-closing");
    const VirtualScreen x_server(320, 240);
    const std::string x_socket = "/tmp/.X11-unix/X" + x_server.display().substr(1);
    struct Case {
        std::string name;
        std::string wayland_display;
        std::string reason;
    };
    const Case cases[] = {
        {"a socket that accepts and closes", "wayland-closing",
         "the socket closed the connection without answering"},
        {"an X server's socket", x_socket, "the socket closed the connection without answering"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--windowed"}}) {
            SCOPED_TRACE(c.name + (args.empty() ? ", fullscreen" : ", windowed"));
            ProcessOptions options = without_display();
            options.env["XDG_RUNTIME_DIR"] = runtime.path().string();
            options.env["WAYLAND_DISPLAY"] = c.wayland_display;
            const ProcessResult result = sandbox.run(args, options, 15s);
            EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "ravelmoor: no display (cannot connect to WAYLAND_DISPLAY=" +
                                      c.wayland_display + ": " + c.reason + ")\n");
        }
    }
}

}  // namespace
}  // namespace e2e
