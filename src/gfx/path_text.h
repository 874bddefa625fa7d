#pragma once

// Paths as they appear in diagnostics. A file name may hold any byte but '/'
// and NUL, so a newline in it would split our one line in two and an escape
// sequence would reach the terminal; every message that names a path shows it
// through printable_path.

#include <filesystem>
#include <string>

namespace gfx {

// The path's bytes with each control character (below 0x20, and 0x7F) written
// as a C escape (\n, \t, \r, or \xHH) and each backslash doubled, so the text
// reads back unambiguously. Every other byte is kept as it is.
std::string printable_path(const std::filesystem::path& path);

}  // namespace gfx
