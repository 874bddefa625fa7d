// The program's own code reaching past platform/ into SDL and X11: the
// include check must refuse both lines, and let the include of platform pass
// (check_refuses.cmake).

#include <SDL.h>
#include <X11/Xlib.h>

#include "platform/display.h"
