#include "app/exit_rules.h"

#include <cstdlib>

namespace ravelmoor {

void ExitRules::observe(const InputEvent& event, double t) {
    switch (event.kind) {
        case InputEvent::Kind::Key:
        case InputEvent::Kind::Button:
        // A turn of the wheel is a hand on the mouse as much as a click is.
        case InputEvent::Kind::Wheel:
        case InputEvent::Kind::Quit:
            running_ = false;
            break;
        case InputEvent::Kind::PointerMotion:
            observe_motion({event.x, event.y}, t);
            break;
        case InputEvent::Kind::DisplayChange:
            break;
    }
}

void ExitRules::restart_pointer(double t) {
    mouse0_.reset();
    grace_end_ = t + POINTER_GRACE;
}

void ExitRules::observe_motion(PointerPosition position, double t) {
    if (!mouse0_) {
        if (t > grace_end_) mouse0_ = position;
        return;
    }
    if (std::abs(position.x - mouse0_->x) > POINTER_SLACK ||
        std::abs(position.y - mouse0_->y) > POINTER_SLACK) {
        running_ = false;
    }
}

}  // namespace ravelmoor
