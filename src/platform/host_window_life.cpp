/*
 * Folds window changes into separate flags, so a window uncovered while unmapped still does not
 * show. A reparenting stays noted until it is taken.
 */
#include "platform/host_window_life.h"

namespace ravelmoor {

void HostWindowLife::note(HostWindowChange change) {
    if (destroyed_) return;
    switch (change) {
        case HostWindowChange::Covered:
            covered_ = true;
            break;
        case HostWindowChange::Uncovered:
            covered_ = false;
            break;
        case HostWindowChange::Unmapped:
            mapped_ = false;
            break;
        case HostWindowChange::Mapped:
            mapped_ = true;
            break;
        case HostWindowChange::Reparented:
            reparented_ = true;
            break;
        case HostWindowChange::Destroyed:
            destroyed_ = true;
            // A move not yet taken is dropped, as no parents are left to follow.
            reparented_ = false;
            break;
    }
}

bool HostWindowLife::take_reparented() {
    const bool reparented = reparented_;
    // Several moves between two calls count as one.
    reparented_ = false;
    return reparented;
}

}  // namespace ravelmoor
