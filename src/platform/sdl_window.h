#pragma once

// The SDL window behind a Display, for platform's own code (and its tests)
// that speaks to SDL or Xlib about it; the rest of the program never sees SDL.

#include <SDL.h>

#include "platform/display.h"

namespace ravelmoor {

struct SdlAccess {
    static SDL_Window* window(const Display& display);
    // The window's own surface as SDL holds it now; throws if there is none.
    static SDL_Surface* window_surface(const Display& display);
};

}  // namespace ravelmoor
