#include "camera/plate_painting.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "camera/gallop_plate.h"
#include "gfx/image_io.h"
#include "gfx/path_text.h"
#include "gfx/scale.h"

namespace ravelmoor {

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
    gfx::Surface pixels = gfx::load_opaque_image(path);
    if (pixels.width() < 2 || pixels.height() < 2) {
        throw std::runtime_error(gfx::printable_path(path) +
                                 ": painting smaller than 2 x 2 pixels");
    }
    return PlatePainting(std::move(pixels));
}

PlatePainting PlatePainting::of(gfx::Surface pixels) {
    if (pixels.width() < 2 || pixels.height() < 2) {
        throw std::runtime_error("painting smaller than 2 x 2 pixels");
    }
    return PlatePainting(std::move(pixels));
}

PlatePainting PlatePainting::located() {
    const auto path = find_plate();
    if (!path) throw PlateNotFound();
    return load(*path);
}

SampledPlate PlatePainting::for_screen(int w, int h, PlateSampling sampling) {
    const PreparedSize size = prepared_size(width_, height_, w, h);
    const bool full_size = size.width == width_ && size.height == height_;
    if (!full_ && (full_size || sampling == PlateSampling::Full)) {
        throw std::logic_error("the painting was released before every camera took its pixels");
    }
    if (full_size || sampling == PlateSampling::Full) return {full_};
    const SampledPlate sampled{nullptr, static_cast<double>(size.width) / width_,
                               static_cast<double>(size.height) / height_};
    for (const auto& held : copies_) {
        auto copy = held.lock();
        if (copy && copy->width() == size.width && copy->height() == size.height) {
            return {std::move(copy), sampled.x_scale, sampled.y_scale};
        }
    }
    if (!full_) {
        throw std::logic_error("the painting was released before every camera took its pixels");
    }
    std::erase_if(copies_, [](const auto& held) { return held.expired(); });
    auto copy = std::make_shared<const gfx::Surface>(
        gfx::scale(full_->view(), size.width, size.height, gfx::ScaleFilter::Smooth));
    copies_.push_back(copy);
    return {std::move(copy), sampled.x_scale, sampled.y_scale};
}

}  // namespace ravelmoor
