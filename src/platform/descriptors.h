#pragma once

// Whether the process may still open the files a run needs. Under a tight
// limit on open files (RLIMIT_NOFILE) the first connection that cannot be
// opened fails with a message about whatever it connects to (no display, no
// such window), when the display and the window are fine: the cause is said
// up front instead.
//
//   if (const auto problem = too_few_descriptors(SAVER_DESCRIPTORS)) fail(*problem);

#include <optional>
#include <string>

namespace ravelmoor {

// Why `needed` more files cannot be open at once, as one line, or nothing.
std::optional<std::string> too_few_descriptors(int needed);

}  // namespace ravelmoor
