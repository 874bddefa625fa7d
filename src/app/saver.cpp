#include "app/saver.h"

#include <SDL.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/display.h"
#include "app/exit_rules.h"
#include "app/frame_limiter.h"
#include "app/interrupt_watch.h"
#include "app/version.h"
#include "camera/frame_interval.h"
#include "scene/scene.h"

namespace ravelmoor {

namespace {

// Xlib sets a window's UTF-8 caption (_NET_WM_NAME) only under a UTF-8
// character-type locale; under the default "C" one the em dash reaches the
// title bar garbled. Only LC_CTYPE changes, so numbers read as before.
void use_utf8_characters() {
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

Display open_display(SaverWindow window) {
    if (window == SaverWindow::Windowed) {
        // Replaces whatever the user had set, and is passed to SDL as well.
        const std::string position = std::to_string(WINDOW_X) + "," + std::to_string(WINDOW_Y);
        setenv("SDL_VIDEO_WINDOW_POS", position.c_str(), 1);
        return Display::open_window(window_caption(), WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H);
    }
    return Display::open_fullscreen(window_caption());
}

}  // namespace

double saver_dt(int elapsed_ms) { return std::min(MAX_DT, elapsed_ms / 1000.0); }

int run_saver(SaverWindow window) {
    use_utf8_characters();
    // A screensaver that kept the monitor awake would defeat its purpose.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Every pixel is drawn in software, so the frame goes straight to the
    // display server; left to itself SDL would route it through an OpenGL
    // texture (and recreate the window for it), which without a GPU only
    // adds a software-rendered copy per frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL drops a click that arrives with the window's focus; here every
    // click must end the run.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL's own handlers would turn Ctrl-C and SIGTERM into a quit event that
    // waits for the first frame, however long the painting takes to decode.
    // Until the frames begin those signals keep their default action instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SdlSession sdl(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_ShowCursor(SDL_DISABLE);
    Display display = open_display(window);
    Scene scene(display.width(), display.height());
    // Started after the scene is built, so building it counts in neither
    // the first dt nor any t.
    FrameLimiter clock;
    const double start = clock_seconds();
    ExitRules exit_rules;
    // From here on they end the run after the frame, like a quit request.
    const InterruptWatch interrupts;

    while (exit_rules.running() && interrupts.caught() == 0) {
        const int elapsed_ms = clock.tick(FPS);
        DT = saver_dt(elapsed_ms);
        const double t = clock_seconds() - start;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) exit_rules.observe(event, t);
        scene.step(display.begin_frame(), t);
        display.end_frame(Presentation::Present);
    }
    return 0;
}

}  // namespace ravelmoor
