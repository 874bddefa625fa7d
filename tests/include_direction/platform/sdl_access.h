// A platform header that brings SDL with it, as sdl_window.h does: outside
// platform/ the include check must refuse it (check_refuses.cmake).

#include <SDL.h>
