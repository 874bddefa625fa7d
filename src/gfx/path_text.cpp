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

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0.
std::size_t utf8_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80;   // the second byte's range, narrowed against overlong
    unsigned high = 0xBF;  // forms, surrogates and code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// C1 control characters (U+0080 to U+009F) act on many terminals as their
// escape-sequence equivalents: in UTF-8 as the pair C2 80..9F, in 8-bit
// terminals as the single bytes 80..9F. Both are escaped byte by byte; bytes
// 80..9F that belong to another well-formed character are kept.
std::string escaped(std::string_view bytes, bool double_backslashes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' && double_backslashes) {
            text += "\\\\";
        } else if (is_control(c)) {
            append_escaped_control(text, c);
        } else if (byte >= 0x80) {
            const std::size_t length = utf8_length(bytes, at);
            const bool c1 = length == 2
                                ? byte == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) <= 0x9F
                                : length == 0 && byte <= 0x9F;
            if (c1) {
                const std::size_t escaped_bytes = length == 2 ? 2 : 1;
                for (std::size_t i = 0; i < escaped_bytes; ++i) {
                    append_escaped_control(text, bytes[at + i]);
                }
                at += escaped_bytes;
                continue;
            }
            const std::size_t kept = length == 0 ? 1 : length;
            text.append(bytes.substr(at, kept));
            at += kept;
            continue;
        } else {
            text += c;
        }
        ++at;
    }
    return text;
}

}  // namespace

std::string printable_path(const std::filesystem::path& path) {
    return escaped(path.native(), true);
}

std::string printable_text(std::string_view bytes) { return escaped(bytes, false); }

}  // namespace gfx
