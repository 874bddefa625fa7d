#pragma once

// When the interactive saver ends: on any key or mouse-button press, a quit
// request, or the pointer moving more than POINTER_SLACK pixels on either
// axis from where it was first seen moving after POINTER_GRACE seconds.
// The grace period lets the pointer settle while the window opens; the
// reference, once fixed, never moves, so a slow drift ends the run too. When
// the monitors' layout changes, the X server moves the pointer itself (onto
// what is left of the desktop) and the windows move under it: the reference
// is then taken afresh, after another grace period.

#include <optional>

#include "platform/input.h"

namespace ravelmoor {

inline constexpr double POINTER_GRACE = 0.6;  // seconds of frame time
inline constexpr int POINTER_SLACK = 6;       // pixels, per axis

struct PointerPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PointerPosition&) const = default;
};

class ExitRules {
  public:
    // Applies the rules to one event taken in the frame whose time is t.
    void observe(const InputEvent& event, double t);
    // Forgets the pointer's reference; the first motion after t +
    // POINTER_GRACE fixes the next one. Presses still end the run meanwhile.
    void restart_pointer(double t);

    bool running() const { return running_; }
    const std::optional<PointerPosition>& mouse0() const { return mouse0_; }

  private:
    void observe_motion(PointerPosition position, double t);

    std::optional<PointerPosition> mouse0_;
    double grace_end_ = POINTER_GRACE;
    bool running_ = true;
};

}  // namespace ravelmoor
