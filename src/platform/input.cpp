/*
 * Drains SDL's queue and turns each event by itself into at most one InputEvent, dropping the
 * rest. Pointer positions become desktop coordinates on the way.
 */
#include "platform/input.h"

#include <SDL.h>

#include <optional>

namespace ravelmoor {

namespace {

std::optional<InputEvent> input_of(const SDL_Event& event) {
    using Kind = InputEvent::Kind;
    switch (event.type) {
        // Repeats of a held key arrive as SDL_KEYDOWN too, so they count as presses.
        case SDL_KEYDOWN:
            return InputEvent{.kind = Kind::Key};
        case SDL_MOUSEBUTTONDOWN:
            return InputEvent{.kind = Kind::Button};
        case SDL_MOUSEWHEEL:
            return InputEvent{.kind = Kind::Wheel};
        case SDL_QUIT:
            return InputEvent{.kind = Kind::Quit};
        case SDL_MOUSEMOTION: {
            // SDL reports a motion relative to the window it happened in.
            InputEvent motion{
                .kind = Kind::PointerMotion, .x = event.motion.x, .y = event.motion.y};
            // With the window at (1920, 0), a motion to (10, 5) becomes (1930, 5). If SDL no
            // longer knows the window, the position stays relative to it.
            if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID)) {
                int x = 0;
                int y = 0;
                SDL_GetWindowPosition(window, &x, &y);
                motion.x += x;
                motion.y += y;
            }
            return motion;
        }
        case SDL_DISPLAYEVENT:
            if (event.display.event == SDL_DISPLAYEVENT_CONNECTED ||
                event.display.event == SDL_DISPLAYEVENT_DISCONNECTED) {
                return InputEvent{.kind = Kind::DisplayChange};
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

void take_input(std::vector<InputEvent>& events) {
    // Cleared even when nothing waits, so the last call's input is not weighed twice.
    events.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (const std::optional<InputEvent> input = input_of(event)) events.push_back(*input);
    }
}

}  // namespace ravelmoor
