#include "platform/wayland_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/connection_watch.h"
#include "platform/environment.h"

namespace ravelmoor {

namespace {

// The wire format: each message is the object's id, then its size in bytes
// (high 16 bits) and the request's or event's number (low 16), then its
// arguments, all 32-bit words in the machine's own byte order. Object 1 is
// the display; its request 0, sync, makes a callback object whose event 0,
// done, is the answer.
constexpr std::uint32_t DISPLAY_OBJECT = 1;
constexpr std::uint32_t SYNC_REQUEST = 0;
constexpr std::uint32_t CALLBACK_OBJECT = 2;
constexpr std::uint32_t DONE_EVENT = 0;
constexpr std::uint32_t HEADER_BYTES = 8;
// libwayland's own limit on one message.
constexpr std::uint32_t LARGEST_MESSAGE = 4096;

std::uint32_t word_at(const std::uint8_t* bytes) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The socket's path as libwayland finds it, or nothing where libwayland
// would fail before connecting.
std::optional<std::string> socket_path() {
    const std::string name = environment_value("WAYLAND_DISPLAY").value_or("wayland-0");
    if (name.front() == '/') return name;
    const std::optional<std::string> runtime = environment_value("XDG_RUNTIME_DIR");
    if (!runtime) return std::nullopt;
    return *runtime + "/" + name;
}

// A connected socket, or -1 where libwayland's own connection would fail
// too (and say why).
int connect_socket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Answer { Done, Closed, Foreign, Silent };

// Sends a sync and reads until its callback is done.
Answer round_trip(int fd, std::chrono::milliseconds limit) {
    const std::array<std::uint32_t, 3> sync = {DISPLAY_OBJECT, (12u << 16) | SYNC_REQUEST,
                                               CALLBACK_OBJECT};
    if (::send(fd, sync.data(), sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) {
        return Answer::Closed;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<std::uint8_t, 2 * LARGEST_MESSAGE> buffer{};
    std::size_t held = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Answer::Silent;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ready == 0 ? Answer::Silent : Answer::Closed;
        const ssize_t count = ::recv(fd, buffer.data() + held, buffer.size() - held, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return Answer::Closed;
        held += static_cast<std::size_t>(count);
        while (held >= HEADER_BYTES) {
            const std::uint32_t object = word_at(buffer.data());
            const std::uint32_t size = word_at(buffer.data() + 4) >> 16;
            const std::uint32_t event = word_at(buffer.data() + 4) & 0xFFFF;
            if (size < HEADER_BYTES || size % 4 != 0 || size > LARGEST_MESSAGE) {
                return Answer::Foreign;
            }
            if (held < size) break;
            if (object == CALLBACK_OBJECT && event == DONE_EVENT) return Answer::Done;
            std::memmove(buffer.data(), buffer.data() + size, held - size);
            held -= size;
        }
    }
}

}  // namespace

WaylandLink WaylandLink::connect(std::chrono::milliseconds limit) {
    WaylandLink link;
    // libwayland takes a socket handed over this way as it is.
    if (environment_value("WAYLAND_SOCKET")) return link;
    const std::optional<std::string> path = socket_path();
    if (!path) return link;
    link.fd_ = connect_socket(*path);
    if (link.fd_ < 0) return link;
    switch (round_trip(link.fd_, limit)) {
        case Answer::Done:
            return link;
        case Answer::Closed:
            link.refusal_ = "the socket closed the connection without answering";
            break;
        case Answer::Foreign:
            link.refusal_ = "the socket does not answer as a Wayland compositor";
            break;
        case Answer::Silent:
            link.refusal_ = "the socket did not answer within " + seconds_text(limit);
            break;
    }
    ::close(link.fd_);
    link.fd_ = -1;
    return link;
}

WaylandLink::WaylandLink(WaylandLink&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), refusal_(std::move(other.refusal_)) {}

WaylandLink& WaylandLink::operator=(WaylandLink&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        refusal_ = std::move(other.refusal_);
    }
    return *this;
}

WaylandLink::~WaylandLink() {
    if (fd_ >= 0) ::close(fd_);
}

bool WaylandLink::lost() {
    if (fd_ < 0) return false;
    // Nothing more is asked of the compositor, so little ever arrives: the
    // callback's removal, at most.
    std::array<std::uint8_t, 256> discarded{};
    for (;;) {
        const ssize_t count = ::recv(fd_, discarded.data(), discarded.size(), MSG_DONTWAIT);
        if (count > 0) continue;
        if (count == 0) return true;
        if (errno == EINTR) continue;
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

}  // namespace ravelmoor
