#include "platform/deadline.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ravelmoor {

namespace {

// The deadlines alive, for the handler to find by the tag their timers
// carry. A slot's tag names the deadline that holds it now: its slot and a
// generation counted up each time the slot is taken. A signal queued by a
// deadline that is gone carries the tag of its time, which no later holder
// of the slot shares, and does nothing.
//
// The handler may run on any thread (the timer's signal goes to the
// process), in the middle of anything, so the table is made of lock-free
// atomics alone: a deadline fills its slot and only then publishes its tag
// (release), and the handler reads the tag before the slot (acquire).
constexpr int SLOTS = 8;
constexpr std::uint32_t SLOT_BITS = 3;
static_assert(SLOTS == 1 << SLOT_BITS);
// A tag travels in the signal's int; 0 means "free" and names no deadline.
constexpr std::uint32_t GENERATIONS = (1u << (31 - SLOT_BITS)) - 1;

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<std::uint32_t> tag{0};
    std::atomic<std::uint32_t> generation{0};
    std::atomic<Deadline::Action> action{nullptr};
    std::atomic<const void*> context{nullptr};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<Deadline::Action>::is_always_lock_free);
static_assert(std::atomic<const void*>::is_always_lock_free);

Slot slots[SLOTS];
std::atomic<bool> handler_installed{false};

void run_out(int, siginfo_t* info, void*) {
    // Only a timer's expiry: alarm(), setitimer() or someone's kill carry
    // no tag of ours.
    if (info == nullptr || info->si_code != SI_TIMER) return;
    const auto tag = static_cast<std::uint32_t>(info->si_value.sival_int);
    if (tag == 0) return;
    Slot& slot = slots[tag & (SLOTS - 1)];
    if (slot.tag.load(std::memory_order_acquire) != tag) return;
    const Deadline::Action action = slot.action.load(std::memory_order_relaxed);
    const void* context = slot.context.load(std::memory_order_relaxed);
    // The slot may have changed hands while it was read, on another thread:
    // read again after a fence, as a sequence lock's reader does.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.tag.load(std::memory_order_relaxed) != tag || action == nullptr) return;
    action(context);
}

void install_handler() {
    if (handler_installed.exchange(true)) return;
    // Never taken away again: a late signal may still be on its way after
    // the last deadline went, and SIGALRM's default action ends the process.
    struct sigaction handler {};
    handler.sa_sigaction = run_out;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGALRM, &handler, nullptr);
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
    while (free < SLOTS && slots[free].taken.exchange(true, std::memory_order_acquire)) ++free;
    if (free == SLOTS) {
        throw std::runtime_error("cannot keep a deadline: all " + std::to_string(SLOTS) +
                                 " are in use");
    }
    Slot& slot = slots[free];
    std::uint32_t generation = slot.generation.load(std::memory_order_relaxed) % GENERATIONS + 1;
    slot.generation.store(generation, std::memory_order_relaxed);
    const std::uint32_t tag = generation << SLOT_BITS | static_cast<std::uint32_t>(free);
    install_handler();
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_int = static_cast<int>(tag);
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
        const int error = errno;
        slot.taken.store(false, std::memory_order_release);
        // EAGAIN: the user's share of queued signals (RLIMIT_SIGPENDING) is
        // spent, and every timer takes one.
        throw std::runtime_error(std::string("cannot keep a deadline: no timer to be had (") +
                                 std::strerror(error) + ")");
    }
    slot.action.store(action, std::memory_order_relaxed);
    slot.context.store(context, std::memory_order_relaxed);
    // Published last: the handler trusts a slot only once its tag is there.
    slot.tag.store(tag, std::memory_order_release);
    slot_ = free;
}

Deadline::~Deadline() {
    Slot& slot = slots[slot_];
    // No expiry after this one; one already queued finds the slot's tag gone.
    timer_delete(timer_);
    // The tag goes before the contents change, fenced as a sequence lock's
    // writer does: a handler on another thread that read new contents then
    // sees the tag changed as well.
    slot.tag.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.action.store(nullptr, std::memory_order_relaxed);
    slot.context.store(nullptr, std::memory_order_relaxed);
    slot.taken.store(false, std::memory_order_release);
}

void Deadline::arm(std::chrono::nanoseconds limit) const {
    // timer_settime is safe in a signal handler.
    const itimerspec setting = timer_setting(limit);
    timer_settime(timer_, 0, &setting, nullptr);
}

void Deadline::disarm() const {
    const itimerspec none{};
    timer_settime(timer_, 0, &none, nullptr);
}

}  // namespace ravelmoor
