#pragma once

// The plate camera: the painting under a camera that pushes in on the rider
// over a 36-second cycle, bobs and sways with the gallop, and bursts through a
// fog bank (a pale veil, and a jump back to a wide view) in each cycle's last
// seconds. Layers anchored to the painting map plate coordinates to the
// screen through the crop of the latest frame with to_screen.

#include <filesystem>
#include <memory>

#include "camera/camera_cycle.h"
#include "camera/plate_anchors.h"
#include "camera/plate_painting.h"
#include "gfx/scale.h"
#include "gfx/surface.h"

namespace ravelmoor {

inline constexpr gfx::Rgb VEIL_COLOR{198, 208, 222};

struct ScreenPoint {
    double x;
    double y;
};

struct Crop {
    int cx;
    int cy;
    int cw;
    int ch;
    constexpr bool operator==(const Crop&) const = default;
};

class GallopPlate {
  public:
    // Uses the painting at `plate_path`; throws std::runtime_error if it cannot
    // be used.
    GallopPlate(int w, int h, const std::filesystem::path& plate_path);
    // Samples a painting decoded before, sharing it with other cameras.
    GallopPlate(int w, int h, PlatePainting& painting,
                PlateSampling sampling = PlateSampling::Prepared);
    // Takes the painting over: its full-size pixels are let go of here, so
    // that only the copy for this screen outlives the camera's construction
    // (unless the screen needs the painting itself).
    GallopPlate(int w, int h, PlatePainting&& painting,
                PlateSampling sampling = PlateSampling::Prepared);

    // Draws this frame's picture over the whole screen; returns the veil
    // strength. The same as advance(t), then draw over the whole screen.
    double step(const gfx::SurfaceView& screen, double t);
    // Fixes this frame's crop and veil for frame time t; returns the veil
    // strength. Draws nothing.
    double advance(double t);
    // Draws the rows of `band` (a full-width rectangle of the screen) of the
    // picture fixed by the latest advance, with its veil.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band);
    ScreenPoint to_screen(double nx, double ny) const;
    ScreenPoint moon_screen() const;

    // Sets the crop of the view at zoom z and time t, which draw then scales
    // to the screen. Meant for advance alone; public so that the crop at a
    // given zoom can be checked.
    void _view(double z, double t);

    const Crop& crop() const { return crop_; }
    int plate_width() const { return pw_; }
    int plate_height() const { return ph_; }
    // What the frames are cut from: the painting itself, or a copy prepared
    // for this screen.
    const gfx::SurfaceView& sampled() const { return sampled_->view(); }
    // The crop of the latest frame in the pixels of sampled().
    gfx::SourceArea sampled_crop() const;

  private:
    // Samples `sampled`, cut for this screen from a pw × ph painting.
    GallopPlate(int w, int h, int pw, int ph, SampledPlate sampled);
    // The rows of `band` of the crop's view with the veil at `veil_alpha`
    // (0: none) laid over it, written into `out`.
    void compose(const gfx::SurfaceView& out, const gfx::Rect& band, std::uint8_t veil_alpha);

    // Every frame's crop is cut from these pixels, the painting or its copy,
    // which x_scale_ and y_scale_ map the painting's pixels into.
    std::shared_ptr<const gfx::Surface> sampled_;
    double x_scale_;
    double y_scale_;
    bool prepared_;
    int pw_;
    int ph_;
    int w_;
    int h_;
    double s_;
    Crop crop_;
    std::uint8_t veil_alpha_ = 0;  // this frame's veil; 0 when none is drawn
    // Keeps the scaling tables and scratch row from frame to frame.
    gfx::Scaler scaler_;
};

}  // namespace ravelmoor
