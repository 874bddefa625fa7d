#include "e2e/relay_display.h"

#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace e2e {

namespace {

constexpr const char* SOCKET_DIR = "/tmp/.X11-unix";

sockaddr_un address_of(const std::string& path, bool abstract, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not a file.
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    return address;
}

int connect_to(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = address_of(path, false, length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything `from` has, written to `to`; false once either end is closed.
bool pass_on(int from, int to) {
    std::array<char, 65536> buffer{};
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got <= 0) return false;
    ssize_t sent = 0;
    while (sent < got) {
        const ssize_t wrote = write(to, buffer.data() + sent, static_cast<std::size_t>(got - sent));
        if (wrote <= 0) return false;
        sent += wrote;
    }
    return true;
}

}  // namespace

RelayDisplay::RelayDisplay(const std::string& real, int answered) : answered_(answered) {
    real_path_ = std::string(SOCKET_DIR) + "/X" + real.substr(1);
    if (pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the relay");
    // A process of its own rather than a thread: a test may fork the saver
    // from this process, and a child of a process with threads can inherit
    // a lock another thread held.
    relay_ = fork();
    if (relay_ == 0) {
        relay();
        _exit(0);
    }
    if (relay_ < 0) throw std::runtime_error("cannot start the relay");
}

RelayDisplay::~RelayDisplay() {
    [[maybe_unused]] const ssize_t woke = write(stop_[1], "x", 1);
    waitpid(relay_, nullptr, 0);
    for (const int fd : stop_) close(fd);
}

void RelayDisplay::relay() {
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    std::vector<int> unanswered;
    int accepted = 0;
    for (;;) {
        std::vector<pollfd> watched{{stop_[0], POLLIN, 0},
                                    {listening_.sockets()[0], POLLIN, 0},
                                    {listening_.sockets()[1], POLLIN, 0}};
        for (const Pair& pair : pairs) {
            watched.push_back({pair.client, POLLIN, 0});
            watched.push_back({pair.server, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents != 0) break;
        for (std::size_t p = 0; p < pairs.size();) {
            const pollfd& from_client = watched[3 + 2 * p];
            const pollfd& from_server = watched[4 + 2 * p];
            bool open = true;
            if (from_client.revents != 0) open = pass_on(pairs[p].client, pairs[p].server);
            if (open && from_server.revents != 0) open = pass_on(pairs[p].server, pairs[p].client);
            if (open) {
                ++p;
                continue;
            }
            close(pairs[p].client);
            close(pairs[p].server);
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(p));
            // The indices into `watched` no longer match; poll afresh.
            break;
        }
        for (int i = 1; i <= 2; ++i) {
            if ((watched[static_cast<std::size_t>(i)].revents & POLLIN) == 0) continue;
            const int client = accept4(listening_.sockets()[i - 1], nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = ++accepted <= answered_ ? connect_to(real_path_) : -1;
            if (server >= 0) {
                pairs.push_back({client, server});
            } else {
                // Held open and never read: the client waits for a reply.
                unanswered.push_back(client);
            }
        }
    }
    for (const Pair& pair : pairs) {
        close(pair.client);
        close(pair.server);
    }
    for (const int client : unanswered) close(client);
}

}  // namespace e2e
