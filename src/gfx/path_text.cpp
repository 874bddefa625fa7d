#include "gfx/path_text.h"

namespace gfx {

namespace {

bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

void append_escaped_control(std::string& text, char c) {
    constexpr char HEX_DIGITS[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            text += "\\x";
            text += HEX_DIGITS[byte >> 4];
            text += HEX_DIGITS[byte & 0xF];
            break;
    }
}

}  // namespace

std::string printable_path(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\\') {
            text += "\\\\";
        } else if (is_control(c)) {
            append_escaped_control(text, c);
        } else {
            text += c;
        }
    }
    return text;
}

std::string printable_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        if (is_control(c)) {
            append_escaped_control(text, c);
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace gfx
