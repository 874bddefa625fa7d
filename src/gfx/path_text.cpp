#include "gfx/path_text.h"

namespace gfx {

std::string printable_path(const std::filesystem::path& path) {
    constexpr char HEX_DIGITS[] = "0123456789abcdef";
    const std::string& bytes = path.native();
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += HEX_DIGITS[byte >> 4];
            text += HEX_DIGITS[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace gfx
