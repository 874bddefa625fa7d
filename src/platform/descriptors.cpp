/*
 * Duplicates standard input until the wanted number of descriptors is held or a call fails, closes
 * the duplicates again, and words any shortfall as one line.
 */
#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ravelmoor {

std::optional<std::string> too_few_descriptors(int needed) {
    // Counted by taking them: the numbers in use need not be the lowest.
    std::vector<int> taken;
    int error = 0;
    while (static_cast<int>(taken.size()) < needed) {
        const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            break;
        }
        taken.push_back(fd);
    }
    // With a limit of 16 and 3 in use, a need of 20 stops at 13 taken.
    const int free = static_cast<int>(taken.size());
    for (const int fd : taken) close(fd);
    if (free >= needed) return std::nullopt;
    // Another failure, such as EBADF when standard input is closed, proves no shortage, so none is
    // reported.
    if (error != EMFILE && error != ENFILE) return std::nullopt;
    std::string limit = "the system's";
    rlimit open_files{};
    if (error == EMFILE && getrlimit(RLIMIT_NOFILE, &open_files) == 0) {
        limit = "the limit of " + std::to_string(open_files.rlim_cur);
    }
    return "too few file descriptors: " + limit + " open files leaves " + std::to_string(free) +
           " free, and the saver needs " + std::to_string(needed);
}

}  // namespace ravelmoor
