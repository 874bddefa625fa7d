#pragma once

// A last message before the process ends, written where nobody may be
// reading. A write into a pipe that nobody reads, or onto a terminal stopped
// with Ctrl-S, waits for ever, and a process that only meant to say why it
// ends would never end. The message is worth a short wait; the exit must not
// depend on it.
//
//   static constexpr char LINE[] = "ravelmoor: lost the display\n";
//   write_last_words(STDERR_FILENO, LINE, sizeof LINE - 1);
//   _exit(1);

#include <chrono>
#include <cstddef>

namespace ravelmoor {

// How long a last message may wait for room. Longer than a noted stop
// signal may wait (STOP_GRACE), so a stop that arrives meanwhile still ends
// the process on its own terms.
inline constexpr std::chrono::milliseconds LAST_WORDS_LIMIT{2000};

// Writes `text` to `fd`, waiting at most LAST_WORDS_LIMIT for a reader to
// make room; what does not fit by then is dropped. Only async-signal-safe
// calls, so a signal handler may use it; the descriptor's own flags stay as
// they are, since whoever started us may share them.
void write_last_words(int fd, const char* text, std::size_t size);

}  // namespace ravelmoor
