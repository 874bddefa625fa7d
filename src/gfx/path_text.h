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

// The path's bytes with each control character written as a C escape (\n,
// \t, \r, or \xHH per byte) and each backslash doubled, so the text reads
// back unambiguously. Control characters are the C0 ones (below 0x20), DEL
// (0x7F) and the C1 ones (U+0080 to U+009F): in UTF-8 the pairs C2 80 to
// C2 9F, and the bytes 0x80 to 0x9F that are no part of a well-formed UTF-8
// character. Every other byte is kept as it is.
std::string printable_path(const std::filesystem::path& path);

// The text with its control characters escaped as printable_path does;
// backslashes are kept as they are, so text already made printable stays the
// same.
std::string printable_text(std::string_view text);

}  // namespace gfx
