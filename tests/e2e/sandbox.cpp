/*
 * Sets up a private directory holding the program and a generated PNG, and runs the program there.
 * The sandbox's constructor does the file work; run() then builds the argument list with
 * command(), fills in the working directory and hands both to the process runner. The free
 * functions serve checks around such a run: they read a PNG's size from its header, list a
 * directory and split text into lines.
 */
#include "e2e/sandbox.h"

#include <algorithm>
#include <cmath>

#include "gfx/image_io.h"
#include "gfx/surface.h"

namespace e2e {

// With Painting::Absent the directory holds the program alone. A failed copy throws, so no
// half-made sandbox reaches a test.
ProgramSandbox::ProgramSandbox(Painting painting) {
    std::filesystem::copy_file(RAVELMOOR_BINARY, program());
    if (painting == Painting::Generated) {
        write_test_painting(this->painting(), TEST_PAINTING_W, TEST_PAINTING_H);
    }
}

std::vector<std::string> ProgramSandbox::command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

ProcessResult ProgramSandbox::run(const std::vector<std::string>& args, ProcessOptions options,
                                  std::chrono::milliseconds timeout) const {
    // A caller's own working directory wins; the sandbox is just the default. `options` is taken
    // by value, so the caller's copy stays unchanged.
    if (options.working_dir.empty()) options.working_dir = dir();
    return e2e::run(command(args), options, timeout);
}

void write_test_painting(const std::filesystem::path& path, int width, int height) {
    gfx::Surface painting = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    const double disc_x = 0.6 * width;
    const double disc_y = 0.19 * height;
    // Everything scales with the size: at 320x180 the disc's centre is (192, 34.2) with radius
    // 14.4, and the block spans x 129 to 191 from y 73 down, so the two do not meet.
    const double disc_r = 0.08 * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fy = static_cast<double>(y) / height;
            auto r = static_cast<std::uint8_t>(20 + 40 * fy);
            auto g = static_cast<std::uint8_t>(30 + 50 * fy);
            // Stripes 8 pixels wide add fine detail to the gradient. The sum stays below 140, so
            // it fits the byte.
            auto b = static_cast<std::uint8_t>(70 + 60 * fy + (x % 16 < 8 ? 10 : 0));
            if (std::hypot(x - disc_x, y - disc_y) < disc_r) r = g = b = 235;
            if (x > width * 2 / 5 && x < width * 3 / 5 && y > height * 2 / 5) r = g = b = 8;
            painting.set_pixel(x, y, {r, g, b, 255});
        }
    }
    gfx::save_png(painting, path);
}

PngSize png_size(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    const std::string signature = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height.
    if (bytes.size() < 24 || bytes.compare(0, signature.size(), signature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {};
    }
    const auto big_endian = [&bytes](std::size_t at) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
            // Bytes 00 00 01 40 give 1 * 256 + 64 = 320.
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    return {big_endian(16), big_endian(20)};
}

ProcessOptions without_display() {
    ProcessOptions options;
    options.env["SDL_VIDEODRIVER"] = std::nullopt;
    options.env["DISPLAY"] = std::nullopt;
    options.env["WAYLAND_DISPLAY"] = std::nullopt;
    return options;
}

std::vector<std::string> directory_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so comparisons need the sort.
    std::sort(names.begin(), names.end());
    return names;
}

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b", and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace e2e
