#pragma once

// Dying of a signal on purpose. A screensaver host that stops its saver with
// SIGTERM (or SIGINT, SIGHUP) tells a stop it asked for from a crash or a
// refusal by what it reaps: a child killed by that very signal. So, inside a
// host's window, the saver stops as cleanly as ever and then lets the signal
// do what it would have done uncaught.

#include <csignal>
#include <initializer_list>

namespace ravelmoor {

// The signals with which hosts stop their saver and expect to see it die.
// SIGUSR1 is not among them: xsecurelock's reset only asks for a fresh
// start, and the saver answers it by ending with status 0.
inline constexpr std::initializer_list<int> HOST_STOP_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

bool is_host_stop_signal(int signal);

// Ends the process with `signal`'s default action: the action is reset to
// the default, the signal unblocked and raised. Safe inside a signal
// handler. Should the signal's default action not end the process, it ends
// with status 128 + signal, as a shell reports a death by signal.
[[noreturn]] void die_of_signal(int signal);

}  // namespace ravelmoor
