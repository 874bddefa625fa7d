#include "app/exit_rules.h"

#include <cstdlib>

namespace ravelmoor {

void ExitRules::observe(const SDL_Event& event, double t) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        // A turn of the wheel is a hand on the mouse as much as a click is.
        case SDL_MOUSEWHEEL:
        case SDL_QUIT:
            running_ = false;
            break;
        case SDL_MOUSEMOTION:
            observe_motion({event.motion.x, event.motion.y}, t);
            break;
        default:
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
