// The real program given paintings that are broken or made to hurt it. Each
// either renders, or ends with status 1 and one "ravelmoor:" line; quickly,
// and within a memory limit far below what decoding the bomb would take.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "e2e/sandbox.h"
#include "support/png_files.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using ravelmoor::testing_support::PngContents;
using ravelmoor::testing_support::write_black_png;
using ravelmoor::testing_support::write_png;

// The bomb's pixels alone would take 30000 × 30000 × 4 bytes, 3.6 GB.
constexpr std::uint64_t MEMORY_LIMIT_BYTES = std::uint64_t{1} << 30;

ProcessOptions with_memory_limit() {
    ProcessOptions options = without_display();
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory, so an address-space limit would stop the sanitized program
    // before main. Its allocator's own limits stand in: no allocation above
    // 512 MiB, and at most 1 GiB resident.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string asan = inherited != nullptr ? std::string(inherited) + ":" : "";
    options.env["ASAN_OPTIONS"] = asan + "max_allocation_size_mb=512:hard_rss_limit_mb=1024";
#else
    options.address_space_limit = MEMORY_LIMIT_BYTES;
#endif
    return options;
}

// Options for a run whose peak memory is measured. AddressSanitizer keeps
// freed blocks in a quarantine of up to 256 MiB, so a sanitized program that
// reads through many small buffers would show every one of them at its peak;
// without the quarantine the peak is what the program itself holds.
ProcessOptions for_peak_memory() {
    ProcessOptions options = without_display();
#if defined(__SANITIZE_ADDRESS__)
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string asan = inherited != nullptr ? std::string(inherited) + ":" : "";
    options.env["ASAN_OPTIONS"] = asan + "quarantine_size_mb=0";
#endif
    return options;
}

// The twin paintings: 64 colours (each channel one of 0, 85, 170, 255), in
// bands, a disc and a block, so the camera's crop shows in the frames.
constexpr int TWIN_W = 320;
constexpr int TWIN_H = 180;

std::array<std::uint16_t, 3> twin_levels(int x, int y) {
    const bool disc = (x - 190) * (x - 190) + (y - 35) * (y - 35) < 15 * 15;
    const bool block = x > 128 && x < 192 && y > 72;
    if (disc) return {3, 3, 2};
    if (block) return {0, 0, 1};
    return {static_cast<std::uint16_t>(y * 4 / TWIN_H), static_cast<std::uint16_t>((x / 16) % 4),
            static_cast<std::uint16_t>((x + y) / 40 % 4)};
}

enum class Twin { Rgb8, Rgb16, Palette, Interlaced };

void write_twin(const std::filesystem::path& path, Twin twin) {
    PngContents contents;
    contents.width = TWIN_W;
    contents.height = TWIN_H;
    contents.bit_depth = twin == Twin::Rgb16 ? 16 : 8;
    contents.interlaced = twin == Twin::Interlaced;
    if (twin == Twin::Palette) {
        contents.color_type = PNG_COLOR_TYPE_PALETTE;
        for (int i = 0; i < 64; ++i) {
            contents.palette.push_back({static_cast<png_byte>(i / 16 * 85),
                                        static_cast<png_byte>(i / 4 % 4 * 85),
                                        static_cast<png_byte>(i % 4 * 85)});
        }
    }
    for (int y = 0; y < TWIN_H; ++y) {
        for (int x = 0; x < TWIN_W; ++x) {
            const auto levels = twin_levels(x, y);
            if (twin == Twin::Palette) {
                contents.samples.push_back(
                    static_cast<std::uint16_t>(levels[0] * 16 + levels[1] * 4 + levels[2]));
                continue;
            }
            for (const std::uint16_t level : levels) {
                const auto value = static_cast<std::uint16_t>(level * 85);
                // 16-bit v × 257 is the 8-bit v, whether cut or rounded to 8 bits.
                contents.samples.push_back(
                    twin == Twin::Rgb16 ? static_cast<std::uint16_t>(value * 257) : value);
            }
        }
    }
    write_png(path, contents);
}

// Rewrites a file with `change` applied to its bytes.
void change_file(const std::filesystem::path& path,
                 const std::function<void(std::string&)>& change) {
    std::string bytes = read_file(path);
    change(bytes);
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::vector<std::string> CAPTURE = {"--capture", "out", "160x90", "1.5"};

TEST(HostilePaintingTest, EachRendersOrIsRefusedInOneLine) {
    struct HostilePainting {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        // Part of the one line; empty: it must render the frame its twin renders.
        std::string refusal;
    };
    const std::string too_large =
        "plate.png is too large (30000\xC3\x97"
        "30000: more than 16384 pixels a side)";
    const HostilePainting cases[] = {
        {"30000 x 30000 one-colour PNG", [](const auto& p) { write_black_png(p, 30000, 30000); },
         too_large},
        {"SVG named plate.png",
         [](const auto& p) {
             std::ofstream(p)
                 << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24000\" "
                    "height=\"24000\"><rect width=\"24000\" height=\"24000\"/></svg>\n";
         },
         "plate.png is not a PNG file"},
        {"truncated PNG",
         [](const auto& p) {
             write_twin(p, Twin::Rgb8);
             change_file(p, [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
         },
         "plate.png: cannot decode the PNG: the file is truncated"},
        {"altered pixel data",
         [](const auto& p) {
             write_twin(p, Twin::Rgb8);
             change_file(p, [](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x10; });
         },
         "plate.png: cannot decode the PNG: "},
        {"FIFO", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "plate.png is not a regular file"},
        {"symlink to /dev/zero",
         [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "plate.png is not a regular file"},
        {"directory", [](const auto& p) { std::filesystem::create_directory(p); },
         "plate.png is not a regular file"},
        {"text file", [](const auto& p) { std::ofstream(p) << "not a PNG\n"; },
         "plate.png is not a PNG file"},
        {"empty file", [](const auto& p) { std::ofstream{p}; }, "plate.png is not a PNG file"},
        {"one pixel", [](const auto& p) { write_test_painting(p, 1, 1); },
         "painting smaller than 2 x 2 pixels"},
        {"16-bit RGB", [](const auto& p) { write_twin(p, Twin::Rgb16); }, ""},
        {"palette", [](const auto& p) { write_twin(p, Twin::Palette); }, ""},
        {"interlaced", [](const auto& p) { write_twin(p, Twin::Interlaced); }, ""},
    };

    const ProgramSandbox twin_sandbox(Painting::Absent);
    write_twin(twin_sandbox.painting(), Twin::Rgb8);
    const ProcessResult twin = twin_sandbox.run(CAPTURE, with_memory_limit());
    ASSERT_EQ(twin.status, 0) << twin.err;
    const std::string twin_frame = read_file(twin_sandbox.dir() / "out" / "frame_1s.png");
    ASSERT_FALSE(twin_frame.empty());

    for (const HostilePainting& painting : cases) {
        SCOPED_TRACE(painting.name);
        const ProgramSandbox sandbox(Painting::Absent);
        painting.make(sandbox.painting());
        ProcessOptions options = with_memory_limit();
        options.working_dir = sandbox.dir();
        // One that hangs instead of refusing is killed when this runs out.
        const ProcessResult result = sandbox.run(CAPTURE, options);
        EXPECT_FALSE(result.timed_out);
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        if (painting.refusal.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_TRUE(read_file(sandbox.dir() / "out" / "frame_1s.png") == twin_frame);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
            EXPECT_EQ(result.err.rfind("ravelmoor: ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find(painting.refusal), std::string::npos) << result.err;
            EXPECT_FALSE(std::filesystem::exists(sandbox.dir() / "out"));
        }
    }
}

// A chunk that declares more bytes than the file holds: libpng would size
// (and clear) a buffer by the declared length before finding the file short.
// Measured on the program's own peak memory, with no address-space limit to
// hide the allocation, against a run that refuses a file at once.
TEST(HostilePaintingTest, ChunkDeclaringMoreThanTheFileCostsNoMemory) {
    const auto peak_rss_kb = [](const std::string& bytes) {
        const ProgramSandbox sandbox(Painting::Absent);
        std::ofstream(sandbox.painting(), std::ios::binary) << bytes;
        ProcessOptions options = for_peak_memory();
        options.working_dir = sandbox.dir();
        const ProcessResult result = sandbox.run(CAPTURE, options, 60s);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_FALSE(std::filesystem::exists(sandbox.dir() / "out"));
        return std::pair{result.peak_rss_kb, result.err};
    };
    const auto [baseline_kb, baseline_err] = peak_rss_kb("not a PNG\n");
    ASSERT_NE(baseline_err.find("is not a PNG file"), std::string::npos) << baseline_err;
    const std::string head = std::string(
        "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x01\x40\x00\x00\x00\xb4\x08\x02\x00\x00"
        "\x00\x6a\x86\x62\x46",
        33);
    for (const char* type :
         {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL", "ruNK", "IDAT"}) {
        for (const std::string declared : {"\x7f\xff\xff\xff", "\x01\x00\x00\x00"}) {
            SCOPED_TRACE(std::string(type) + " declaring " +
                         std::to_string(
                             png_get_uint_32(reinterpret_cast<png_const_bytep>(declared.data()))));
            const auto [peak_kb, err] = peak_rss_kb(head + declared + type + "abc");
            EXPECT_NE(err.find("plate.png: cannot decode the PNG: the file is truncated"),
                      std::string::npos)
                << err;
            // A few megabytes of slack for the libraries' own buffers.
            EXPECT_LT(peak_kb, baseline_kb + 8 * 1024) << "baseline " << baseline_kb << " KiB";
        }
    }
}

// Text and colour profiles play no part in the picture: a painting that
// carries megabytes of them, or a compressed text that would inflate to far
// more, renders the same frame as its twin without them.
TEST(HostilePaintingTest, LargeTextAndProfileChunksAreSkipped) {
    using ravelmoor::testing_support::png_files_detail::append_chunk;
    using ravelmoor::testing_support::png_files_detail::deflated_zeros;
    const ProgramSandbox twin_sandbox(Painting::Absent);
    write_twin(twin_sandbox.painting(), Twin::Rgb8);
    const ProgramSandbox sandbox(Painting::Absent);
    write_twin(sandbox.painting(), Twin::Rgb8);
    {
        // 7 MiB of zeros deflated into a few kilobytes: just under what libpng
        // itself would inflate and keep of one chunk, many times over.
        constexpr int BOMB_MIB = 7;
        std::string zlib_bomb = "\x78\xda";
        const std::string slice = deflated_zeros(std::size_t{1} << 20);
        for (int i = 0; i < BOMB_MIB; ++i) zlib_bomb += slice;
        zlib_bomb += std::string("\x03\x00", 2);
        // The Adler-32 of n zero bytes: a = 1, b = n, each modulo 65521.
        ravelmoor::testing_support::png_files_detail::append_big_endian(
            zlib_bomb,
            static_cast<std::uint32_t>((((std::uint64_t{BOMB_MIB} << 20) % 65521) << 16) | 1));
        std::string extra;
        append_chunk(extra, "tEXt", "Comment" + std::string(1, '\0') + std::string(4 << 20, 'x'));
        for (int i = 0; i < 8; ++i) {
            append_chunk(extra, "zTXt", "Comment" + std::string(2, '\0') + zlib_bomb);
        }
        append_chunk(extra, "iCCP", "icc" + std::string(2, '\0') + zlib_bomb);
        change_file(sandbox.painting(), [&](std::string& bytes) { bytes.insert(33, extra); });
    }

    // A forked child starts out holding the test's own memory, and its peak
    // keeps that through exec; so both runs start from the test as it is
    // once both files are written, and only what each program adds differs.
    ProcessOptions twin_options = for_peak_memory();
    twin_options.working_dir = twin_sandbox.dir();
    const ProcessResult twin = twin_sandbox.run(CAPTURE, twin_options);
    ProcessOptions options = for_peak_memory();
    options.working_dir = sandbox.dir();
    const ProcessResult result = sandbox.run(CAPTURE, options);

    ASSERT_EQ(twin.status, 0) << twin.err;
    const std::string twin_frame = read_file(twin_sandbox.dir() / "out" / "frame_1s.png");
    ASSERT_FALSE(twin_frame.empty());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(read_file(sandbox.dir() / "out" / "frame_1s.png") == twin_frame);
    // The twin's own run is the measure: the chunks add no more than their
    // own bytes passing through small buffers.
    EXPECT_LT(result.peak_rss_kb, twin.peak_rss_kb + 8 * 1024) << "twin " << twin.peak_rss_kb;
}

// The largest painting accepted takes a while to decode; Ctrl-C or SIGTERM
// in that time ends the program at once, by the signal's default action,
// before any directory is made. The program is held still while it reads the
// painting, so the signal lands in the start-up however fast the machine is.
TEST(HostilePaintingTest, InterruptDuringStartUpEndsAtOnce) {
    const ProgramSandbox sandbox(Painting::Absent);
    write_black_png(sandbox.painting(), 16384, 4096);
    const std::filesystem::path out_dir = sandbox.dir() / "out";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ProcessOptions options = with_memory_limit();
        options.working_dir = sandbox.dir();
        Process program(sandbox.command(CAPTURE), options);
        // Looked at only while stopped, so what is seen is where it stays.
        const auto stopped_reading_painting = [&] {
            if (!program.stop()) return true;  // ended: nothing left to catch
            if (program.reading(sandbox.painting())) return true;
            program.resume();
            return false;
        };
        ASSERT_TRUE(wait_until(stopped_reading_painting, 60s));
        ASSERT_TRUE(program.reading(sandbox.painting())) << "never caught reading its painting";
        ASSERT_FALSE(std::filesystem::exists(out_dir));
        program.send(signal);
        program.resume();
        const ProcessResult result = program.wait(10s);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.signal, signal);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(std::filesystem::exists(out_dir));
    }
}

}  // namespace
}  // namespace e2e
