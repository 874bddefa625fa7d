#pragma once

// PNG files for the loader's tests: any colour type, bit depth, interlacing
// and transparency, written with libpng from raw samples; and one-colour
// files of any size in the header, written without deflating their pixels.
//
//   PngContents grey;
//   grey.width = 13, grey.height = 11;
//   grey.color_type = PNG_COLOR_TYPE_GRAY, grey.bit_depth = 4;
//   grey.samples = ...;  // width × height × channels, row by row
//   write_png(path, grey);

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ravelmoor::testing_support {

struct PngContents {
    int width = 0;
    int height = 0;
    int color_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    // Row by row, channels per pixel as the colour type has them (a palette
    // index is one channel), each below 2^bit_depth.
    std::vector<std::uint16_t> samples;
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;            // tRNS of a palette image
    std::optional<png_color_16> transparent_color;  // tRNS of a grey or RGB image

    int channels() const {
        switch (color_type) {
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                return 2;
            case PNG_COLOR_TYPE_RGB:
                return 3;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                return 4;
            default:
                return 1;
        }
    }
};

namespace png_files_detail {

// One row's samples packed as the file stores them: big-endian 16-bit
// samples, or samples of fewer than 8 bits packed from the top bit down.
inline std::vector<png_byte> packed_row(const PngContents& contents, int y) {
    const int count = contents.width * contents.channels();
    const std::uint16_t* samples = contents.samples.data() + static_cast<std::size_t>(y) * count;
    std::vector<png_byte> bytes((static_cast<std::size_t>(count) * contents.bit_depth + 7) / 8);
    for (int i = 0; i < count; ++i) {
        if (contents.bit_depth == 16) {
            bytes[2 * i] = static_cast<png_byte>(samples[i] >> 8);
            bytes[2 * i + 1] = static_cast<png_byte>(samples[i]);
        } else {
            const int bit = i * contents.bit_depth;
            const int shift = 8 - contents.bit_depth - bit % 8;
            bytes[bit / 8] = static_cast<png_byte>(bytes[bit / 8] | (samples[i] << shift));
        }
    }
    return bytes;
}

[[noreturn]] inline void jump_back(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Holds no C++ object with a destructor, since libpng leaves it by longjmp.
inline bool encode(std::FILE* file, const PngContents& contents,
                   const std::vector<std::vector<png_byte>>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_back, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(contents.width),
                 static_cast<png_uint_32>(contents.height), contents.bit_depth, contents.color_type,
                 contents.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!contents.palette.empty()) {
        png_set_PLTE(png, info, contents.palette.data(), static_cast<int>(contents.palette.size()));
    }
    if (!contents.palette_alpha.empty()) {
        png_set_tRNS(png, info, contents.palette_alpha.data(),
                     static_cast<int>(contents.palette_alpha.size()), nullptr);
    }
    if (contents.transparent_color) {
        png_color_16 color = *contents.transparent_color;
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (const std::vector<png_byte>& row : rows) png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

inline void append_big_endian(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

inline void append_chunk(std::string& file, const char* type, const std::string& data) {
    append_big_endian(file, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    file += typed;
    append_big_endian(
        file, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                               static_cast<uInt>(typed.size()))));
}

// `bytes` zero bytes as raw deflate blocks ending on a full flush, so that
// copies of them can follow one another in a stream.
inline std::string deflated_zeros(std::size_t bytes) {
    const std::vector<Bytef> zeros(bytes);
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::vector<Bytef> out(deflateBound(&stream, static_cast<uLong>(bytes)) + 64);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(bytes);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FULL_FLUSH);
    const std::size_t produced = out.size() - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_OK || stream.avail_in != 0) throw std::runtime_error("deflate failed");
    return std::string(reinterpret_cast<const char*>(out.data()), produced);
}

inline std::string signature_and_header(std::uint32_t width, std::uint32_t height) {
    std::string file = "\x89PNG\r\n\x1a\n";
    std::string header;
    append_big_endian(header, width);
    append_big_endian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, not interlaced
    append_chunk(file, "IHDR", header);
    return file;
}

}  // namespace png_files_detail

// The signature and a header saying width × height, 8-bit RGB, and nothing
// more: a file that ends where its pixel data should begin.
inline void write_png_header_only(const std::filesystem::path& path, std::uint32_t width,
                                  std::uint32_t height) {
    std::ofstream(path, std::ios::binary) << png_files_detail::signature_and_header(width, height);
}

inline void write_png(const std::filesystem::path& path, const PngContents& contents) {
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < contents.height; ++y)
        rows.push_back(png_files_detail::packed_row(contents, y));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         std::fclose);
    if (!file || !png_files_detail::encode(file.get(), contents, rows)) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A black 8-bit RGB PNG of width × height. The pixel data, one filter byte and 3 × width zero bytes
// a row, is a run of zeros: a slice of it is deflated once and the copies are chained, so a 30000 ×
// 30000 file of about 2.6 MB is written in a moment instead of deflating 2.7 GB.
inline void write_black_png(const std::filesystem::path& path, std::uint32_t width,
                            std::uint32_t height) {
    using namespace png_files_detail;
    const std::uint64_t row_bytes = 1 + std::uint64_t{width} * 3;
    constexpr std::uint32_t ROWS_PER_SLICE = 64;
    // A slice is held in memory whole, which a 32-bit machine cannot do for
    // the widest rows a PNG allows.
    const std::uint64_t slice_bytes = row_bytes * ROWS_PER_SLICE;
    if (slice_bytes > std::numeric_limits<std::size_t>::max()) {
        throw std::length_error("rows too long to write here: " + path.string());
    }
    const std::string slice = deflated_zeros(static_cast<std::size_t>(slice_bytes));
    const std::uint32_t rest_rows = height % ROWS_PER_SLICE;
    const std::string rest =
        rest_rows == 0 ? "" : deflated_zeros(static_cast<std::size_t>(row_bytes * rest_rows));

    std::string stream = "\x78\x9c";  // zlib: deflate, 32 KiB window
    for (std::uint32_t i = 0; i < height / ROWS_PER_SLICE; ++i) stream += slice;
    stream += rest;
    stream += std::string("\x03\x00", 2);  // an empty final block
    // The Adler-32 of n zero bytes: a = 1, b = n, each modulo 65521.
    const std::uint64_t total = row_bytes * height;
    append_big_endian(stream, static_cast<std::uint32_t>(((total % 65521) << 16) | 1));

    std::string file = png_files_detail::signature_and_header(width, height);
    append_chunk(file, "IDAT", stream);
    append_chunk(file, "IEND", "");
    std::ofstream(path, std::ios::binary) << file;
}

}  // namespace ravelmoor::testing_support
