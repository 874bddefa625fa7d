// The painting tool run as a program: it must paint the same bytes every time,
// put the lantern, moon, hooves and dark sky where the camera expects them at
// any size, refuse bad arguments, and never leave a half-written file.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "camera/plate_anchors.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

struct Pixel {
    double r;
    double g;
    double b;
    double luminance() const { return 0.30 * r + 0.59 * g + 0.11 * b; }
    double warmth() const { return r - b; }
    double saturation() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Pixel at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {static_cast<double>(rgb[i]), static_cast<double>(rgb[i + 1]),
                static_cast<double>(rgb[i + 2])};
    }

    // Mean over a (2 * radius + 1)-pixel square, to look past single brush bristles.
    Pixel around(ravelmoor::PlatePoint p, int radius) const {
        const int cx = static_cast<int>(p.x * width);
        const int cy = static_cast<int>(p.y * height);
        Pixel sum{0, 0, 0};
        int count = 0;
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                const Pixel c = at(x, y);
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                ++count;
            }
        }
        return {sum.r / count, sum.g / count, sum.b / count};
    }
};

std::optional<Picture> read_png(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

// A small square region's mean, its half-side a fraction of the width.
Pixel region(const Picture& picture, ravelmoor::PlatePoint p, double half_side) {
    return picture.around(p, std::max(1, static_cast<int>(half_side * picture.width)));
}

// The subjects the program's layers are pinned to stand on their anchors: the lantern's
// flame, the moon, the hooves, the dark sky above and the rider on the camera's centre.
void expect_subjects_on_anchors(const Picture& picture) {
    const int w = picture.width;
    const int h = picture.height;

    // The flame: bright, warm, and the brightest warm spot within a tenth of the width
    // (the lit glass around it must stay below it). On a big canvas its white-hot core is
    // many pixels wide, so it is judged over the size of the flame's body.
    const Pixel flame = region(picture, ravelmoor::LANTERN_P, 0.003);
    EXPECT_GT(flame.luminance(), 150.0);
    EXPECT_GT(flame.warmth(), 40.0);
    double brightest = -1.0;
    double brightest_distance = 0.0;
    const int reach = w / 10;
    const int fx = static_cast<int>(ravelmoor::LANTERN_P.x * w);
    const int fy = static_cast<int>(ravelmoor::LANTERN_P.y * h);
    for (int y = std::max(0, fy - reach); y <= std::min(h - 1, fy + reach); ++y) {
        for (int x = std::max(0, fx - reach); x <= std::min(w - 1, fx + reach); ++x) {
            const Pixel c = picture.at(x, y);
            if (c.warmth() < 40.0 || c.luminance() <= brightest) continue;
            brightest = c.luminance();
            brightest_distance = std::hypot(x - fx, y - fy);
        }
    }
    EXPECT_LE(brightest_distance, 0.012 * w + 1.5) << "the brightest warm point is off the flame";

    // The moon: bright, pale, far brighter than the sky corners.
    const Pixel moon = picture.around(ravelmoor::MOON_C, 1);
    EXPECT_GT(moon.luminance(), 170.0);
    EXPECT_LT(moon.saturation(), 60.0);
    EXPECT_LT(moon.warmth(), flame.warmth() - 40.0) << "the moon must stay cooler than the flame";

    // The hooves strike the road or stand on the dark horse: dark to mid grey, never sky blue.
    for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
        const Pixel c = picture.around(hoof, 1);
        EXPECT_LT(c.luminance(), 100.0) << "hoof at " << hoof.x << ", " << hoof.y;
        EXPECT_LT(c.saturation(), 40.0) << "hoof at " << hoof.x << ", " << hoof.y;
    }

    // The night sky in the top corners is dark, well below the moon.
    for (const ravelmoor::PlatePoint corner :
         {ravelmoor::PlatePoint{0.02, 0.03}, ravelmoor::PlatePoint{0.98, 0.03}}) {
        const Pixel c = picture.around(corner, 1);
        EXPECT_LT(c.luminance(), 45.0) << "corner at " << corner.x << ", " << corner.y;
        EXPECT_GE(c.b, c.r) << "the night sky is blue, not warm";
    }

    // The rider's anchor is on the figure: darker than the moonlit sky beside the moon.
    const Pixel rider = picture.around(ravelmoor::ANCHOR, 1);
    EXPECT_LT(rider.luminance(), moon.luminance() / 3.0);
}

// The lantern is the light that models the rider: warm and bright on the face under the
// brim and on the hand that holds it, while the coat and thigh below stay in cool shadow.
void expect_lantern_lights_the_rider(const Picture& picture) {
    constexpr double HALF_SIDE = 0.004;              // of the width: a few brush strokes
    const ravelmoor::PlatePoint face{0.497, 0.175};  // the cheek, below the brim
    const ravelmoor::PlatePoint hand{0.385, 0.103};  // the fist on the lantern's ring
    const ravelmoor::PlatePoint shadows[] = {{0.490, 0.400}, {0.515, 0.480}};  // coat, thigh
    for (const ravelmoor::PlatePoint lit : {face, hand}) {
        const Pixel c = region(picture, lit, HALF_SIDE);
        for (const ravelmoor::PlatePoint dark : shadows) {
            const Pixel d = region(picture, dark, HALF_SIDE);
            EXPECT_GT(c.warmth() - d.warmth(), 35.0)
                << "lit (" << lit.x << ", " << lit.y << ") against shadow (" << dark.x << ", "
                << dark.y << ")";
            EXPECT_GT(c.luminance() - d.luminance(), 25.0)
                << "lit (" << lit.x << ", " << lit.y << ") against shadow (" << dark.x << ", "
                << dark.y << ")";
        }
    }
    for (const ravelmoor::PlatePoint dark : shadows) {
        const Pixel d = region(picture, dark, HALF_SIDE);
        EXPECT_LT(d.luminance(), 60.0) << "shadow at " << dark.x << ", " << dark.y;
        EXPECT_LT(d.warmth(), 10.0) << "the shadow side is cool, at " << dark.x << ", " << dark.y;
    }
}

// The horse stands on the road under the moon. Each striking hoof is dark horn on its
// anchor, with the road lighter on either side and a dark contact just under it; its
// shadow darkens the road under the body against the road beside it; and the moon
// behind draws a light line along the croup, brighter than the sky above and the coat below.
void expect_horse_on_the_road_under_the_moon(const Picture& picture) {
    constexpr double BESIDE = 0.035;   // of the width, to the road left and right of a hoof
    constexpr double CONTACT = 0.008;  // of the height, below the anchor
    for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
        const auto road_beside = [&](double dy) {
            return std::min(region(picture, {hoof.x - BESIDE, hoof.y + dy}, 0.004).luminance(),
                            region(picture, {hoof.x + BESIDE, hoof.y + dy}, 0.004).luminance());
        };
        const double horn = region(picture, hoof, 0.002).luminance();
        const double contact = region(picture, {hoof.x, hoof.y + CONTACT}, 0.002).luminance();
        EXPECT_LT(horn, road_beside(0.0) - 25.0) << "no hoof on the road at " << hoof.x;
        EXPECT_LT(contact, road_beside(CONTACT) - 25.0)
            << "no contact under the hoof at " << hoof.x;
    }

    const double under = region(picture, {0.50, 0.935}, 0.01).luminance();
    const double beside = region(picture, {0.80, 0.935}, 0.01).luminance();
    EXPECT_LT(under, beside - 10.0) << "no shadow under the horse";

    // Where the croup's top edge runs between the dock and the rider's coat skirts.
    const auto croup_top = [](double x) { return 0.418 + (0.413 - 0.418) * (x - 0.372) / 0.022; };
    double peak = 0.0;
    double sky = 0.0;
    double coat = 0.0;
    const double xs[] = {0.372, 0.378, 0.384, 0.390};
    for (const double x : xs) {
        const double top = croup_top(x);
        const int px = static_cast<int>(x * picture.width);
        double brightest = 0.0;
        for (int y = static_cast<int>((top - 0.008) * picture.height);
             y <= static_cast<int>((top + 0.008) * picture.height); ++y) {
            const double l = (picture.at(px - 1, y).luminance() + picture.at(px, y).luminance() +
                              picture.at(px + 1, y).luminance()) /
                             3.0;
            brightest = std::max(brightest, l);
        }
        peak += brightest / std::size(xs);
        sky += region(picture, {x, top - 0.02}, 0.002).luminance() / std::size(xs);
        coat += region(picture, {x, top + 0.025}, 0.002).luminance() / std::size(xs);
    }
    EXPECT_GT(peak, coat + 30.0) << "the croup's top edge is no lighter than the coat below";
    EXPECT_GT(peak, sky + 20.0) << "the croup's top edge does not catch the moon";
}

#ifdef PAINT_PLATE_BINARY

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

using ravelmoor::testing_support::TemporaryDirectory;

struct RunResult {
    int exit_code;
    std::string errors;
};

// Runs the tool with the given arguments (already shell-quoted), capturing stderr.
RunResult run_tool(const TemporaryDirectory& scratch, const std::string& arguments) {
    const fs::path errors = scratch.path() / "stderr.txt";
    const std::string command = quoted(PAINT_PLATE_BINARY) + " " + arguments + " 2>" +
                                quoted(errors.string()) + " >/dev/null </dev/null";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, file_bytes(errors)};
}

Picture paint(const TemporaryDirectory& scratch, const std::string& name, const std::string& size) {
    const fs::path out = scratch.path() / name;
    const RunResult result = run_tool(scratch, quoted(out.string()) + " " + size);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    std::optional<Picture> picture = read_png(out);
    EXPECT_TRUE(picture.has_value()) << "cannot decode " << out;
    return picture.value_or(Picture{});
}

// At a size where every brush, the finest included, is wider than a pixel, as well as a tiny one.
TEST(PaintPlateTool, PaintsTheSameBytesEveryRun) {
    const TemporaryDirectory scratch;
    for (const std::string size : {"320x180", "960x540"}) {
        paint(scratch, "first.png", size);
        paint(scratch, "second.png", size);
        const std::string first = file_bytes(scratch.path() / "first.png");
        const std::string second = file_bytes(scratch.path() / "second.png");
        ASSERT_FALSE(first.empty()) << size;
        EXPECT_TRUE(first == second) << "two runs painted different files at " << size;
    }
}

// The painting's bytes must not depend on the compiler: the same tool built
// by the other of GCC and Clang, named in RAVELMOOR_OTHER_PAINT_PLATE (as
// scripts/test.sh builds and names it), paints the same files.
TEST(PaintPlateTool, PaintsTheSameBytesWithTheOtherCompiler) {
    const char* other_tool = std::getenv("RAVELMOOR_OTHER_PAINT_PLATE");
    if (other_tool == nullptr || *other_tool == '\0') {
        GTEST_SKIP() << "RAVELMOOR_OTHER_PAINT_PLATE names no painting tool of the other compiler";
    }
    const TemporaryDirectory scratch;
    for (const std::string size : {"320x180", "960x540"}) {
        const fs::path ours = scratch.path() / "ours.png";
        const fs::path other = scratch.path() / "other.png";
        paint(scratch, "ours.png", size);
        const std::string command =
            quoted(other_tool) + " " + quoted(other.string()) + " " + size + " </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string first = file_bytes(ours);
        ASSERT_FALSE(first.empty()) << size;
        EXPECT_TRUE(first == file_bytes(other))
            << "the two compilers' tools painted different files at " << size;
    }
}

TEST(PaintPlateTool, WritesOnlyTheFinishedFile) {
    const TemporaryDirectory scratch;
    paint(scratch, "plate.png", "320x180");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plate.png", "stderr.txt"}));
}

// Two builds may paint the same path at once; each run must finish its own file, and
// the survivor must be a whole painting, not two interleaved ones.
TEST(PaintPlateTool, RunsPaintingOnePathAtOnceAllSucceed) {
    constexpr int RUNS = 8;    // at once; small paintings, so that their writes overlap
    constexpr int ROUNDS = 4;  // a collision depends on timing, so it gets several chances
    const TemporaryDirectory scratch;
    paint(scratch, "solo.png", "64x36");
    const std::string solo = file_bytes(scratch.path() / "solo.png");
    ASSERT_FALSE(solo.empty());

    const fs::path out = scratch.path() / "plate.png";
    const fs::path codes = scratch.path() / "codes.txt";
    const fs::path errors = scratch.path() / "stderr.txt";
    const std::string one_run = quoted(PAINT_PLATE_BINARY) + " " + quoted(out.string()) +
                                " 64x36 2>>" + quoted(errors.string()) +
                                " >/dev/null </dev/null; echo $? >>" + quoted(codes.string());
    std::string command;
    for (int i = 0; i < RUNS; ++i) command += "(" + one_run + ") & ";
    command += "wait";
    std::string all_succeeded;
    for (int i = 0; i < RUNS; ++i) all_succeeded += "0\n";

    for (int round = 0; round < ROUNDS; ++round) {
        fs::remove(codes);
        fs::remove(errors);
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(file_bytes(codes), all_succeeded)
            << "round " << round << ": " << file_bytes(errors);
        EXPECT_TRUE(file_bytes(out) == solo) << "round " << round << ": not the solo painting";
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"codes.txt", "plate.png", "solo.png", "stderr.txt"}));
}

class PaintPlateAnchors : public ::testing::TestWithParam<const char*> {};

// The anchors must hold at every size, since all geometry scales with the canvas.
TEST_P(PaintPlateAnchors, SubjectsStandOnTheirAnchorsAndTheLanternLightsTheRider) {
    const TemporaryDirectory scratch;
    const Picture picture = paint(scratch, "plate.png", GetParam());
    ASSERT_GT(picture.width, 0);
    expect_subjects_on_anchors(picture);
    expect_lantern_lights_the_rider(picture);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaintPlateAnchors, ::testing::Values("320x180", "480x270"));

// Hoof contacts and a line of rim light are a few pixels wide: they are judged at a size
// where the finest brushes are finer than they are.
TEST(PaintPlateTool, PaintsTheHorseOnTheRoadUnderTheMoon) {
    const TemporaryDirectory scratch;
    const Picture picture = paint(scratch, "plate.png", "960x540");
    ASSERT_GT(picture.width, 0);
    expect_horse_on_the_road_under_the_moon(picture);
}

TEST(PaintPlateTool, RefusesBadArgumentsWithOneLine) {
    const TemporaryDirectory scratch;
    const std::string out = quoted((scratch.path() / "bad.png").string());
    const std::vector<std::string> bad_arguments = {
        "",
        out,
        out + " 320",
        out + " 320x",
        out + " x180",
        out + " 0x0",
        out + " 320x0",
        out + " -320x180",
        out + " 320X180",
        out + " 32ax180",
        out + " 320x180x2",
        out + " 99999x180",
        out + " 320x180 extra",
    };
    for (const std::string& arguments : bad_arguments) {
        const RunResult result = run_tool(scratch, arguments);
        EXPECT_NE(result.exit_code, 0) << "accepted: " << arguments;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1)
            << "for: " << arguments << "\n"
            << result.errors;
        EXPECT_FALSE(fs::exists(scratch.path() / "bad.png")) << "for: " << arguments;
    }
}

// Failing to write must say so on one line, fail, and leave nothing half-written behind.
TEST(PaintPlateTool, ReportsUnwritableDestinationsWithOneLine) {
    const TemporaryDirectory scratch;
    const fs::path occupied = scratch.path() / "occupied";
    fs::create_directories(occupied / "inside");
    const std::vector<fs::path> destinations = {
        scratch.path() / "missing" / "plate.png",  // no such directory
        occupied,                                  // a directory is in the way
    };
    for (const fs::path& out : destinations) {
        const RunResult result = run_tool(scratch, quoted(out.string()) + " 64x36");
        EXPECT_NE(result.exit_code, 0) << out;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << out << "\n"
                                                                                   << result.errors;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"occupied", "stderr.txt"}));
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
}

#endif  // PAINT_PLATE_BINARY

TEST(PaintPlateBuild, PlacesTheFullSizePlateBesideTheProgram) {
#ifndef PAINT_PLATE_BINARY
    GTEST_SKIP() << "the painting tool is not part of this build";
#endif
    const fs::path plate = fs::path(RAVELMOOR_BUILD_DIR) / "plate.png";
    ASSERT_TRUE(fs::exists(plate)) << plate;
    const std::optional<Picture> picture = read_png(plate);
    ASSERT_TRUE(picture.has_value()) << "cannot decode " << plate;
    EXPECT_EQ(picture->width, 3840);
    EXPECT_EQ(picture->height, 2160);
    expect_subjects_on_anchors(*picture);
    expect_lantern_lights_the_rider(*picture);
    expect_horse_on_the_road_under_the_moon(*picture);
}

// The painting the build installs is stored in the form chosen for start-up
// from slow storage and fast (docs/performance.md): deflated at zlib's default
// level, every row under the Sub filter, the stream's Adler-32 whole, so any
// decoder reads it and one that checks the sum finds it right.
TEST(PaintPlateBuild, PaintingIsDeflatedRowsUnderTheSubFilter) {
#ifndef PAINT_PLATE_BINARY
    GTEST_SKIP() << "the painting tool is not part of this build";
#endif
    const fs::path plate = fs::path(RAVELMOOR_BUILD_DIR) / "plate.png";
    std::ifstream in(plate, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(file.size(), 8u) << plate;
    const auto big_endian = [&file](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<std::uint8_t>(file[at + i]);
        return value;
    };
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = big_endian(at);
        const std::string type = file.substr(at + 4, 4);
        ASSERT_LE(at + 12 + length, file.size()) << type;
        if (type == "IHDR") {
            width = big_endian(at + 8);
            height = big_endian(at + 12);
            EXPECT_EQ(file.substr(at + 16, 5), std::string("\x08\x02\x00\x00\x00", 5))
                << "8-bit RGB, deflate, adaptive filtering, not interlaced";
        }
        if (type == "IDAT") stream += file.substr(at + 8, length);
        at += 12 + length;
    }
    ASSERT_EQ(width, 3840u);
    ASSERT_EQ(height, 2160u);
    const std::size_t row_bytes = 1 + std::size_t{3} * width;
    const std::size_t raw_bytes = row_bytes * height;
    // zlib's header: deflate with a 32 KiB window, made at the default level
    // (FLEVEL 2, which levels 6 alone writes); the first block is compressed,
    // not stored.
    ASSERT_GT(stream.size(), 6u);
    EXPECT_EQ(static_cast<std::uint8_t>(stream[0]), 0x78);
    EXPECT_EQ(static_cast<std::uint8_t>(stream[1]) >> 6, 2) << "FLEVEL";
    EXPECT_NE(static_cast<std::uint8_t>(stream[2]) >> 1 & 3, 0) << "a stored first block";
    EXPECT_LT(stream.size(), raw_bytes / 3);

    std::string raw(raw_bytes + 1, '\0');
    z_stream inflater{};
    ASSERT_EQ(inflateInit(&inflater), Z_OK);
    inflater.next_in = reinterpret_cast<Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    inflater.next_out = reinterpret_cast<Bytef*>(raw.data());
    inflater.avail_out = static_cast<uInt>(raw.size());
    // Z_STREAM_END only once the Adler-32 at the end matches what came out.
    const int status = inflate(&inflater, Z_FINISH);
    const std::size_t produced = raw.size() - inflater.avail_out;
    inflateEnd(&inflater);
    ASSERT_EQ(status, Z_STREAM_END) << (inflater.msg != nullptr ? inflater.msg : "");
    ASSERT_EQ(produced, raw_bytes);
    std::size_t other_filters = 0;
    for (std::size_t y = 0; y < height; ++y) other_filters += raw[y * row_bytes] != 1;
    EXPECT_EQ(other_filters, 0u) << "rows not under the Sub filter";
}

}  // namespace
