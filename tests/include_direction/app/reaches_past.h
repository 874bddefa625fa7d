#pragma once

// The program's own code reaching SDL through a header of platform's that
// brings it (as platform/sdl_window.h does), and the camera past the scene:
// the include check must refuse both lines (check_refuses.cmake). A header,
// so the test build never compiles it.

#include "camera/plate_painting.h"
#include "platform/sdl_access.h"
