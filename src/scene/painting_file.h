#pragma once

// The painting a running saver builds its scenes from, opened once at the
// start and read again from the same open file whenever a scene is built,
// so that a saver running for hours never depends on the file staying in
// place (a host's resize rebuilds the scene from it). An open file costs no
// memory.
//
//   const PaintingFile painting(located_plate());
//   Scene scene(w, h, painting.open());

#include <filesystem>
#include <stdexcept>

#include "camera/plate_painting.h"
#include "gfx/open_file.h"

namespace ravelmoor {

class PaintingFile {
  public:
    // Throws when the file cannot be opened or is not a PNG.
    explicit PaintingFile(std::filesystem::path path);

    // The painting read from the start of the file, through a stream of its
    // own on the same open file: its header now, its pixels as a camera
    // needs them. One painting is read at a time, so the shared offset is
    // never in use twice.
    PlatePainting open() const;

  private:
    std::runtime_error failure(const char* reason) const;

    std::filesystem::path path_;
    gfx::OpenFile file_;
};

}  // namespace ravelmoor
