#include "app/capture.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "gfx/image_io.h"
#include "gfx/path_text.h"
#include "gfx/random.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/installed_data.h"
#include "platform/interrupt_watch.h"
#include "platform/video.h"
#include "scene/scene.h"

namespace ravelmoor {

namespace {

// The shortest decimal form: 1 → "1", 31.5 → "31.5".
std::string shot_name(double time_stamp) {
    std::array<char, 32> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), time_stamp);
    return "frame_" + std::string(digits.data(), result.ptr) + "s.png";
}

void create_output_directory(const std::filesystem::path& out_dir) {
    if (out_dir.empty()) throw std::runtime_error("the capture directory's name is empty");
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
    if (!error && !std::filesystem::is_directory(out_dir, error)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        throw std::runtime_error("cannot create directory " + gfx::printable_path(out_dir) + ": " +
                                 error.message());
    }
}

// Writes into the working directory, the capture's own; a failure names the
// file as the user named its directory.
void save_shot(const gfx::SurfaceView& screen, const std::filesystem::path& out_dir,
               const std::string& name) {
    try {
        gfx::save_png(screen, name);
    } catch (const std::runtime_error& failure) {
        const std::string message = failure.what();
        const std::string named = gfx::printable_path(name);
        if (message.rfind(named, 0) != 0) throw;
        throw std::runtime_error(gfx::printable_path(out_dir / name) +
                                 message.substr(named.size()));
    }
}

}  // namespace

std::optional<int> capture_frame_count(double seconds) {
    const double frames = std::trunc(seconds * CAPTURE_FPS);
    if (!std::isfinite(frames) || frames < INT_MIN || frames > INT_MAX) return std::nullopt;
    return static_cast<int>(frames);
}

CapturePlan plan_capture(double seconds) {
    CapturePlan plan;
    plan.total = capture_frame_count(seconds).value();
    for (const double time_stamp : SHOT_TIMES) {
        if (time_stamp < seconds) {
            plan.shots.push_back(
                {static_cast<int>(CAPTURE_FPS * time_stamp), shot_name(time_stamp)});
        }
    }
    for (const Shot& shot : plan.shots) {
        if (shot.frame < plan.total) plan.drawn = shot.frame + 1;
    }
    return plan;
}

int run_capture(const std::filesystem::path& out_dir, double seconds, int w, int h) {
    if (w > MAX_CAPTURE_SIDE || h > MAX_CAPTURE_SIDE) {
        // The command line reads a side too long for an int as INT_MAX, so
        // the numbers are not repeated here.
        throw std::runtime_error("the capture size is too large (at most " +
                                 std::to_string(MAX_CAPTURE_SIDE) + "\xC3\x97" +
                                 std::to_string(MAX_CAPTURE_SIDE) + ")");
    }
    // The capture never reads SDL's event queue, where SDL's own handlers
    // would turn Ctrl-C into a quit event nobody sees. Until the frames
    // begin, Ctrl-C and SIGTERM keep their default action and end the
    // program at once, however long the painting takes to decode: nothing
    // has been written yet that could be left half done.
    set_video_hint(VideoHint::NoSignalHandlers, "1");
    // The frames only go to files. Where a user names a real driver, SDL
    // would otherwise reach the window's pixels through OpenGL, loading a
    // GL library and its drivers for nothing; only Wayland has no other way.
    set_video_hint(VideoHint::FramebufferAcceleration, "0");
    // An empty value counts as none: SDL would take it as "any driver" and
    // open a window on the user's display.
    set_when_unset("SDL_VIDEODRIVER", "dummy");
    VideoSession video;
    use_driver_framebuffer();
    Display display = Display::open_capture(w, h);
    Scene scene(w, h, located_plate());
    create_output_directory(out_dir);
    // The directory is looked up once: every frame goes into the one found
    // now, even if the name is moved or pointed elsewhere meanwhile.
    if (::chdir(out_dir.c_str()) != 0) {
        throw std::runtime_error("cannot enter directory " + gfx::printable_path(out_dir) + ": " +
                                 std::strerror(errno));
    }
    // From here on a signal is noted and acted on between frames, so that
    // every file written is whole.
    InterruptWatch interrupts;

    const CapturePlan plan = plan_capture(seconds);
    const double dt = 1.0 / CAPTURE_FPS;
    DT = dt;
    gfx::fix_process_random(CAPTURE_RANDOM_SEED);
    auto next_shot = plan.shots.begin();
    const auto interrupted = [&interrupts] {
        const int signal = interrupts.caught();
        if (signal != 0) std::cerr << "ravelmoor: capture interrupted\n";
        return signal;
    };
    for (int i = 0; i < plan.drawn; ++i) {
        if (const int signal = interrupted()) return 128 + signal;
        const gfx::SurfaceView screen = display.begin_frame();
        scene.step(screen, i * dt);
        // Shots are in frame order, so only the next one can match.
        if (next_shot != plan.shots.end() && next_shot->frame == i) {
            save_shot(screen, out_dir, next_shot->name);
            std::cout << "saved " << next_shot->name << std::endl;
            if (!std::cout) throw std::runtime_error("cannot write to standard output");
            ++next_shot;
        }
        display.end_frame(Presentation::Keep);
    }
    // A signal that came while the last file was written still counts.
    if (const int signal = interrupted()) return 128 + signal;
    return 0;
}

}  // namespace ravelmoor
