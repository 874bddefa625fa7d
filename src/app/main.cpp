#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "app/run_main.h"
#include "platform/interrupt_watch.h"

namespace {

constexpr int LAST_STANDARD_FD = 2;

// A standard descriptor left closed by whoever started us would be taken by
// the next file anything opens (SDL opens a socket early on), and the
// "saved" lines or a diagnostic would be written into that. Each closed one
// gets /dev/null, read-only, so that writing to a closed standard output
// still fails as it should. Returns false when that cannot be done.
bool open_standard_descriptors() {
    for (int fd = 0; fd <= LAST_STANDARD_FD; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one: the lower
        // ones are open by now.
        const int opened = open("/dev/null", O_RDONLY);
        if (opened != fd) {
            if (opened >= 0) close(opened);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A host may signal its saver the moment it starts it.
    ravelmoor::hold_saver_signals();
    // A reader that closes its end of our output should get "cannot write to
    // standard output" and status 1, not a silent death by SIGPIPE; the
    // writes fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    if (!open_standard_descriptors()) return 1;
    return ravelmoor::run_main(std::vector<std::string>(argv, argv + argc));
}
