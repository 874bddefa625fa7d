#include "gfx/image_io.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gfx {

namespace {

// Level 1 with the Sub filter encodes a 1280 × 720 frame several times
// faster than libpng's defaults, for files a little larger; proof frames are
// written often and kept briefly.
constexpr int PNG_COMPRESSION_LEVEL = 1;

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::runtime_error io_error(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error(path.string() + ": " + what);
}

// Removes the temporary file unless the write was committed by renaming it.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!committed_) std::remove(path_.c_str());
    }
    const std::filesystem::path& path() const { return path_; }
    void commit(const std::filesystem::path& final_path) {
        if (std::rename(path_.c_str(), final_path.c_str()) != 0) {
            throw io_error(final_path, std::strerror(errno));
        }
        committed_ = true;
    }

  private:
    std::filesystem::path path_;
    bool committed_ = false;
};

// libpng reports errors by longjmp; this function holds no C++ objects with
// destructors between setjmp and the encoder's calls.
bool encode_png(std::FILE* file, const SurfaceView& surface, std::vector<png_byte>& row_buffer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width()),
                 static_cast<png_uint_32>(surface.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < surface.height(); ++y) {
        const std::uint32_t* pixels = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) {
            row_buffer[3 * x + 0] = static_cast<png_byte>(pixels[x] >> 16);
            row_buffer[3 * x + 1] = static_cast<png_byte>(pixels[x] >> 8);
            row_buffer[3 * x + 2] = static_cast<png_byte>(pixels[x]);
        }
        png_write_row(png, row_buffer.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Surface load_opaque_image(const std::filesystem::path& path) {
    SdlSurface decoded(IMG_Load(path.c_str()));
    if (!decoded) throw io_error(path, std::string("cannot decode image: ") + IMG_GetError());
    SdlSurface converted(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!converted) throw io_error(path, std::string("cannot convert image: ") + SDL_GetError());
    Surface image = Surface::create(converted->w, converted->h, PixelFormat::Opaque);
    if (SDL_LockSurface(converted.get()) != 0) throw io_error(path, SDL_GetError());
    const auto* bytes = static_cast<const std::uint8_t*>(converted->pixels);
    for (int y = 0; y < converted->h; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(bytes + y * converted->pitch);
        std::uint32_t* to = image.row(y);
        for (int x = 0; x < converted->w; ++x) to[x] = from[x] | 0xFF000000u;
    }
    SDL_UnlockSurface(converted.get());
    return image;
}

void save_png(const SurfaceView& surface, const std::filesystem::path& path) {
    std::filesystem::path temporary_path = path;
    std::string temporary_name = ".";
    temporary_name.append(path.filename().string());
    temporary_name.append(".partial-");
    temporary_name.append(std::to_string(::getpid()));
    temporary_path.replace_filename(temporary_name);
    TemporaryFile temporary(temporary_path);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.path().c_str(), "wb"));
    if (!file) throw io_error(path, std::strerror(errno));
    std::vector<png_byte> row_buffer(static_cast<std::size_t>(surface.width()) * 3);
    const bool encoded = encode_png(file.get(), surface, row_buffer);
    // A full disk often shows only when the buffered tail is flushed.
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    const int saved_errno = errno;
    if (std::fclose(file.release()) != 0 || !encoded || !flushed) {
        throw io_error(path, encoded ? std::strerror(saved_errno) : "cannot write PNG");
    }
    temporary.commit(path);
}

}  // namespace gfx
