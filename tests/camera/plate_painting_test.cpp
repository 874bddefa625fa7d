#include "camera/plate_painting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "camera/gallop_plate.h"
#include "gfx/image_io.h"
#include "gfx/scale.h"
#include "gfx/surface.h"
#include "support/temporary_directory.h"

namespace ravelmoor {
namespace {

namespace fs = std::filesystem;
using testing_support::TemporaryDirectory;

// Waves of 20 to 70 painting pixels running several ways, different in each
// channel: detail that both ways of sampling keep, and that moves visibly
// when a crop is misplaced by a pixel of the copy.
gfx::Surface wave_painting(int width, int height) {
    gfx::Surface painting = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    constexpr double TAU = 2 * std::numbers::pi;
    const auto channel = [](double value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            painting.set_pixel(
                x, y,
                {channel(128 + 60 * std::sin(TAU * x / 23.0) + 50 * std::sin(TAU * y / 61.0)),
                 channel(128 + 60 * std::sin(TAU * (x + y) / 37.0) + 40 * std::cos(TAU * x / 70.0)),
                 channel(128 + 70 * std::sin(TAU * (2 * x - y) / 53.0) +
                         40 * std::sin(TAU * y / 29.0)),
                 255});
        }
    }
    return painting;
}

// Mean and largest absolute difference over every colour channel.
struct Difference {
    double mean;
    int largest;
};

Difference difference(const gfx::SurfaceView& a, const gfx::SurfaceView& b) {
    double sum = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const gfx::Rgba p = a.pixel(x, y);
            const gfx::Rgba q = b.pixel(x, y);
            for (const int d : {p.r - q.r, p.g - q.g, p.b - q.b}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return {sum / (3.0 * a.width() * a.height()), largest};
}

// A frame from the prepared copy shows the painting's region as a frame from
// the painting itself does: mean channel difference at most 2.5 of 255, no
// channel more than 12 apart. The two differ by the copy's own filtering and
// sharpening (measured: mean up to 1.3, largest 8); a crop misplaced by one
// pixel of the copy differs by a mean of 10 or more and by 39 or more
// somewhere.
constexpr double MEAN_TOLERANCE = 2.5;
constexpr int LARGEST_TOLERANCE = 12;

bool close_enough(const Difference& d) {
    return d.mean <= MEAN_TOLERANCE && d.largest <= LARGEST_TOLERANCE;
}

class PlatePaintingTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        directory_ = new TemporaryDirectory();
        gfx::save_png(wave_painting(1920, 1080), path());
    }
    static void TearDownTestSuite() {
        delete directory_;
        directory_ = nullptr;
    }
    static fs::path path() { return directory_->path() / "plate.png"; }

    static TemporaryDirectory* directory_;
};

TemporaryDirectory* PlatePaintingTest::directory_ = nullptr;

TEST_F(PlatePaintingTest, PreparedFramesShowTheRegionTheFullPaintingShows) {
    PlatePainting painting = PlatePainting::load(path());
    // Screens a copy is made for: 16:9 like the painting, 4:3 and a portrait one.
    const std::pair<int, int> screens[] = {{640, 360}, {480, 360}, {270, 480}};
    // The cycle's start, its deepest zoom before the veil, under the veil
    // rising and at its peak (the fresh view), and just after the wrap.
    const double times[] = {0.0, 29.0, 32.2, 33.0, 36.2};
    for (const auto& [w, h] : screens) {
        GallopPlate prepared(w, h, painting);
        GallopPlate full(w, h, painting, PlateSampling::Full);
        ASSERT_LT(prepared.sampled().width(), painting.width());
        ASSERT_EQ(full.sampled().width(), painting.width());
        gfx::Surface from_copy = gfx::Surface::create(w, h, gfx::PixelFormat::Opaque);
        gfx::Surface from_painting = gfx::Surface::create(w, h, gfx::PixelFormat::Opaque);
        for (const double t : times) {
            EXPECT_DOUBLE_EQ(prepared.step(from_copy, t), full.step(from_painting, t));
            ASSERT_EQ(prepared.crop(), full.crop());
            const Difference d = difference(from_copy, from_painting);
            EXPECT_TRUE(close_enough(d)) << w << "x" << h << " at t = " << t << ": mean " << d.mean
                                         << ", largest " << d.largest;
        }
    }
}

TEST_F(PlatePaintingTest, AMisplacedCropInTheCopyFailsTheComparison) {
    // The comparison above must notice a wrong mapping of the crop into the
    // copy: each of these draws the copy through a mapping that is off.
    PlatePainting painting = PlatePainting::load(path());
    constexpr int W = 640;
    constexpr int H = 360;
    GallopPlate prepared(W, H, painting);
    GallopPlate full(W, H, painting, PlateSampling::Full);
    gfx::Surface expected = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
    gfx::Surface right = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
    gfx::Surface wrong = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
    for (const double t : {0.0, 29.0}) {
        full.step(expected, t);
        prepared.step(right, t);
        const gfx::SourceArea area = prepared.sampled_crop();
        const Crop crop = prepared.crop();
        const double kx = static_cast<double>(prepared.sampled().width()) / painting.width();
        const double ky = static_cast<double>(prepared.sampled().height()) / painting.height();
        struct Mapping {
            const char* what;
            gfx::SourceArea area;
        };
        const Mapping mappings[] = {
            {"one copy pixel left", {area.x - 1, area.y, area.width, area.height}},
            {"one copy pixel down", {area.x, area.y + 1, area.width, area.height}},
            {"one copy pixel wider", {area.x, area.y, area.width + 1, area.height}},
            {"axes swapped", {crop.cy * kx, crop.cx * ky, area.width, area.height}},
            {"whole copy pixels",
             {std::floor(area.x) + 1, std::floor(area.y), std::ceil(area.width),
              std::floor(area.height)}},
            {"not scaled into the copy", {area.x, area.y, crop.cw * 1.0, crop.ch * 1.0}},
        };
        ASSERT_TRUE(close_enough(difference(right, expected)));
        gfx::Scaler scaler;
        const auto copy_width = static_cast<double>(prepared.sampled().width());
        const auto copy_height = static_cast<double>(prepared.sampled().height());
        for (const Mapping& mapping : mappings) {
            // Kept on the copy, as any mapping must be; still misplaced.
            gfx::SourceArea area_on_copy = mapping.area;
            area_on_copy.width = std::min(area_on_copy.width, copy_width);
            area_on_copy.height = std::min(area_on_copy.height, copy_height);
            area_on_copy.x = std::clamp(area_on_copy.x, 0.0, copy_width - area_on_copy.width);
            area_on_copy.y = std::clamp(area_on_copy.y, 0.0, copy_height - area_on_copy.height);
            scaler.scale(prepared.sampled(), area_on_copy, wrong, {}, wrong.view().bounds());
            const Difference d = difference(wrong, expected);
            EXPECT_FALSE(close_enough(d)) << mapping.what << " at t = " << t << ": mean " << d.mean
                                          << ", largest " << d.largest;
        }
    }
}

TEST_F(PlatePaintingTest, CopyIsSizedForTheClosestCropAndNeverLarger) {
    struct Case {
        int pw, ph, w, h;
        PreparedSize size;
    };
    // The closest crop (zoom 1.3 at the pulse's peak) keeps at least the
    // screen's pixels; a painting no larger than that needs stays as it is.
    const Case cases[] = {
        {3840, 2160, 1920, 1080, {2509, 1412}},  // 3840 · 0.5 · 1.3065, rounded up
        {3840, 2160, 1280, 720, {1673, 941}},
        {3840, 2160, 3840, 2160, {3840, 2160}},
        {1920, 1080, 1920, 1080, {1920, 1080}},
        {1600, 900, 1280, 720, {1600, 900}},  // s = 0.8: 1.045 of the painting
        {3840, 2160, 1280, 1024, {2379, 1338}},
    };
    for (const Case& c : cases) {
        const PreparedSize size = prepared_size(c.pw, c.ph, c.w, c.h);
        EXPECT_EQ(size.width, c.size.width) << c.w << "x" << c.h;
        EXPECT_EQ(size.height, c.size.height) << c.w << "x" << c.h;
    }
    // At the deepest zoom the crop, mapped into the copy, is not smaller than the screen.
    PlatePainting painting = PlatePainting::load(path());
    for (const auto& [w, h] : {std::pair{640, 360}, {1280, 720}, {500, 500}}) {
        GallopPlate plate(w, h, painting);
        gfx::Surface screen = gfx::Surface::create(w, h, gfx::PixelFormat::Opaque);
        double narrowest = 1e9;
        for (double t = 28.0; t < 33.0; t += 0.05) {
            plate.step(screen, t);
            narrowest = std::min(narrowest, plate.sampled_crop().width / w);
            narrowest = std::min(narrowest, plate.sampled_crop().height / h);
        }
        EXPECT_GE(narrowest, 0.995) << w << "x" << h;
        EXPECT_LT(narrowest, 1.05) << w << "x" << h;
    }
}

TEST_F(PlatePaintingTest, ScreensShareOneDecodeAndOneCopyPerSize) {
    PlatePainting painting = PlatePainting::load(path());
    const std::weak_ptr<const gfx::Surface> full = painting.pixels();
    GallopPlate first(640, 360, painting);
    GallopPlate same_size(640, 360, painting);
    GallopPlate other_size(800, 600, painting);
    GallopPlate needs_it_all(1920, 1080, painting);
    EXPECT_EQ(first.sampled().row(0), same_size.sampled().row(0));
    EXPECT_NE(first.sampled().row(0), other_size.sampled().row(0));
    EXPECT_EQ(needs_it_all.sampled().row(0), full.lock()->row(0));
    EXPECT_TRUE(painting.holds_pixels());
}

TEST_F(PlatePaintingTest, CameraThatTakesThePaintingOverLetsGoOfTheFullPixels) {
    PlatePainting painting = PlatePainting::load(path());
    const std::weak_ptr<const gfx::Surface> full = painting.pixels();
    GallopPlate plate(640, 360, std::move(painting));
    EXPECT_FALSE(painting.holds_pixels());
    EXPECT_TRUE(full.expired()) << "the full-size painting outlived the camera's construction";
    const PreparedSize size = prepared_size(1920, 1080, 640, 360);
    EXPECT_EQ(plate.sampled().width(), size.width);
    EXPECT_EQ(plate.sampled().height(), size.height);
}

TEST_F(PlatePaintingTest, RebuiltForANewSizeFromTheFileAlone) {
    // A host's window resized: the scene, and with it the camera, is built
    // anew from the file, with a copy for the new size and no full painting.
    for (const auto& [w, h] : {std::pair{640, 360}, {1000, 750}, {300, 500}}) {
        const GallopPlate plate(w, h, path());
        const PreparedSize size = prepared_size(1920, 1080, w, h);
        EXPECT_EQ(plate.sampled().width(), size.width) << w << "x" << h;
        EXPECT_EQ(plate.sampled().height(), size.height) << w << "x" << h;
        EXPECT_LT(plate.sampled().width(), 1920);
    }
}

TEST_F(PlatePaintingTest, OpenedPaintingTakenOverGivesTheSameCopyWithoutTheFullPixels) {
    // The copy shrunk row by row from the file must be the copy made from the
    // decoded painting, to the byte; for the painting's own size, the full
    // pixels are decoded whole.
    PlatePainting loaded = PlatePainting::load(path());
    for (const auto& [w, h] : {std::pair{640, 360}, {480, 360}, {270, 480}, {1920, 1080}}) {
        PlatePainting opened = PlatePainting::open(path());
        EXPECT_EQ(opened.width(), 1920);
        EXPECT_EQ(opened.height(), 1080);
        EXPECT_FALSE(opened.holds_pixels()) << "opening decoded the pixels";
        const SampledPlate expected = loaded.for_screen(w, h);
        const SampledPlate taken = opened.take_for_screen(w, h);
        EXPECT_FALSE(opened.holds_pixels());
        EXPECT_DOUBLE_EQ(taken.x_scale, expected.x_scale);
        EXPECT_DOUBLE_EQ(taken.y_scale, expected.y_scale);
        ASSERT_EQ(taken.pixels->width(), expected.pixels->width()) << w << "x" << h;
        ASSERT_EQ(taken.pixels->height(), expected.pixels->height()) << w << "x" << h;
        EXPECT_EQ(difference(*taken.pixels, *expected.pixels).largest, 0) << w << "x" << h;
        EXPECT_THROW(opened.for_screen(w, h), std::logic_error);
    }
}

TEST_F(PlatePaintingTest, BrokenPixelDataInAnOpenedPaintingIsReportedWhenDecoded) {
    // The header is sound, so opening succeeds; the decode that needs the
    // pixels reports the file, whichever way it decodes.
    const fs::path broken = directory_->path() / "truncated.png";
    const auto bytes = fs::file_size(path());
    fs::copy_file(path(), broken, fs::copy_options::overwrite_existing);
    fs::resize_file(broken, bytes / 2);
    for (const bool whole : {false, true}) {
        PlatePainting opened = PlatePainting::open(broken);
        try {
            if (whole) {
                opened.for_screen(1920, 1080);
            } else {
                opened.take_for_screen(640, 360);
            }
            ADD_FAILURE() << "decoded half a file";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("truncated.png"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(PlatePainting::open(directory_->path() / "missing.png"), std::runtime_error);
}

// A copy some camera still holds is shared after the release; whatever needs
// the full-size pixels, a new copy or the painting itself, is refused.
TEST_F(PlatePaintingTest, ReleasedPaintingRefusesToPrepareMore) {
    PlatePainting painting = PlatePainting::load(path());
    const GallopPlate holding(640, 360, painting);
    painting.release();
    EXPECT_EQ(painting.for_screen(640, 360).pixels->row(0), holding.sampled().row(0));
    EXPECT_THROW(painting.for_screen(800, 600), std::logic_error);
    EXPECT_THROW(painting.for_screen(1920, 1080), std::logic_error);
    EXPECT_THROW(painting.for_screen(640, 360, PlateSampling::Full), std::logic_error);
}

}  // namespace
}  // namespace ravelmoor
