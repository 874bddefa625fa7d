#include "platform/last_words.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace ravelmoor {

namespace {

// "/proc/self/fd/<fd>", built without the allocating or locale-reading
// calls a signal handler may not make.
std::array<char, 32> proc_path(int fd) {
    std::array<char, 32> path{"/proc/self/fd/"};
    std::size_t at = 14;
    std::array<char, 12> digits{};
    std::size_t count = 0;
    unsigned value = static_cast<unsigned>(fd);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) path[at++] = digits[--count];
    return path;
}

long long now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes through `fd`, which never blocks, polling for room until `deadline`.
void write_until(int fd, bool socket, const char* text, std::size_t size, long long deadline) {
    while (size > 0) {
        const ssize_t written =
            socket ? send(fd, text, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd, text, size);
        if (written > 0) {
            text += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
        const long long left = deadline - now_ms();
        if (left <= 0) return;
        pollfd room{fd, POLLOUT, 0};
        // A signal cuts the wait short; the loop waits on for what is left.
        if (poll(&room, 1, static_cast<int>(left)) == 0) return;
    }
}

}  // namespace

void write_last_words(int fd, const char* text, std::size_t size) {
    const long long deadline = now_ms() + LAST_WORDS_LIMIT.count();
    struct stat status {};
    if (fstat(fd, &status) != 0) return;
    if (S_ISSOCK(status.st_mode)) {
        write_until(fd, true, text, size, deadline);
        return;
    }
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
        // A file on a disk takes what it is given without a reader.
        write_until(fd, false, text, size, deadline);
        return;
    }
    // A pipe or a terminal, opened afresh: O_NONBLOCK on a descriptor of our
    // own, not on the one we share with whoever started us.
    const int own = open(proc_path(fd).data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        write_until(own, false, text, size, deadline);
        close(own);
        return;
    }
    // Without /proc: only once there is room, which a short line then
    // takes whole.
    pollfd room{fd, POLLOUT, 0};
    if (poll(&room, 1, static_cast<int>(LAST_WORDS_LIMIT.count())) == 1 &&
        (room.revents & POLLOUT) != 0) {
        [[maybe_unused]] const ssize_t written = write(fd, text, size);
    }
}

}  // namespace ravelmoor
