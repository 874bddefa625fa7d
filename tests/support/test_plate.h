#pragma once

// A small generated painting, held decoded in memory, for tests that need a
// plate camera or a scene. The painting has a different colour at every
// pixel, so a wrong crop or a misplaced layer shows in the pixels.
//
//   const TestPlate painting;
//   ravelmoor::GallopPlate plate = painting.camera(320, 180);
//   ravelmoor::Scene scene(320, 180, painting.decoded());

#include <gtest/gtest.h>

#include "camera/gallop_plate.h"
#include "camera/plate_painting.h"
#include "gfx/surface.h"
#include "support/generated_painting.h"

namespace ravelmoor::testing_support {

class TestPlate {
  public:
    explicit TestPlate(int width = 400, int height = 225)
        : painting_(PlatePainting::of(generated_painting(width, height))) {}

    // The painting every camera and scene made from this plate shares.
    PlatePainting& decoded() const { return painting_; }
    GallopPlate camera(int w, int h) const { return GallopPlate(w, h, painting_); }

  private:
    // Mutable because the painting keeps, inside, the copies it prepares for
    // each screen size; its pixels never change.
    mutable PlatePainting painting_;
};

// A screen and a plate camera over a TestPlate, the camera's crop set by one
// step at frame time `t`: where the layers that follow the camera are tested.
class CameraTest : public ::testing::Test {
  protected:
    CameraTest(int w, int h, double t)
        : screen_(gfx::Surface::create(w, h, gfx::PixelFormat::Opaque)),
          plate_(painting_.camera(w, h)) {
        plate_.step(screen_, t);
    }

    TestPlate painting_;
    gfx::Surface screen_;
    GallopPlate plate_;
};

// Every pixel of two surfaces of one size agrees; reports the first that does not.
inline ::testing::AssertionResult same_pixels(const gfx::SurfaceView& actual,
                                              const gfx::SurfaceView& expected) {
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const gfx::Rgba a = actual.pixel(x, y);
            const gfx::Rgba e = expected.pixel(x, y);
            if (a != e) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is (" << int{a.r} << ", " << int{a.g}
                       << ", " << int{a.b} << ", " << int{a.a} << "), expected (" << int{e.r}
                       << ", " << int{e.g} << ", " << int{e.b} << ", " << int{e.a} << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ravelmoor::testing_support
