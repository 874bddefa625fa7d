#pragma once

// The interactive saver: the scene on the display, paced to FPS frames a
// second.
//
// Fullscreen, every monitor gets a borderless window of its own with a scene
// of its own at that monitor's size, so the painting keeps its shape on
// each; monitors that mirror each other share one window, and a tiled panel
// (two outputs the X server reports as one monitor) gets one. The windows
// follow the monitors while the saver runs: a monitor whose mode changes
// gets its scene rebuilt at the new size, one switched on (or plugged in,
// the screen growing for it) gets a window, one switched off loses its
// window, and when none is left the run ends with status 0. A monitor that
// stays as it was keeps its window and scene.
// Windowed, one 1100 × 640 window. Either ends when the user presses a key,
// clicks or moves the pointer (see exit_rules.h) in any of the windows; the
// frame in which that input arrives is still drawn and shown. A window that
// nobody can see (hidden, minimised, or wholly covered on X11) is not drawn
// until it shows again.
//
// As the desktop's background (X11 alone), every monitor gets a window of its
// own as fullscreen, following the monitors the same way, but below every
// other window, on every workspace and never given the keyboard; the cursor
// stays, no input ends it, it waits when no monitor is left, and a monitor
// whose window the others wholly cover is not drawn until part of it shows
// again.
//
// In a host's window (a screen locker's or a screensaver daemon's) the host
// owns the input, so none ends the run; the scene is rebuilt whenever the host
// resizes the window, and the cursor is left alone.
//
// With show_fps, each window shows a frame-rate readout (fps_readout.h).
//
// Every mode stops at once on SIGTERM, SIGINT, SIGHUP or SIGUSR1, and ends
// with status 0 when the window it draws into is destroyed under it. After a
// signal the fullscreen and windowed savers end with status 0; in a host's
// window SIGTERM, SIGINT and SIGHUP then end the process by the signal's
// default action, as hosts expect of their savers, and SIGUSR1 (a locker's
// "start afresh") ends it with status 0.
//
// Failures to open the display are thrown: "no display (…)" when no display
// server answers, rather than SDL's fall-back to drivers that draw nowhere
// (which only SDL_VIDEODRIVER can choose).

#include <chrono>
#include <string>

#include "platform/connection_watch.h"

namespace ravelmoor {

enum class SaverWindow { Fullscreen, Windowed, Host, Desktop };

struct SaverTarget {
    SaverWindow window = SaverWindow::Fullscreen;
    unsigned long host_window = 0;   // the X window's id, for SaverWindow::Host
    std::string host_window_name{};  // how the user named it, for messages
    bool show_fps = false;           // the frame-rate readout in each window
    // How long the display server may take to answer the first connection.
    std::chrono::milliseconds display_answer_limit = DISPLAY_ANSWER_LIMIT;
};

inline constexpr int WINDOW_X = 60;     // desktop pixels
inline constexpr int WINDOW_Y = 40;     // desktop pixels
inline constexpr int WINDOW_W = 1100;   // pixels
inline constexpr int WINDOW_H = 640;    // pixels
inline constexpr double MAX_DT = 0.05;  // seconds: a slow frame moves things at most this far

int run_saver(const SaverTarget& target = {});

// The frame interval dt for a frame that took `elapsed` whole milliseconds:
// that time in seconds, at least 0 (a clock that went back) and at most
// MAX_DT (a slow frame, or a process stopped for days).
double saver_dt(std::chrono::milliseconds elapsed);

}  // namespace ravelmoor
