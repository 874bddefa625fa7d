// X errors weighed by the connection they arrive on: the watches' own
// connections beside SDL's, on an Xvfb of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "e2e/test_host.h"
#include "e2e/virtual_screen.h"
#include "platform/x11_host.h"

namespace ravelmoor {
namespace {

class X11ErrorsTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is not installed";
        screen_.emplace(640, 480);
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr) saved_display_ = display;
        setenv("DISPLAY", screen_->display().c_str(), 1);
        first_.emplace(screen_->display(), 64, 48);
        second_.emplace(screen_->display(), 64, 48);
    }
    void TearDown() override {
        if (saved_display_) {
            setenv("DISPLAY", saved_display_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

    std::optional<e2e::VirtualScreen> screen_;
    std::optional<std::string> saved_display_;
    std::optional<e2e::TestHost> first_;
    std::optional<e2e::TestHost> second_;
};

// Two watches on the one connection, as fullscreen opens one per monitor:
// each gets the news of its own window, whichever of them reads it off the
// connection. The later one closes, then the first one's window goes, so
// its own request about it fails: that error ends nothing.
TEST_F(X11ErrorsTest, ErrorOnOneOfTwoWatchesEndsNothing) {
    const XErrorWatch errors(0);
    XWatchConnection connection(std::chrono::seconds(5));
    XWindowVisibility first(connection, first_->window());
    std::optional<XWindowVisibility> second(std::in_place, connection, second_->window());
    EXPECT_TRUE(first.showing());
    EXPECT_TRUE(second->showing());
    second_->cover();
    first.showing();
    EXPECT_FALSE(second->showing()) << "the news went to the other watch only";
    EXPECT_TRUE(first.showing());
    second.reset();
    first_->destroy_window();
    EXPECT_TRUE(first.destroyed());
    EXPECT_FALSE(errors.window_lost());
}

// In a host's window: a side connection's error about another window is
// nobody's failure; one about the host's window is the host ending us.
TEST_F(X11ErrorsTest, SideConnectionErrorEndsTheRunOnlyWhenItNamesTheHostsWindow) {
    const XErrorWatch errors(first_->window());
    XWatchConnection connection(std::chrono::seconds(5));
    XWindowVisibility other(connection, second_->window());
    XWindowVisibility host(connection, first_->window());
    second_->destroy_window();
    EXPECT_TRUE(other.destroyed());
    EXPECT_FALSE(errors.window_lost());
    EXPECT_FALSE(host.destroyed());

    first_->destroy_window();
    EXPECT_TRUE(host.destroyed());
    EXPECT_TRUE(errors.window_lost());
}

}  // namespace
}  // namespace ravelmoor
