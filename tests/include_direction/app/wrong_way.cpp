// The program's own code reaching past platform/ into SDL and X11, and into
// platform's X11 objects: the include check must refuse those three lines,
// and let the include of platform's display pass (check_refuses.cmake).

#include <SDL.h>
#include <X11/Xlib.h>

#include "platform/display.h"
#include "platform/x11_host.h"
