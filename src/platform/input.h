#pragma once

// What the user did since the last look, as the saver weighs it: presses,
// a quit request, the pointer's moves and changes to the monitors.

#include <vector>

namespace ravelmoor {

struct InputEvent {
    enum class Kind {
        Key,            // a key pressed
        Button,         // a mouse button pressed
        Wheel,          // the wheel turned
        Quit,           // the window system asked us to end
        PointerMotion,  // the pointer moved, to (x, y)
        DisplayChange,  // a monitor was connected or disconnected
    };
    Kind kind = Kind::Quit;
    // Where a PointerMotion ended, in desktop coordinates: with a window per
    // monitor, a pointer that crosses to the next monitor moves by the
    // distance it really went, not by the jump between two windows' corners.
    int x = 0;
    int y = 0;
};

// Replaces `events` with every event waiting, in order; releases, window
// events and the rest are left out.
void take_input(std::vector<InputEvent>& events);

}  // namespace ravelmoor
