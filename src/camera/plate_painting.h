#pragma once

// The decoded painting and the copies of it prepared for screen sizes. A
// screen far smaller than the painting would otherwise shrink a crop of
// thousands of pixels in every frame; the copy is shrunk once, so that the
// closest crop of the camera's cycle still maps onto the screen at about
// 1:1, and every frame samples that instead.
//
//   PlatePainting painting = PlatePainting::load(path);  // decoded once
//   GallopPlate left(1920, 1080, painting);              // shares it
//   GallopPlate right(1280, 1024, std::move(painting));  // takes it over
//
// A painting opened rather than loaded is decoded when a camera first needs
// its pixels; a camera that takes it over and samples a copy has the copy
// decoded straight from the file, row by row, so that the full-size painting
// never exists in memory at all.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "gfx/image_io.h"
#include "gfx/kept_surface.h"
#include "gfx/surface.h"

namespace ravelmoor {

// How a camera samples the painting: from a copy prepared for its screen
// when the painting is larger than that screen needs, or always from the
// painting itself (to compare the two).
enum class PlateSampling : std::uint8_t { Prepared, Full };

// What a camera's frames are cut from: the painting itself or a smaller copy,
// and how many of its pixels one painting pixel spans on each axis.
struct SampledPlate {
    std::shared_ptr<const gfx::Surface> pixels;
    double x_scale = 1.0;
    double y_scale = 1.0;
};

// The size of a copy of the painting.
struct PreparedSize {
    int width;
    int height;
};

class PlatePainting {
  public:
    // Decodes the painting at `path`; throws std::runtime_error naming the
    // file if it cannot be used (not an image, under 2 × 2 pixels).
    static PlatePainting load(const std::filesystem::path& path);
    // Reads only the painting's header now, keeping the file open: the same
    // refusals as load for a file that is not an image or is too small or
    // too large, while a fault in the pixel data is thrown, naming the file,
    // by the first call that decodes them.
    static PlatePainting open(const std::filesystem::path& path);
    // The same from `file` at its current position; `name` is the file the
    // messages name.
    static PlatePainting open(gfx::OpenFile file, const std::filesystem::path& name);
    // A painting already in memory, such as a generated one.
    static PlatePainting of(gfx::Surface pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether the full-size pixels are held (decoded and not let go of), and
    // a handle that tells when nothing holds them any more.
    bool holds_pixels() const { return full_ != nullptr; }
    std::weak_ptr<const gfx::Surface> pixels() const { return full_; }

    // What a camera on a w × h screen samples. Copies are made once per copy
    // size and shared for as long as some camera holds them.
    SampledPlate for_screen(int w, int h, PlateSampling sampling = PlateSampling::Prepared);
    // The same as for_screen and then release(), but where the full-size
    // pixels were not decoded yet and a copy is what the screen samples, the
    // copy is decoded and shrunk row by row from the file.
    SampledPlate take_for_screen(int w, int h, PlateSampling sampling = PlateSampling::Prepared);
    // Lets go of the full-size pixels and the file; cameras that sample them
    // keep them.
    void release();

    // From now on, what a camera samples (a copy, or the painting decoded
    // whole) is read from `kept` where an earlier run left it there, and
    // left there when it had to be made. `kept.key` must tell this painting
    // from any other (its file's identity), since the files are told apart
    // by their sizes alone.
    void keep_in(gfx::KeptSurfaces kept) { kept_ = std::move(kept); }

  private:
    struct Source;

    explicit PlatePainting(gfx::Surface pixels);
    explicit PlatePainting(std::shared_ptr<Source> source);

    // The full-size pixels, decoded from the file the first time they are
    // needed; throws std::logic_error once they are released.
    const std::shared_ptr<const gfx::Surface>& full_pixels();
    // What keep_in's folder holds for a sampled surface of `size`, and
    // keeping one there; neither does anything without keep_in.
    gfx::KeptRead read_kept(PreparedSize size) const;
    void keep(const gfx::Surface& sampled) const;

    std::shared_ptr<const gfx::Surface> full_;
    // The open file while its pixels are not decoded yet.
    std::shared_ptr<Source> source_;
    int width_;
    int height_;
    std::vector<std::weak_ptr<const gfx::Surface>> copies_;
    std::optional<gfx::KeptSurfaces> kept_;
};

// The size of the copy a w × h screen samples from a pw × ph painting; the
// painting's own size when it is no larger than that screen needs.
PreparedSize prepared_size(int pw, int ph, int w, int h);

}  // namespace ravelmoor
