#pragma once

// SDL's video as the saver and the capture start it: the settings given
// before it starts, the driver it chose, the cursor and the monitors. Which
// settings a run gives is the caller's choice.

#include <string>
#include <vector>

namespace ravelmoor {

// Starts SDL's video and events on construction and shuts SDL down on
// destruction; throws if SDL cannot start.
class VideoSession {
  public:
    VideoSession();
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
};

// The SDL settings a run may give.
enum class VideoHint {
    VideoDriver,              // the drivers SDL may try, in order
    NoSignalHandlers,         // "1": SDL installs no signal handlers of its own
    AllowScreensaver,         // "1": the monitor may still blank
    FramebufferAcceleration,  // "0": frames go to the driver's own framebuffer
    MouseFocusClickthrough,   // "1": the click that focuses a window is still a click
};

// Normal: the environment's value wins; Override: this one does.
enum class HintPriority { Normal, Override };

void set_video_hint(VideoHint hint, const std::string& value,
                    HintPriority priority = HintPriority::Normal);

// The name of the driver SDL's video runs on ("x11", "wayland", ...), or
// empty when it has not started.
std::string current_video_driver();

void hide_cursor();

// The monitors SDL reports, one index for each distinct area: mirrored
// outputs show the same pixels, and a window apiece would only draw them
// twice.
std::vector<int> distinct_monitors();

}  // namespace ravelmoor
