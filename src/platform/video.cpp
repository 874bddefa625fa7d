#include "platform/video.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

#include "platform/display.h"
#include "platform/x11_monitors.h"

namespace ravelmoor {

VideoSession::VideoSession() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error("cannot start SDL video: " + sdl_reason());
    }
}

VideoSession::~VideoSession() { SDL_Quit(); }

void set_video_hint(VideoHint hint, const std::string& value, HintPriority priority) {
    const char* name = nullptr;
    switch (hint) {
        case VideoHint::VideoDriver:
            name = SDL_HINT_VIDEODRIVER;
            break;
        case VideoHint::NoSignalHandlers:
            name = SDL_HINT_NO_SIGNAL_HANDLERS;
            break;
        case VideoHint::AllowScreensaver:
            name = SDL_HINT_VIDEO_ALLOW_SCREENSAVER;
            break;
        case VideoHint::FramebufferAcceleration:
            name = SDL_HINT_FRAMEBUFFER_ACCELERATION;
            break;
        case VideoHint::MouseFocusClickthrough:
            name = SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH;
            break;
    }
    SDL_SetHintWithPriority(
        name, value.c_str(),
        priority == HintPriority::Override ? SDL_HINT_OVERRIDE : SDL_HINT_NORMAL);
}

std::string current_video_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

void hide_cursor() { SDL_ShowCursor(SDL_DISABLE); }

std::vector<int> distinct_monitors() {
    const int monitors = SDL_GetNumVideoDisplays();
    std::vector<MonitorArea> seen;
    std::vector<int> chosen;
    for (int index = 0; index < monitors; ++index) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(index, &bounds) != 0) continue;
        const MonitorArea area{bounds.x, bounds.y, bounds.w, bounds.h};
        if (std::find(seen.begin(), seen.end(), area) != seen.end()) continue;
        seen.push_back(area);
        chosen.push_back(index);
    }
    return chosen;
}

}  // namespace ravelmoor
