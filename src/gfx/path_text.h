#pragma once

// Text from outside in our one-line diagnostics. A file name may hold any byte
// but '/' and NUL, and a library's error may quote an environment variable, so
// a newline in either would split the line in two and an escape sequence
// would reach the terminal. Every message that names a path shows it through
// printable_path; the program's last line of defence passes the whole
// message through printable_text.

#include <filesystem>
#include <string>
#include <string_view>

namespace gfx {

// The path's bytes with each control character (below 0x20, and 0x7F) written
// as a C escape (\n, \t, \r, or \xHH) and each backslash doubled, so the text
// reads back unambiguously. Every other byte is kept as it is.
std::string printable_path(const std::filesystem::path& path);

// The text with its control characters escaped as printable_path does;
// backslashes are kept as they are, so text already made printable stays the
// same.
std::string printable_text(std::string_view text);

}  // namespace gfx
