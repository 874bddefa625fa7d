#include "gfx/image_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gfx/path_text.h"
#include "support/fork_child.h"
#include "support/png_files.h"
#include "support/temporary_directory.h"
#include "support/test_plate.h"

namespace gfx {
namespace {

using ravelmoor::testing_support::PngContents;
using ravelmoor::testing_support::same_pixels;
using ravelmoor::testing_support::TemporaryDirectory;
using ravelmoor::testing_support::write_black_png;
using ravelmoor::testing_support::write_png;

// Odd sizes, so that every Adam7 pass has pixels and rows end mid-byte.
constexpr int FLAVOUR_W = 13;
constexpr int FLAVOUR_H = 11;

struct Flavour {
    const char* name;
    int color_type;
    int bit_depth;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk
};

// A sample that varies with x, y and the channel, over the whole range of
// `bit_depth` bits (16-bit samples differ in their low byte too).
std::uint16_t sample(int x, int y, int channel, int bit_depth) {
    const unsigned value = static_cast<unsigned>(x * 2671 + y * 4049 + channel * 911 + x * y * 13);
    return static_cast<std::uint16_t>(value & ((1u << bit_depth) - 1));
}

// A file sample as the 8-bit value it stands for: 16-bit samples keep their
// high byte; 1-, 2- and 4-bit grey levels stretch over 0..255.
std::uint8_t as_8_bit(std::uint16_t value, int bit_depth) {
    if (bit_depth == 16) return static_cast<std::uint8_t>(value >> 8);
    return static_cast<std::uint8_t>(value * 255 / ((1 << bit_depth) - 1));
}

png_color palette_color(int index) {
    return {static_cast<png_byte>(index * 37 + 11), static_cast<png_byte>(255 - index * 53),
            static_cast<png_byte>(index * 101)};
}

// The file's samples and the opaque surface they must decode to.
struct FlavourImage {
    PngContents contents;
    Surface expected;
};

FlavourImage flavour_image(const Flavour& flavour) {
    PngContents contents;
    contents.width = FLAVOUR_W;
    contents.height = FLAVOUR_H;
    contents.color_type = flavour.color_type;
    contents.bit_depth = flavour.bit_depth;
    contents.interlaced = flavour.interlaced;
    Surface expected = Surface::create(FLAVOUR_W, FLAVOUR_H, PixelFormat::Opaque);
    const int depth = flavour.bit_depth;
    if (flavour.color_type == PNG_COLOR_TYPE_PALETTE) {
        const int entries = std::min(1 << depth, 256);
        for (int i = 0; i < entries; ++i) contents.palette.push_back(palette_color(i));
        // Fewer alphas than entries, as files often have: the rest are opaque.
        if (flavour.transparency) {
            for (int i = 0; i < entries / 2 + 1; ++i) {
                contents.palette_alpha.push_back(static_cast<png_byte>(i * 67));
            }
        }
    }
    for (int y = 0; y < FLAVOUR_H; ++y) {
        for (int x = 0; x < FLAVOUR_W; ++x) {
            Rgba color{0, 0, 0, 255};
            switch (flavour.color_type) {
                case PNG_COLOR_TYPE_PALETTE: {
                    const auto index =
                        static_cast<std::uint16_t>(sample(x, y, 0, 8) % contents.palette.size());
                    contents.samples.push_back(index);
                    const png_color entry = contents.palette[index];
                    color = {entry.red, entry.green, entry.blue, 255};
                    break;
                }
                case PNG_COLOR_TYPE_GRAY:
                case PNG_COLOR_TYPE_GRAY_ALPHA: {
                    const std::uint16_t level = sample(x, y, 0, depth);
                    contents.samples.push_back(level);
                    const std::uint8_t grey = as_8_bit(level, depth);
                    color = {grey, grey, grey, 255};
                    break;
                }
                default: {
                    std::uint8_t channels[3];
                    for (int c = 0; c < 3; ++c) {
                        const std::uint16_t value = sample(x, y, c, depth);
                        contents.samples.push_back(value);
                        channels[c] = as_8_bit(value, depth);
                    }
                    color = {channels[0], channels[1], channels[2], 255};
                    break;
                }
            }
            // Alpha in the file, from fully transparent up, is dropped.
            if (flavour.color_type & PNG_COLOR_MASK_ALPHA) {
                contents.samples.push_back(sample(x, y, 3, depth));
            }
            expected.set_pixel(x, y, color);
        }
    }
    if (flavour.transparency && flavour.color_type != PNG_COLOR_TYPE_PALETTE) {
        // The colour of the first pixel is the transparent one; it stays as it is.
        png_color_16 transparent{};
        transparent.gray = contents.samples[0];
        transparent.red = contents.samples[0];
        transparent.green = contents.samples[1 % contents.samples.size()];
        transparent.blue = contents.samples[2 % contents.samples.size()];
        contents.transparent_color = transparent;
    }
    return {std::move(contents), std::move(expected)};
}

TEST(ImageIoTest, EveryPngFlavourDecodesToItsColoursOpaque) {
    const Flavour flavours[] = {
        {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4},
        {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16},
        {"grey 8-bit, transparent level", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey + alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey + alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16},
        {"RGB 8-bit, transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"RGB 16-bit, transparent colour", PNG_COLOR_TYPE_RGB, 16, false, true},
        {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 4-bit, transparency", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette 8-bit, transparency", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"interlaced grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, true},
        {"interlaced grey + alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
        {"interlaced RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, true},
        {"interlaced RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
        {"interlaced palette 2-bit, transparency", PNG_COLOR_TYPE_PALETTE, 2, true, true},
    };
    const TemporaryDirectory directory;
    for (const Flavour& flavour : flavours) {
        SCOPED_TRACE(flavour.name);
        const FlavourImage image = flavour_image(flavour);
        const auto path = directory.path() / "flavour.png";
        write_png(path, image.contents);
        const Surface decoded = load_opaque_image(path);
        EXPECT_EQ(decoded.format(), PixelFormat::Opaque);
        EXPECT_TRUE(same_pixels(decoded, image.expected));

        // Row by row, the same pixels where the file keeps its rows in order;
        // an interlaced file refuses, and no row is given past the last.
        const OpenFile file = open_image_file(path);
        PngRows rows(file.get(), path);
        ASSERT_EQ(rows.width(), decoded.width());
        ASSERT_EQ(rows.height(), decoded.height());
        EXPECT_EQ(rows.interlaced(), flavour.interlaced);
        std::vector<std::uint32_t> extra(static_cast<std::size_t>(rows.width()));
        if (flavour.interlaced) {
            EXPECT_THROW(rows.read_row(extra.data()), std::logic_error);
            continue;
        }
        const Surface by_rows = Surface::create(rows.width(), rows.height(), PixelFormat::Opaque);
        for (int y = 0; y < rows.height(); ++y) rows.read_row(by_rows.row(y));
        EXPECT_TRUE(same_pixels(by_rows, image.expected));
        EXPECT_THROW(rows.read_row(extra.data()), std::logic_error);
    }
}

TEST(ImageIoTest, SavedSurfaceReadsBackTheSame) {
    const TemporaryDirectory directory;
    const Surface painting = ravelmoor::testing_support::generated_painting(37, 23);
    const auto path = directory.path() / "painting.png";
    save_png(painting, path);
    EXPECT_TRUE(same_pixels(load_opaque_image(path), painting));
}

std::string contents_of(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The message of the std::runtime_error that `load` throws, or "no error".
template <typename Load>
std::string failure_of(Load load) {
    try {
        load();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(ImageIoTest, SizeIsCheckedFromTheHeaderBeforeAnyPixel) {
    struct SizeCase {
        std::uint32_t width;
        std::uint32_t height;
        bool accepted;
    };
    // Header-only files: an accepted size goes on to find no pixel data.
    const SizeCase cases[] = {
        {16384, 2, true},      {2, 16384, true},       {16385, 2, false},     {2, 16385, false},
        {16384, 4096, true},   {8192, 8192, true},     {8193, 8192, false},   {16384, 4097, false},
        {30000, 30000, false}, {0x7FFFFFFF, 1, false}, {16384, 16384, false},
    };
    const TemporaryDirectory directory;
    const auto path = directory.path() / "plate.png";
    for (const SizeCase& size : cases) {
        const std::string size_text =
            std::to_string(size.width) + "\xC3\x97" + std::to_string(size.height);
        SCOPED_TRACE(size_text);
        ravelmoor::testing_support::write_png_header_only(path, size.width, size.height);
        const std::string message = failure_of([&] { load_opaque_image(path); });
        if (size.accepted) {
            EXPECT_EQ(message, path.string() + ": cannot decode the PNG: the file is truncated");
        } else {
            // The limit the size broke, named alone.
            const bool side = size.width > 16384 || size.height > 16384;
            EXPECT_EQ(message, path.string() + " is too large (" + size_text + ": more than " +
                                   (side ? "16384 pixels a side)" : "64 megapixels)"));
        }
    }
}

TEST(ImageIoTest, LargestSideDecodesWhole) {
    const TemporaryDirectory directory;
    const auto path = directory.path() / "plate.png";
    write_black_png(path, 16384, 3);
    const Surface image = load_opaque_image(path);
    ASSERT_EQ(image.width(), 16384);
    ASSERT_EQ(image.height(), 3);
    EXPECT_EQ(image.pixel(16383, 2), (Rgba{0, 0, 0, 255}));
}

TEST(ImageIoTest, UnreadableFilesAreRefusedInOneLine) {
    const TemporaryDirectory directory;
    const auto dir = directory.path();
    // A valid file to break in different ways.
    const auto valid = dir / "valid.png";
    save_png(ravelmoor::testing_support::generated_painting(40, 30), valid);
    const std::string bytes = contents_of(valid);
    struct BrokenFile {
        const char* name;
        std::string contents;
        std::string message;  // after the path
    };
    // The last IDAT chunk ends 12 bytes before the file (IEND follows it):
    // its CRC is the 4 bytes before those, and the last 4 of its data are the
    // zlib stream's Adler-32 of the pixel data.
    const std::size_t idat_crc = bytes.size() - 16;
    std::string bad_crc = bytes;
    bad_crc[idat_crc + 3] ^= 0x01;
    // A byte of the Adler-32 changed and the chunk's CRC made to match: every
    // chunk checks out, and only zlib's own sum is wrong.
    std::string bad_adler = bytes;
    bad_adler[idat_crc - 4] ^= 0x01;
    const std::size_t idat_type = bad_adler.rfind("IDAT");
    ASSERT_NE(idat_type, std::string::npos);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bad_adler.data() + idat_type),
              static_cast<uInt>(idat_crc - idat_type)));
    for (int i = 0; i < 4; ++i) bad_adler[idat_crc + i] = static_cast<char>(crc >> (24 - 8 * i));
    const BrokenFile cases[] = {
        {"empty", "", " is not a PNG file"},
        {"text", "not a PNG\n", " is not a PNG file"},
        {"SVG", "<svg xmlns='http://www.w3.org/2000/svg' width='24000' height='24000'/>",
         " is not a PNG file"},
        {"half a signature", bytes.substr(0, 4), " is not a PNG file"},
        {"signature only", bytes.substr(0, 8), ": cannot decode the PNG: the file is truncated"},
        {"cut in the pixels", bytes.substr(0, bytes.size() / 2),
         ": cannot decode the PNG: the file is truncated"},
        {"pixel data's CRC altered", bad_crc, ": cannot decode the PNG: IDAT: CRC error"},
        {"pixel data's Adler-32 altered under a matching CRC", bad_adler,
         ": cannot decode the PNG: IDAT: incorrect data check"},
    };
    for (const BrokenFile& broken : cases) {
        SCOPED_TRACE(broken.name);
        const auto path = dir / "broken.png";
        std::ofstream(path, std::ios::binary) << broken.contents;
        EXPECT_EQ(failure_of([&] { load_opaque_image(path); }), path.string() + broken.message);
    }
    std::filesystem::create_directory(dir / "folder.png");
    EXPECT_EQ(failure_of([&] { load_opaque_image(dir / "folder.png"); }),
              (dir / "folder.png").string() + " is not a regular file");
    EXPECT_EQ(failure_of([&] { load_opaque_image(dir / "missing.png"); }),
              (dir / "missing.png").string() + ": No such file or directory");
}

TEST(ImageIoTest, MessagesShowControlCharactersInPathsEscaped) {
    const TemporaryDirectory directory;
    const auto folder = directory.path() / "a\nb\x1b[2J\\c";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "plate.png") << "no PNG";
    const std::string message = failure_of([&] { load_opaque_image(folder / "plate.png"); });
    EXPECT_EQ(message,
              directory.path().string() + "/a\\nb\\x1b[2J\\\\c/plate.png is not a PNG file");
    EXPECT_EQ(message.find('\n'), std::string::npos);
}

TEST(PathTextTest, ControlCharactersAndBackslashesAreEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/name.png", "plain/name.png"},
        {"new\nline", "new\\nline"},
        {"tab\tand\rreturn", "tab\\tand\\rreturn"},
        {"esc\x1b[31m", "esc\\x1b[31m"},
        {std::string("nul\x01\x1f\x7f", 6), "nul\\x01\\x1f\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xC3\xA9 \xE2\x80\x94", "caf\xC3\xA9 \xE2\x80\x94"},
        // C1 controls: CSI, NEL and APC as UTF-8 pairs, and CSI as a lone byte
        // (an 8-bit terminal's escape); bytes 80..9F inside other characters stay.
        {"\xC2\x9B"
         "2J",
         "\\xc2\\x9b2J"},
        {"a\xC2\x85"
         "b\xC2\x9F",
         "a\\xc2\\x85b\\xc2\\x9f"},
        {"\x9B"
         "31m",
         "\\x9b31m"},
        {"\xC2\xA0\xC2\x7F", "\xC2\xA0\xC2\\x7f"},
        {"\xE2\x80", "\xE2\\x80"},
        {"\xF0\x9F\x90\x8E", "\xF0\x9F\x90\x8E"},
        {"\xC0\x9B", "\xC0\\x9b"},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(printable_path(raw), shown) << shown;
}

TEST(PathTextTest, TextKeepsBackslashesSoEscapedTextStaysTheSame) {
    EXPECT_EQ(printable_text("driver\nx\x1b[0m"), "driver\\nx\\x1b[0m");
    EXPECT_EQ(printable_text("driver\xC2\x9B"
                             "0m"),
              "driver\\xc2\\x9b0m");
    const std::string escaped = printable_path("a\nb\\c");
    EXPECT_EQ(printable_text(escaped), escaped);
}

TEST(ImageIoTest, SavingNeverWritesThroughAPlantedSymlink) {
    const TemporaryDirectory directory;
    const auto victim = directory.path() / "victim";
    std::ofstream(victim) << "precious";
    const auto out = directory.path() / "out";
    std::filesystem::create_directory(out);
    // The names the temporary file used to get, for this very process.
    std::filesystem::create_symlink(victim,
                                    out / (".frame.png.partial-" + std::to_string(getpid())));
    const Surface frame = ravelmoor::testing_support::generated_painting(8, 6);
    save_png(frame, out / "frame.png");
    EXPECT_EQ(contents_of(victim), "precious");
    EXPECT_TRUE(same_pixels(load_opaque_image(out / "frame.png"), frame));
    // Nothing else is left beside it, and it has the usual mode.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".frame.png.partial-" + std::to_string(getpid()),
                                               "frame.png"}));
    struct stat status {};
    ASSERT_EQ(stat((out / "frame.png").c_str(), &status), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0644 & ~mask);
}

TEST(ImageIoTest, FailedSaveLeavesNothingBehind) {
    const TemporaryDirectory directory;
    const auto target = directory.path() / "frame.png";
    // The rename cannot replace a non-empty directory.
    std::filesystem::create_directories(target / "inside");
    const Surface frame = ravelmoor::testing_support::generated_painting(8, 6);
    EXPECT_NE(failure_of([&] { save_png(frame, target); }), "no error");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"frame.png"});
}

// A capture killed while it writes a frame (SIGKILL, the OOM killer, a
// power cut's last moment) leaves no half-written file and no temporary
// beside the frames: the frame under its name is the previous one, whole.
TEST(ImageIoTest, KilledSaveLeavesOnlyWholeFiles) {
    // Noise, so that encoding takes long enough to be cut short.
    Surface frame = Surface::create(1536, 1536, PixelFormat::Opaque);
    std::uint32_t state = 12345;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            frame.row(y)[x] = 0xFF000000u | (state >> 8);
        }
    }
    for (const int delay_ms : {0, 2, 10, 40}) {
        SCOPED_TRACE(std::to_string(delay_ms) + " ms into the second save");
        const TemporaryDirectory directory;
        const auto target = directory.path() / "frame.png";
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = ravelmoor::testing_support::fork_child();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            for (;;) {
                if (write(started[1], "s", 1) != 1) _exit(1);
                save_png(frame, target);
            }
        }
        close(started[1]);
        char byte = 0;
        // Into the second save, which replaces the first file.
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(started[0]);
        EXPECT_TRUE(WIFSIGNALED(status));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"frame.png"});
        EXPECT_TRUE(same_pixels(load_opaque_image(target), frame));
    }
}

}  // namespace
}  // namespace gfx
