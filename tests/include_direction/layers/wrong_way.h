#pragma once

// A layer that reaches up into the scene and into X11: the include check must
// refuse both lines, and let the include of gfx pass (check_refuses.cmake).

#include <X11/Xlib.h>

#include "gfx/surface.h"
#include "scene/scene.h"
