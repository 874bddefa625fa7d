#pragma once

// A display for tests of the deadline on connecting: it takes a connection
// and never answers.

#include <stddef.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace e2e {

// An X display that accepts connections and never answers them: a listening
// socket at the display's path and at its abstract twin, on a display number
// nobody else holds (binding claims it), whose backlog takes the client's
// connection and its first request without a reply. What accepts on its
// sockets (a relay) makes it answer.
class SilentDisplay {
  public:
    SilentDisplay() {
        std::filesystem::create_directories(SOCKET_DIR);
        chmod(SOCKET_DIR, 01777);
        const int first = 100 + static_cast<int>(getpid() % 800);
        for (int number = first; number < first + 50; ++number) {
            const std::string path = std::string(SOCKET_DIR) + "/X" + std::to_string(number);
            const int abstract = listening_socket(path, true);
            if (abstract < 0) continue;
            const int named = listening_socket(path, false);
            if (named < 0) {
                close(abstract);
                continue;
            }
            sockets_[0] = abstract;
            sockets_[1] = named;
            path_ = path;
            display_ = std::to_string(number);
            display_.insert(display_.begin(), ':');
            return;
        }
        throw std::runtime_error("no free display number for a silent display");
    }
    ~SilentDisplay() {
        close(sockets_[0]);
        close(sockets_[1]);
        unlink(path_.c_str());
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
    const std::string& display() const { return display_; }
    // The listening sockets: at the abstract name, then at the path.
    const int (&sockets() const)[2] { return sockets_; }

  private:
    static constexpr const char* SOCKET_DIR = "/tmp/.X11-unix";

    static int listening_socket(const std::string& path, bool abstract) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte and is not a file.
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            listen(fd, 16) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    int sockets_[2] = {-1, -1};
    std::string path_;
    std::string display_;
};

}  // namespace e2e
