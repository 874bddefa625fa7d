#include "camera/gallop_plate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/image_io.h"
#include "gfx/surface.h"
#include "support/temporary_directory.h"

namespace ravelmoor {
namespace {

namespace fs = std::filesystem;

// A painting whose every pixel tells where it came from, so a view can be
// traced back to the crop it was cut from.
gfx::Surface coordinate_painting(int width, int height) {
    gfx::Surface painting = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            painting.set_pixel(x, y,
                               {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4)), 255});
        }
    }
    return painting;
}

// A camera over a painting made in memory, taken over as the program takes
// over the one it loads.
GallopPlate camera(int w, int h, gfx::Surface painting) {
    return GallopPlate(w, h, PlatePainting::of(std::move(painting)));
}

struct FrameCase {
    double t;
    Crop crop;
    double veil;
};

// A 1280 × 720 screen over a 1920 × 1080 painting, through the first cycle.
TEST(GallopPlateTest, CropsAndVeilThroughTheFirstCycle) {
    const FrameCase cases[] = {
        {0.0, {50, 0, 1870, 1051}, 0.0},          {30.0, {235, 47, 1524, 857}, 0.0},
        {31.5, {246, 52, 1509, 849}, 0.70710678}, {33.0, {90, 0, 1827, 1028}, 1.0},
        {36.0, {57, 0, 1863, 1048}, 0.0},
    };
    GallopPlate plate = camera(1280, 720, coordinate_painting(1920, 1080));
    gfx::Surface screen = gfx::Surface::create(1280, 720, gfx::PixelFormat::Opaque);
    for (const FrameCase& frame : cases) {
        SCOPED_TRACE(frame.t);
        EXPECT_NEAR(plate.step(screen, frame.t), frame.veil, 1e-6);
        EXPECT_EQ(plate.crop(), frame.crop);
    }
}

TEST(GallopPlateTest, LanternMapsThroughTheCrop) {
    GallopPlate plate = camera(1280, 720, coordinate_painting(1920, 1080));
    // Before any frame the whole painting is the crop.
    EXPECT_DOUBLE_EQ(plate.to_screen(0.38, 0.172).x, 0.38 * 1280);
    EXPECT_DOUBLE_EQ(plate.to_screen(0.38, 0.172).y, 0.172 * 720);

    gfx::Surface screen = gfx::Surface::create(1280, 720, gfx::PixelFormat::Opaque);
    plate.step(screen, 0.0);
    const ScreenPoint lantern = plate.to_screen(LANTERN_P.x, LANTERN_P.y);
    EXPECT_NEAR(lantern.x, 465.18, 0.005);
    EXPECT_NEAR(lantern.y, 127.26, 0.005);
    const ScreenPoint moon = plate.moon_screen();
    const ScreenPoint expected = plate.to_screen(MOON_C.x, MOON_C.y);
    EXPECT_EQ(moon.x, expected.x);
    EXPECT_EQ(moon.y, expected.y);
    // Points outside the crop map outside the screen, unclamped.
    EXPECT_LT(plate.to_screen(0.0, 0.0).x, 0.0);
}

TEST(GallopPlateTest, CropSizeAtTheCycleLandmarkZooms) {
    struct ZoomCase {
        double zoom;
        int cw;
        int ch;
    };
    const ZoomCase cases[] = {
        {1.03, 1864, 1048},
        {1.255, 1529, 860},
        {1.2775, 1502, 845},
        {1.0525, 1824, 1026},
        {1.075, 1786, 1004},
        // At or below a zoom of 1 the crop is held to the painting.
        {1.0, 1920, 1080},
        {0.5, 1920, 1080},
    };
    GallopPlate plate = camera(1280, 720, coordinate_painting(1920, 1080));
    for (const ZoomCase& zoom : cases) {
        SCOPED_TRACE(zoom.zoom);
        plate._view(zoom.zoom, 0.0);
        EXPECT_EQ(plate.crop().cw, zoom.cw);
        EXPECT_EQ(plate.crop().ch, zoom.ch);
        EXPECT_GE(plate.crop().cx, 0);
        EXPECT_GE(plate.crop().cy, 0);
        EXPECT_LE(plate.crop().cx + plate.crop().cw, 1920);
        EXPECT_LE(plate.crop().cy + plate.crop().ch, 1080);
    }
}

TEST(GallopPlateTest, NegativeTimeFallsInTheCycle) {
    GallopPlate plate = camera(1280, 720, coordinate_painting(1920, 1080));
    gfx::Surface screen = gfx::Surface::create(1280, 720, gfx::PixelFormat::Opaque);
    // -3 s is 33 s into a cycle: the veil's peak.
    EXPECT_NEAR(plate.step(screen, -3.0), 1.0, 1e-9);
    // -36 s is the start of a cycle: no veil.
    EXPECT_EQ(plate.step(screen, -36.0), 0.0);
    // -1e-300 s rounds to a whole cycle; it must still be read as the cycle's start.
    EXPECT_EQ(plate.step(screen, -1e-300), 0.0);
}

TEST(GallopPlateTest, VeilDrawnOnlyAboveOnePercent) {
    GallopPlate plate = camera(64, 36, gfx::Surface::create(64, 36, gfx::PixelFormat::Opaque));
    gfx::Surface screen = gfx::Surface::create(64, 36, gfx::PixelFormat::Opaque);
    struct VeilCase {
        double t;
        double strength;
        gfx::Rgba pixel;
    };
    // The veil (198, 208, 222) over black at alpha int(120 * strength).
    const VeilCase cases[] = {
        {29.0, 0.0, {0, 0, 0, 255}},
        {30.0, 0.0, {0, 0, 0, 255}},
        {30.01, std::sin(M_PI * 0.01 / 6), {0, 0, 0, 255}},
        {31.5, std::sin(M_PI / 4), {65, 69, 73, 255}},  // alpha 84
        {33.0, 1.0, {93, 98, 104, 255}},                // alpha 120
        {35.99, std::sin(M_PI * 5.99 / 6), {0, 0, 0, 255}},
    };
    for (const VeilCase& frame : cases) {
        SCOPED_TRACE(frame.t);
        EXPECT_NEAR(plate.step(screen, frame.t), frame.strength, 1e-9);
        EXPECT_EQ(screen.pixel(10, 10), frame.pixel);
        EXPECT_EQ(screen.pixel(63, 35), frame.pixel);
    }
}

TEST(GallopPlateTest, CropOfTheScreensSizeIsCopiedUnscaled) {
    // 1600 × 900 on 1280 × 720: s = 0.8, and at zoom 1.2495 the crop is 1280 × 720.
    GallopPlate plate = camera(1280, 720, coordinate_painting(1600, 900));
    gfx::Surface view = gfx::Surface::create(1280, 720, gfx::PixelFormat::Opaque);
    plate._view(1.2495, 0.0);
    plate.draw(view, view.view().bounds());
    const Crop crop = plate.crop();
    ASSERT_EQ(crop.cw, 1280);
    ASSERT_EQ(crop.ch, 720);
    const gfx::Surface expected = coordinate_painting(1600, 900);
    for (const auto& [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 719}, {1279, 719}, {640, 360}}) {
        EXPECT_EQ(view.pixel(x, y), expected.pixel(crop.cx + x, crop.cy + y));
    }
}

TEST(GallopPlateTest, ScaledViewFillsTheScreenFromTheCrop) {
    GallopPlate plate = camera(1280, 720, coordinate_painting(1920, 1080));
    gfx::Surface screen = gfx::Surface::create(1280, 720, gfx::PixelFormat::Opaque);
    screen.fill(gfx::Rgba{255, 0, 255, 255});
    plate.step(screen, 10.0);
    const Crop crop = plate.crop();
    // The view's corners come from the crop's corners (red carries x, green y, low bits).
    const gfx::Rgba top_left = screen.pixel(0, 0);
    const gfx::Rgba bottom_right = screen.pixel(1279, 719);
    EXPECT_NEAR(top_left.r, crop.cx & 0xFF, 1);
    EXPECT_NEAR(top_left.g, crop.cy & 0xFF, 1);
    EXPECT_NEAR(bottom_right.r, (crop.cx + crop.cw - 1) & 0xFF, 1);
    EXPECT_NEAR(bottom_right.g, (crop.cy + crop.ch - 1) & 0xFF, 1);
}

TEST(GallopPlateTest, UnusablePaintingsAreRefusedNamingTheFile) {
    const testing_support::TemporaryDirectory directory;
    const fs::path not_png = directory.path() / "not_an_image.png";
    std::ofstream(not_png) << "this is not an image";
    const fs::path tiny = directory.path() / "tiny.png";
    gfx::save_png(gfx::Surface::create(1, 5, gfx::PixelFormat::Opaque), tiny);
    const fs::path folder = directory.path() / "folder.png";
    fs::create_directory(folder);
    for (const fs::path& path : {not_png, tiny, folder}) {
        SCOPED_TRACE(path);
        try {
            GallopPlate plate(64, 36, path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(path.filename().string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace ravelmoor
