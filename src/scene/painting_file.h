#pragma once

// The painting a running saver builds its scenes from, opened once at the
// start and read again from the same open file whenever a scene is built,
// so that a saver running for hours never depends on the file staying in
// place (a host's resize rebuilds the scene from it). An open file costs no
// memory; a copy of its bytes would cost as much as the file (6.8 MB for the
// painting shipped, where a saver at 1280 × 720 holds 35 MB in all). So a
// file written to in place (truncated, or another picture copied over it) is
// not read as if it were the painting the saver started with:
// check_unchanged() refuses it, by its size and modification time.
//
//   const PaintingFile painting(located_plate());
//   Scene scene(w, h, painting.open());

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "camera/plate_painting.h"
#include "gfx/kept_surface.h"
#include "gfx/open_file.h"

namespace ravelmoor {

class PaintingFile {
  public:
    // Throws when the file cannot be opened or is not a PNG. With `kept`,
    // the paintings opened keep what their cameras sample there (see
    // PlatePainting::keep_in), under this file's identity.
    explicit PaintingFile(std::filesystem::path path,
                          std::optional<gfx::KeptSurfaces> kept = std::nullopt);

    // The painting read from the start of the file, through a stream of its
    // own on the same open file: its header now, its pixels as a camera
    // needs them. One painting is read at a time, so the shared offset is
    // never in use twice.
    PlatePainting open() const;

    // Throws when the file was written to since it was opened: what a scene
    // built from it now shows would be another picture, or a broken one.
    // Asked again once a scene is built, since its pixels are read meanwhile.
    void check_unchanged() const;

  private:
    struct stat status() const;

    std::filesystem::path path_;
    gfx::OpenFile file_;
    struct stat opened_ {};
    std::optional<gfx::KeptSurfaces> kept_;
};

}  // namespace ravelmoor
