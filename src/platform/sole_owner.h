#pragma once

// The claim of an object on process-wide state that only one may hold at a
// time: signal handlers and the static cells they share, Xlib's error
// handlers. A handler can reach nothing but static storage, so such state
// cannot belong to an instance; this makes the "one at a time" a check
// rather than a comment. A member declared first, so that it is claimed
// before anything else is set up and let go after everything is undone.
//
//   std::atomic<bool> watch_alive{false};
//   InterruptWatch::InterruptWatch() : owner_(watch_alive, "InterruptWatch") { ... }

#include <atomic>
#include <stdexcept>
#include <string>

namespace ravelmoor {

class SoleOwner {
  public:
    // Throws std::logic_error when another holds `claim`.
    SoleOwner(std::atomic<bool>& claim, const char* what) : claim_(&claim) {
        if (claim_->exchange(true)) {
            claim_ = nullptr;
            throw std::logic_error(std::string("one ") + what + " at a time");
        }
    }
    ~SoleOwner() { release(); }
    SoleOwner(const SoleOwner&) = delete;
    SoleOwner& operator=(const SoleOwner&) = delete;

    // Lets go before the owner goes, for an owner whose use ends early.
    void release() {
        if (claim_ != nullptr) claim_->store(false);
        claim_ = nullptr;
    }

  private:
    std::atomic<bool>* claim_;
};

}  // namespace ravelmoor
