// Golden frames: the whole scene over the generated test painting, drawn as
// the capture draws it (60 frames a second from t = 0), at moments chosen so
// that every layer, the veil's rise and peak and the wrap of the camera's
// cycle are on them; compared bit for bit with the PNGs in tests/golden/.
//
// After an intended change to the look, regenerate them, look at them, and
// commit them with the change:
//
//   RAVELMOOR_UPDATE_GOLDEN=1 ./build/ravelmoor_tests --gtest_filter='GoldenFrameTest.*'

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/image_io.h"
#include "gfx/random.h"
#include "scene/scene.h"
#include "support/frame_interval.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::same_pixels;
using testing_support::TestPlate;

constexpr int CAPTURE_RATE = 60;  // frames per second
// Seeds the process-wide generator, the one source of a leaf's re-entry point.
constexpr std::uint32_t PROCESS_RANDOM_SEED = 8;

struct GoldenFrame {
    double t;          // seconds
    const char* what;  // why this moment
};

struct GoldenRun {
    int w;
    int h;
    std::vector<GoldenFrame> frames;  // in time order
};

bool updating() {
    const char* update = std::getenv("RAVELMOOR_UPDATE_GOLDEN");
    return update != nullptr && std::string_view(update) == "1";
}

std::string frame_name(int w, int h, double t) {
    std::string seconds = std::to_string(t);
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (seconds.back() == '.') seconds.pop_back();
    return "scene_" + std::to_string(w) + "x" + std::to_string(h) + "_" + seconds + "s.png";
}

void expect_golden(const gfx::Surface& screen, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(RAVELMOOR_GOLDEN_DIR) / name;
    if (updating()) {
        gfx::save_png(screen, golden);
        std::cout << "wrote " << golden.string() << '\n';
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden))
        << golden << " is missing; RAVELMOOR_UPDATE_GOLDEN=1 writes it";
    const auto result = same_pixels(screen, gfx::load_opaque_image(golden));
    if (!result) {
        const auto actual = std::filesystem::path(RAVELMOOR_BUILD_DIR) / "golden-actual";
        std::filesystem::create_directories(actual);
        gfx::save_png(screen, actual / name);
        ADD_FAILURE() << name << ": " << result.message() << "; this frame is in "
                      << (actual / name).string();
    }
}

void check_run(const GoldenRun& run) {
    const double dt = 1.0 / CAPTURE_RATE;
    const testing_support::FrameInterval interval(dt);
    gfx::process_random() = gfx::Random(PROCESS_RANDOM_SEED);
    const TestPlate painting;
    Scene scene(run.w, run.h, painting.decoded());
    const gfx::Surface screen = gfx::Surface::create(run.w, run.h, gfx::PixelFormat::Opaque);
    int frame = 0;
    for (const GoldenFrame& golden : run.frames) {
        SCOPED_TRACE(golden.what);
        const auto last = static_cast<int>(std::lround(golden.t * CAPTURE_RATE));
        for (; frame <= last; ++frame) scene.step(screen, frame * dt);
        expect_golden(screen, frame_name(run.w, run.h, golden.t));
    }
}

TEST(GoldenFrameTest, SmallScreenThroughTheFogBurstAndTheWrap) {
    check_run({160,
               90,
               {{3, "the push-in, every layer over the painting"},
                {31.5, "the veil rising over the deep view"},
                {37, "after the wrap, leaves that re-entered at the top"}}});
}

TEST(GoldenFrameTest, LargerScreenAtThePushInAndTheVeilsPeak) {
    check_run(
        {320, 180, {{10, "deep in the push-in"}, {33, "the veil's peak over the fresh view"}}});
}

}  // namespace
}  // namespace ravelmoor
