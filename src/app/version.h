#pragma once

// The product's name and version, and the pace of the interactive saver.

#include <string>
#include <string_view>

namespace ravelmoor {

inline constexpr std::string_view APP = "Ravelmoor";
inline constexpr std::string_view VERSION = "1.0";
inline constexpr std::string_view MAKER = "Tallowick";
inline constexpr int FPS = 30;  // frames a second the saver's loop is held to

// Written as UTF-8: the dash is U+2014.
inline constexpr std::string_view EM_DASH = "\xE2\x80\x94";

// "Ravelmoor 1.0 — Tallowick", without a line end.
inline std::string version_line() {
    std::string line(APP);
    line.append(" ").append(VERSION).append(" ").append(EM_DASH).append(" ").append(MAKER);
    return line;
}

// "Ravelmoor — Tallowick": the window's caption.
inline std::string window_caption() {
    std::string caption(APP);
    caption.append(" ").append(EM_DASH).append(" ").append(MAKER);
    return caption;
}

}  // namespace ravelmoor
