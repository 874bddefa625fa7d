#pragma once

// The user's cache folder for this program, where a start keeps what it
// would otherwise compute again on the next (the painting's copy for a
// screen size): $XDG_CACHE_HOME/ravelmoor, or ~/.cache/ravelmoor. The key
// every kept file carries names this program's version and its build (the
// executable file), so that another build never reads what this one kept.
//
//   std::optional<gfx::KeptSurfaces> kept = user_cache();  // none: keep nothing

#include <optional>

#include "gfx/kept_surface.h"

namespace ravelmoor {

// None when the environment names no absolute folder for it (a relative
// XDG_CACHE_HOME is ignored, as the base directory rules say) or the
// program's own file cannot be examined.
std::optional<gfx::KeptSurfaces> user_cache();

}  // namespace ravelmoor
