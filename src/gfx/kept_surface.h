#pragma once

// Surfaces kept in files between runs, so that a start can read in a few
// milliseconds what it would otherwise compute again (a copy of the painting
// prepared for a screen size). A kept file is only ever a shortcut: whatever
// is wrong with it or its folder (missing, from another painting or program,
// truncated, garbage, a symlink, unreadable, a read-only or full disk) makes
// reading give nothing and keeping do nothing, silently, and the caller
// computes the surface as it would without one.
//
//   const gfx::KeptSurfaces kept{cache_folder, "program 1.0 …"};
//   gfx::KeptRead read = gfx::read_kept_surface(kept, "plate-2509x1411", key, w, h);
//   if (!read.surface) read.surface = make_copy();
//   if (read.keep) gfx::keep_surface(kept, "plate-2509x1411", key, *read.surface);
//
// A file holds a header (a tag, the key's length and the size), the key, the
// pixels row after row without padding, and a checksum over all of it: two
// running 64-bit sums of its 32-bit words, the second summing the first, so
// that any one changed word, and almost any other damage, changes it. It is
// read only when the key and the size are those asked for, its length is
// exactly what they make, and the checksum holds; it is written under a
// temporary name and renamed into place once complete (gfx::TemporaryFile).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/surface.h"

namespace gfx {

// Where surfaces are kept, and what every key there starts with: whatever
// makes a kept surface wrong when it changes (the program's version and
// build).
struct KeptSurfaces {
    std::filesystem::path folder;
    std::string key;
};

// What read_kept_surface found.
struct KeptRead {
    // The surface, when its file was sound and in memory.
    std::optional<Surface> surface;
    // Whether the surface, once computed, is worth keeping: false when it was
    // read, or when a file that looks sound waits on the disk but not in the
    // page cache, which from slow storage takes longer to read than
    // computing the surface does. Such a file is read by a later start that
    // finds it in memory.
    bool keep = true;
};

// The opaque w × h surface kept under `name` with `key` (after kept.key).
// Never throws for anything found on the disk; only running out of memory
// for the surface itself throws, as computing it would.
KeptRead read_kept_surface(const KeptSurfaces& kept, std::string_view name, std::string_view key,
                           int width, int height);

// Keeps `surface` under `name` with `key`, replacing what was there. The
// folder is made (mode 0700) when it is missing and its parent exists; a
// folder that is a symlink or not the user's own is left alone. Any failure
// leaves nothing behind and is not reported. Of the files of its kind (names
// alike up to their last '-'), the folder keeps the four newest.
void keep_surface(const KeptSurfaces& kept, std::string_view name, std::string_view key,
                  const SurfaceView& surface);

}  // namespace gfx
