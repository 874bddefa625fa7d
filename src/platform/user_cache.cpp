/*
 * Pairs a folder under the user's cache base with a key built from the version and the running
 * executable's file metadata; without a base folder the executable is never examined.
 */
#include "platform/user_cache.h"

#include <sys/stat.h>

#include <string>

#include "platform/environment.h"

namespace ravelmoor {

namespace {

// A relative value falls through to the next choice: XDG_CACHE_HOME=cache with HOME=/home/u gives
// /home/u/.cache.
std::optional<std::filesystem::path> cache_base() {
    if (const std::optional<std::string> xdg = environment_value("XDG_CACHE_HOME")) {
        const std::filesystem::path base(*xdg);
        if (base.is_absolute()) return base;
    }
    if (const std::optional<std::string> home = environment_value("HOME")) {
        const std::filesystem::path base(*home);
        if (base.is_absolute()) return base / ".cache";
    }
    return std::nullopt;
}

}  // namespace

std::optional<gfx::KeptSurfaces> user_cache() {
    const std::optional<std::filesystem::path> base = cache_base();
    if (!base) return std::nullopt;
    // A rebuilt program may draw otherwise under the same version; its file
    // is then another one, or the same one changed.
    struct stat program {};
    // stat follows this link, so the numbers describe the executable itself, not the link.
    if (::stat("/proc/self/exe", &program) != 0) return std::nullopt;
    // Nanoseconds are not zero-padded, so 5 s and 7 ns reads "5.7": an identity to compare, not a
    // time to parse.
    const std::string key = std::string("ravelmoor ") + RAVELMOOR_VERSION + " program " +
                            std::to_string(program.st_dev) + ":" + std::to_string(program.st_ino) +
                            " " + std::to_string(program.st_size) + " " +
                            std::to_string(program.st_mtim.tv_sec) + "." +
                            std::to_string(program.st_mtim.tv_nsec);
    return gfx::KeptSurfaces{*base / "ravelmoor", key};
}

}  // namespace ravelmoor
