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
void check_usable(int width, int height, const std::string& name) {
    if (width < 2 || height < 2) {
        throw std::runtime_error(name + "painting smaller than 2 x 2 pixels");
    }
}

gfx::Surface usable(gfx::Surface pixels, const std::string& name) {
    check_usable(pixels.width(), pixels.height(), name);
    return pixels;
}

gfx::Surface sharpened(gfx::Surface copy) {
    gfx::sharpen(copy, COPY_SHARPEN);
    return copy;
}

// The name and key a sampled surface of `size` is kept under: a copy is
// told from the painting decoded whole by its size, and its key names what
// made it.
std::string kept_name(PreparedSize size) {
    return "plate-" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string kept_key(PreparedSize size, int pw, int ph) {
    std::string key = "pixels " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                      " of " + std::to_string(pw) + "x" + std::to_string(ph);
    if (size.width != pw || size.height != ph) {
        key += " smooth, sharpened " + std::to_string(COPY_SHARPEN);
    }
    return key;
}

}  // namespace

// The open file with its header read, ready to give its rows.
struct PlatePainting::Source {
    gfx::OpenFile file;
    std::unique_ptr<gfx::PngRows> rows;
};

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

PlatePainting::PlatePainting(std::shared_ptr<Source> source)
    : source_(std::move(source)),
      width_(source_->rows->width()),
      height_(source_->rows->height()) {}

PlatePainting PlatePainting::load(const std::filesystem::path& path) {
    PlatePainting painting = open(path);
    painting.full_pixels();
    return painting;
}

PlatePainting PlatePainting::open(const std::filesystem::path& path) {
    return open(gfx::open_image_file(path), path);
}

PlatePainting PlatePainting::open(gfx::OpenFile file, const std::filesystem::path& name) {
    auto source = std::make_shared<Source>();
    source->file = std::move(file);
    source->rows = std::make_unique<gfx::PngRows>(source->file.get(), name);
    check_usable(source->rows->width(), source->rows->height(), gfx::printable_path(name) + ": ");
    return PlatePainting(std::move(source));
}

void PlatePainting::release() {
    full_.reset();
    source_.reset();
}

PlatePainting PlatePainting::of(gfx::Surface pixels) {
    return PlatePainting(usable(std::move(pixels), ""));
}

const std::shared_ptr<const gfx::Surface>& PlatePainting::full_pixels() {
    if (full_) return full_;
    if (!source_) {
        throw std::logic_error("the painting was released before every camera took its pixels");
    }
    gfx::KeptRead kept = read_kept({width_, height_});
    if (kept.surface) {
        full_ = std::make_shared<const gfx::Surface>(std::move(*kept.surface));
    } else {
        full_ = std::make_shared<const gfx::Surface>(source_->rows->read_all());
        if (kept.keep) keep(*full_);
    }
    source_.reset();
    return full_;
}

gfx::KeptRead PlatePainting::read_kept(PreparedSize size) const {
    if (!kept_) return {std::nullopt, false};
    return gfx::read_kept_surface(*kept_, kept_name(size), kept_key(size, width_, height_),
                                  size.width, size.height);
}

void PlatePainting::keep(const gfx::Surface& sampled) const {
    if (!kept_) return;
    const PreparedSize size{sampled.width(), sampled.height()};
    gfx::keep_surface(*kept_, kept_name(size), kept_key(size, width_, height_), sampled);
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
    std::erase_if(copies_, [](const auto& held) { return held.expired(); });
    std::shared_ptr<const gfx::Surface> copy;
    gfx::KeptRead kept = read_kept(size);
    if (kept.surface) {
        copy = std::make_shared<const gfx::Surface>(std::move(*kept.surface));
    } else {
        const gfx::Surface& painting = *full_pixels();
        copy = std::make_shared<const gfx::Surface>(sharpened(
            gfx::scale(painting.view(), size.width, size.height, gfx::ScaleFilter::Smooth)));
        if (kept.keep) keep(*copy);
    }
    copies_.push_back(copy);
    return {std::move(copy), sampled.x_scale, sampled.y_scale};
}

SampledPlate PlatePainting::take_for_screen(int w, int h, PlateSampling sampling) {
    const PreparedSize size = prepared_size(width_, height_, w, h);
    const bool copied =
        (size.width != width_ || size.height != height_) && sampling == PlateSampling::Prepared;
    if (!copied || full_ || !source_ || source_->rows->interlaced()) {
        SampledPlate sampled = for_screen(w, h, sampling);
        release();
        return sampled;
    }
    const SampledPlate sampled{nullptr, static_cast<double>(size.width) / width_,
                               static_cast<double>(size.height) / height_};
    gfx::KeptRead kept = read_kept(size);
    if (kept.surface) {
        release();
        return {std::make_shared<const gfx::Surface>(std::move(*kept.surface)), sampled.x_scale,
                sampled.y_scale};
    }
    // Each row of the file is shrunk into the copy as it is decoded: the
    // same pixels as decoding whole and then scaling.
    gfx::Surface prepared =
        gfx::Surface::create_for_overwrite(size.width, size.height, gfx::PixelFormat::Opaque);
    gfx::PngRows& rows = *source_->rows;
    gfx::Scaler().scale_streamed(
        width_, height_, [&rows](std::uint32_t* row) { rows.read_row(row); }, prepared);
    release();
    auto copy = std::make_shared<const gfx::Surface>(sharpened(std::move(prepared)));
    if (kept.keep) keep(*copy);
    return {std::move(copy), sampled.x_scale, sampled.y_scale};
}

}  // namespace ravelmoor
