#include "platform/deadline.h"

#include <csignal>

namespace ravelmoor {

namespace {

// The deadlines alive, for the handler to find by the number its timer
// carries; a signal that arrives after its deadline went finds an empty
// slot and does nothing.
constexpr int SLOTS = 8;
struct Slot {
    Deadline::Action action = nullptr;
    const void* context = nullptr;
};
Slot slots[SLOTS];
volatile std::sig_atomic_t in_use[SLOTS] = {};
int alive = 0;
struct sigaction previous_alarm {};

void run_out(int, siginfo_t* info, void*) {
    const int slot = info->si_value.sival_int;
    if (slot < 0 || slot >= SLOTS || in_use[slot] == 0) return;
    slots[slot].action(slots[slot].context);
}

}  // namespace

itimerspec timer_setting(std::chrono::nanoseconds limit) {
    // A zero setting would disarm the timer instead.
    if (limit <= std::chrono::nanoseconds::zero()) limit = std::chrono::nanoseconds(1);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    itimerspec setting{};
    setting.it_value.tv_sec = static_cast<time_t>(seconds.count());
    setting.it_value.tv_nsec = static_cast<long>((limit - seconds).count());
    return setting;
}

Deadline::Deadline(Action action, const void* context) {
    int free = 0;
    while (free < SLOTS && in_use[free] != 0) ++free;
    if (free == SLOTS) return;
    if (alive == 0) {
        struct sigaction handler {};
        handler.sa_sigaction = run_out;
        handler.sa_flags = SA_SIGINFO;
        sigemptyset(&handler.sa_mask);
        sigaction(SIGALRM, &handler, &previous_alarm);
    }
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_int = free;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
        if (alive == 0) sigaction(SIGALRM, &previous_alarm, nullptr);
        return;
    }
    ++alive;
    slots[free] = {action, context};
    in_use[free] = 1;
    slot_ = free;
}

Deadline::~Deadline() {
    if (slot_ < 0) return;
    in_use[slot_] = 0;
    timer_delete(timer_);
    if (--alive == 0) sigaction(SIGALRM, &previous_alarm, nullptr);
}

void Deadline::arm(std::chrono::nanoseconds limit) const {
    if (slot_ < 0) return;
    // timer_settime is safe in a signal handler.
    const itimerspec setting = timer_setting(limit);
    timer_settime(timer_, 0, &setting, nullptr);
}

void Deadline::disarm() const {
    if (slot_ < 0) return;
    const itimerspec none{};
    timer_settime(timer_, 0, &none, nullptr);
}

}  // namespace ravelmoor
