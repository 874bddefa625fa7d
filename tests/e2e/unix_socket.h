#pragma once

// A listening Unix socket at a path, for the tests' stand-ins for display
// servers and compositors.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace e2e {

// The descriptor of a socket listening at `path`; throws if it cannot be had.
inline int listening_socket(const std::filesystem::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) {
        close(fd);
        throw std::runtime_error("path too long");
    }
    std::memcpy(address.sun_path, text.data(), text.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen at " + text);
    }
    return fd;
}

}  // namespace e2e
