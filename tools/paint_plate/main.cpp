// Paints the night ride and writes it as a PNG:  paint_plate <out.png> <W>x<H>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "paint_plate/finish.h"
#include "paint_plate/frame.h"
#include "paint_plate/painterly.h"
#include "paint_plate/png_writer.h"
#include "paint_plate/scene.h"

namespace {

constexpr int MIN_SIDE = 16;    // pixels; below this the figures vanish
constexpr int MAX_SIDE = 8192;  // pixels; keeps the canvas and its masks within memory

struct Size {
    int width;
    int height;
};

std::optional<int> parse_side(std::string_view text) {
    // Five characters at most keep the running value at or below 99999, so it cannot overflow an
    // int before the range check. Leading zeros count toward the five: 00016 passes as 16.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < MIN_SIDE || value > MAX_SIDE) return std::nullopt;
    return value;
}

std::optional<Size> parse_size(std::string_view text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return std::nullopt;
    const auto width = parse_side(text.substr(0, cross));
    // With nothing after the cross this substr is empty, not out of range, and parse_side refuses
    // it. A second cross, as in 64x64x2, leaves 64x2 here and fails the digit test.
    const auto height = parse_side(text.substr(cross + 1));
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

}  // namespace

int main(int argc, char** argv) {
    // The argument count is tested first, so argv[2] is read only when it exists.
    const std::optional<Size> size = argc == 3 ? parse_size(argv[2]) : std::nullopt;
    if (!size) {
        std::fprintf(stderr, "usage: paint_plate <out.png> <W>x<H>  (each side %d..%d pixels)\n",
                     MIN_SIDE, MAX_SIDE);
        // Status 2 marks a bad command line, apart from the 1 returned for a failed write.
        return 2;
    }
    const paint::Frame frame(size->width, size->height);
    const paint::Scene scene = paint::compose_scene(frame);
    const paint::Painting painting = paint::paint_with_strokes(scene, frame);
    const paint::Image finished = paint::finish_painting(painting, frame);
    try {
        paint::write_png(finished, argv[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "paint_plate: %s\n", failure.what());
        return 1;
    }
    return 0;
}
