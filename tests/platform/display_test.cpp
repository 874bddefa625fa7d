#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/sdl_window.h"
#include "platform/video.h"

namespace ravelmoor {
namespace {

constexpr gfx::Rgb FILL{10, 20, 30};
constexpr std::uint32_t FILL_WORD = 0x0A141E;  // RGB888, top byte not compared

std::uint32_t window_pixel(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
}

class DisplayTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    VideoSession video_;
};

// SDL fails some calls without setting its error (a driver with no software
// framebuffer); the message must still give a reason.
TEST_F(DisplayTest, ReasonIsNeverEmpty) {
    SDL_SetError("%s", "no such window");
    EXPECT_EQ(sdl_reason(), "no such window");
    SDL_ClearError();
    EXPECT_EQ(sdl_reason(), "SDL gave no reason");
    EXPECT_EQ(sdl_reason("the driver has no framebuffer"), "the driver has no framebuffer");
}

TEST_F(DisplayTest, SceneDrawsStraightIntoTheWindowSurface) {
    Display display = Display::open_capture(8, 6);
    const gfx::SurfaceView screen = display.begin_frame();
    ASSERT_EQ(screen.width(), 8);
    ASSERT_EQ(screen.height(), 6);
    screen.fill(FILL);
    display.end_frame(Presentation::Present);
    SDL_Surface* surface = SdlAccess::window_surface(display);
    EXPECT_EQ(static_cast<void*>(screen.row(0)), surface->pixels);
    EXPECT_EQ(window_pixel(surface, 7, 5), FILL_WORD);
}

// A window manager may resize the window under the saver; the scene keeps
// its size, and what fits is copied into the window's new surface.
TEST_F(DisplayTest, WindowThatChangedSizeGetsTheOverlap) {
    Display display = Display::open_capture(8, 6);
    display.begin_frame();
    display.end_frame(Presentation::Keep);
    SDL_SetWindowSize(SdlAccess::window(display), 5, 9);
    const gfx::SurfaceView screen = display.begin_frame();
    ASSERT_EQ(screen.width(), 8);
    ASSERT_EQ(screen.height(), 6);
    screen.fill(FILL);
    display.end_frame(Presentation::Present);
    SDL_Surface* surface = SdlAccess::window_surface(display);
    ASSERT_EQ(surface->w, 5);
    ASSERT_EQ(surface->h, 9);
    EXPECT_NE(static_cast<void*>(screen.row(0)), surface->pixels);
    EXPECT_EQ(window_pixel(surface, 4, 5), FILL_WORD);  // inside the overlap
    EXPECT_EQ(window_pixel(surface, 4, 6), 0u);         // below the scene's 6 rows
}

// A host resizes its window under the saver; once the frame follows the new
// size, the scene draws straight into the new window surface again, all of it.
TEST_F(DisplayTest, FrameFollowsTheWindowsNewSizeOnRequest) {
    Display display = Display::open_capture(8, 6);
    EXPECT_FALSE(display.follow_window_size());
    SDL_SetWindowSize(SdlAccess::window(display), 5, 9);
    ASSERT_TRUE(display.follow_window_size());
    EXPECT_FALSE(display.follow_window_size());
    const gfx::SurfaceView screen = display.begin_frame();
    ASSERT_EQ(screen.width(), 5);
    ASSERT_EQ(screen.height(), 9);
    screen.fill(FILL);
    display.end_frame(Presentation::Present);
    SDL_Surface* surface = SdlAccess::window_surface(display);
    EXPECT_EQ(static_cast<void*>(screen.row(0)), surface->pixels);
    EXPECT_EQ(window_pixel(surface, 4, 8), FILL_WORD);
}

}  // namespace
}  // namespace ravelmoor
