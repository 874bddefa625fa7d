#pragma once

// Watching the connection to a display server while it opens. Xlib waits
// for a server's first reply without limit, so a socket that accepts and
// never answers would hold the saver for ever; and Xlib and libwayland print
// their reasons for refusing on standard error themselves, in lines of their
// own. While a watch lives, what they print is kept for the caller's one
// line, and the process ends with status 1 and `no_answer` on standard error
// if the watch is not over within `limit` (a Deadline: the wait in connect
// or read is interrupted, no thread waits beside it).
//
//   ConnectionWatch watch("ravelmoor: no display (DISPLAY=:7 does not answer)\n", 5s);
//   if (!connect()) throw std::runtime_error("no display (" + watch.finish() + ")");

#include <chrono>
#include <optional>
#include <string>

#include "platform/deadline.h"
#include "platform/sole_owner.h"

namespace ravelmoor {

inline constexpr std::chrono::seconds DISPLAY_ANSWER_LIMIT{5};

// A limit as a message gives it: "5 s", "0.3 s" (to the millisecond).
std::string seconds_text(std::chrono::nanoseconds limit);

class ConnectionWatch {
  public:
    ConnectionWatch(std::string no_answer, std::chrono::nanoseconds limit);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Ends the watch: standard error is back, the deadline gone. Returns what
    // the libraries printed meanwhile as one line, their lines joined by
    // "; " with an "error: " before each dropped, or empty.
    std::string finish();

  private:
    static void give_up(const void* watch);

    // The crash handlers' cells are the process's.
    SoleOwner owner_;
    std::string no_answer_;
    int saved_error_ = -1;  // our own standard error, while the libraries' goes to the pipe
    int pipe_read_ = -1;
    bool finished_ = false;
    std::optional<Deadline> deadline_;
};

}  // namespace ravelmoor
