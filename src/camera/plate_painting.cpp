#include "camera/plate_painting.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "camera/camera_cycle.h"
#include "gfx/image_io.h"
#include "gfx/path_text.h"
#include "gfx/scale.h"
#include "gfx/sharpen.h"

namespace ravelmoor {

namespace {

// Every frame resamples the copy once more at nearly 1:1, at whatever
// sub-pixel phase the crop falls: an average of neighbours that softens the
// picture a second time. The copy is sharpened by this much (of 256) to make
// up for it: at 36 the frames' mean absolute Laplacian at 1280x720 and
// 1920x1080 came within 1-3 % of frames scaled from the full 3840-wide
// painting at every point of the cycle, where unsharpened copies lost 25 %.
constexpr int COPY_SHARPEN = 36;

// The camera needs two pixels on each axis to have a crop to move in.
gfx::Surface usable(gfx::Surface pixels, const std::string& name) {
    if (pixels.width() < 2 || pixels.height() < 2) {
        throw std::runtime_error(name + "painting smaller than 2 x 2 pixels");
    }
    return pixels;
}

}  // namespace

PreparedSize prepared_size(int pw, int ph, int w, int h) {
    // The crop is smallest at the deepest zoom with the stride's pulse at its
    // peak. ZOOM_HI lies a little beyond the deepest zoom the cycle reaches,
    // which leaves the copy a margin for the crop's truncation to whole
    // painting pixels, so the crop keeps at least the screen's size in it.
    const double cover = std::max(static_cast<double>(w) / pw, static_cast<double>(h) / ph);
    const double scale = cover * ZOOM_HI * (1 + PULSE_DEPTH);
    const double width = std::ceil(pw * scale);
    const double height = std::ceil(ph * scale);
    if (!(width < pw && height < ph)) return {pw, ph};
    return {std::max(2, static_cast<int>(width)), std::max(2, static_cast<int>(height))};
}

PlatePainting::PlatePainting(gfx::Surface pixels)
    : full_(std::make_shared<const gfx::Surface>(std::move(pixels))),
      width_(full_->width()),
      height_(full_->height()) {}

PlatePainting PlatePainting::load(const std::filesystem::path& path) {
    return PlatePainting(usable(gfx::load_opaque_image(path), gfx::printable_path(path) + ": "));
}

PlatePainting PlatePainting::of(gfx::Surface pixels) {
    return PlatePainting(usable(std::move(pixels), ""));
}

const std::shared_ptr<const gfx::Surface>& PlatePainting::full_pixels() const {
    if (!full_) {
        throw std::logic_error("the painting was released before every camera took its pixels");
    }
    return full_;
}

SampledPlate PlatePainting::for_screen(int w, int h, PlateSampling sampling) {
    const PreparedSize size = prepared_size(width_, height_, w, h);
    const bool full_size = size.width == width_ && size.height == height_;
    if (full_size || sampling == PlateSampling::Full) return {full_pixels()};
    const SampledPlate sampled{nullptr, static_cast<double>(size.width) / width_,
                               static_cast<double>(size.height) / height_};
    for (const auto& held : copies_) {
        auto copy = held.lock();
        if (copy && copy->width() == size.width && copy->height() == size.height) {
            return {std::move(copy), sampled.x_scale, sampled.y_scale};
        }
    }
    const gfx::Surface& painting = *full_pixels();
    std::erase_if(copies_, [](const auto& held) { return held.expired(); });
    gfx::Surface prepared =
        gfx::scale(painting.view(), size.width, size.height, gfx::ScaleFilter::Smooth);
    gfx::sharpen(prepared, COPY_SHARPEN);
    auto copy = std::make_shared<const gfx::Surface>(std::move(prepared));
    copies_.push_back(copy);
    return {std::move(copy), sampled.x_scale, sampled.y_scale};
}

}  // namespace ravelmoor
