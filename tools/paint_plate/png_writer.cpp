#include "paint_plate/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace paint {
namespace {

constexpr int COMPRESSION_LEVEL = 6;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

class PngWriteStruct {
  public:
    PngWriteStruct()
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
    PngWriteStruct(const PngWriteStruct&) = delete;
    PngWriteStruct& operator=(const PngWriteStruct&) = delete;

    bool valid() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() { return png_; }
    png_infop info() { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

std::uint8_t to_byte(float value) {
    const float clamped = value < 0.0F ? 0.0F : (value > 255.0F ? 255.0F : value);
    return static_cast<std::uint8_t>(std::lround(clamped));
}

// Kept apart from the caller's objects because libpng reports errors by longjmp.
bool encode(PngWriteStruct& writer, std::FILE* file, int width, int height,
            std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(writer.png()))) return false;
    png_init_io(writer.png(), file);
    png_set_IHDR(writer.png(), writer.info(), static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer.png(), COMPRESSION_LEVEL);
    png_set_filter(writer.png(), PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(writer.png(), writer.info());
    png_write_image(writer.png(), rows.data());
    png_write_end(writer.png(), nullptr);
    return true;
}

}  // namespace

std::string write_png_atomically(const Image& image, const std::string& path) {
    const int width = image.width();
    const int height = image.height();
    std::vector<png_byte> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                3U);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        png_bytep row =
            bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3U;
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < width; ++x) {
            const Rgb c = image.at(x, y);
            row[3 * x] = to_byte(c.r);
            row[3 * x + 1] = to_byte(c.g);
            row[3 * x + 2] = to_byte(c.b);
        }
    }

    const std::string temporary = path + "." + std::to_string(::getpid()) + ".partial";
    {
        FileHandle file(std::fopen(temporary.c_str(), "wb"));
        if (!file) return "cannot create " + temporary + ": " + std::strerror(errno);
        PngWriteStruct writer;
        if (!writer.valid() || !encode(writer, file.get(), width, height, rows)) {
            file.reset();
            std::remove(temporary.c_str());
            return "cannot encode PNG into " + temporary;
        }
        const bool flushed = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
        if (std::fclose(file.release()) != 0 || !flushed) {
            std::remove(temporary.c_str());
            return "cannot write " + temporary + ": " + std::strerror(errno);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        return "cannot rename " + temporary + " to " + path + ": " + error.message();
    }
    return {};
}

}  // namespace paint
