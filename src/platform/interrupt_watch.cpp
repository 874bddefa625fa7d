#include "platform/interrupt_watch.h"

#include <unistd.h>

#include <atomic>
#include <cassert>

#include "gfx/atomic_file.h"
#include "platform/signal_death.h"

namespace ravelmoor {

namespace {

std::atomic<bool> watch_alive{false};

// A signal handler can only reach static storage; these cells are shared by
// the handler and the watch, nothing else. A negative exit status means
// "note the signal".
volatile std::sig_atomic_t caught_signal = 0;
volatile std::sig_atomic_t exit_status = -1;
// One bit per signal number that dies of its default action instead.
volatile std::sig_atomic_t dying_signals = 0;
// LateStop::ExitWithSignalNumber, as a flag the alarm's handler can read.
volatile std::sig_atomic_t late_exit_with_signal_number = 0;
// The deadline that runs out a grace after the first noted signal; armed
// from the handler, so made beforehand, and the grace set before the
// handlers are in place.
const Deadline* volatile late_stop = nullptr;
std::chrono::nanoseconds grace_length = STOP_GRACE;

constexpr int MAX_DYING_SIGNAL = 30;

bool dies_of(int signal) {
    return signal <= MAX_DYING_SIGNAL && (dying_signals & (1 << signal)) != 0;
}

// Ends the process now, on `signal`, as the run would have ended on it. A
// file being written is left unfinished: its temporary name goes with it.
[[noreturn]] void end_now(int signal, int status) {
    gfx::remove_unfinished_files();
    if (dies_of(signal)) die_of_signal(signal);
    _exit(status);
}

void note_signal(int signal) {
    if (exit_status >= 0) end_now(signal, exit_status);
    if (caught_signal != 0) return;
    caught_signal = signal;
    if (const Deadline* deadline = late_stop) deadline->arm(grace_length);
}

// The run did not stop on the noted signal in time.
void end_late(const void*) {
    const int signal = caught_signal;
    if (signal == 0) return;
    end_now(signal, late_exit_with_signal_number != 0 ? 128 + signal : 0);
}

void change_mask(int how, std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) sigaddset(&set, signal);
    sigprocmask(how, &set, nullptr);
}

}  // namespace

void hold_saver_signals() { change_mask(SIG_BLOCK, SAVER_SIGNALS); }

void release_saver_signals() { change_mask(SIG_UNBLOCK, SAVER_SIGNALS); }

InterruptWatch::InterruptWatch(std::initializer_list<int> signals, LateStop late,
                               std::chrono::nanoseconds grace)
    : owner_(watch_alive, "InterruptWatch") {
    caught_signal = 0;
    exit_status = -1;
    dying_signals = 0;
    late_exit_with_signal_number = late == LateStop::ExitWithSignalNumber ? 1 : 0;
    grace_length = grace;
    // Throws when no timer can be had, before any handler is in place.
    late_stop_.emplace(end_late, nullptr);
    late_stop = &*late_stop_;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls let a frame being written finish whole.
    action.sa_flags = SA_RESTART;
    for (const int signal : signals) {
        Watched watched{signal, {}};
        [[maybe_unused]] const int installed = sigaction(signal, &action, &watched.previous);
        assert(installed == 0);
        watched_.push_back(watched);
    }
    // A signal held since start-up is handled from here on.
    change_mask(SIG_UNBLOCK, signals);
}

InterruptWatch::~InterruptWatch() {
    exit_status = -1;
    dying_signals = 0;
    for (const Watched& watched : watched_) sigaction(watched.signal, &watched.previous, nullptr);
    late_stop = nullptr;
    late_stop_.reset();
}

int InterruptWatch::caught() const { return caught_signal; }

void InterruptWatch::exit_at_once(int status) {
    assert(status >= 0);
    exit_status = status;
    // A signal noted just before still counts.
    if (caught_signal != 0) end_now(caught_signal, status);
}

void InterruptWatch::note_only() { exit_status = -1; }

void InterruptWatch::die_at_once_of(std::initializer_list<int> signals) {
    int bits = dying_signals;
    for (const int signal : signals) {
        assert(signal > 0 && signal <= MAX_DYING_SIGNAL);
        bits |= 1 << signal;
    }
    dying_signals = bits;
}

}  // namespace ravelmoor
