#pragma once

// Reading and writing PNG files with libpng. Both throw std::runtime_error
// with a one-line message naming the file (through printable_path) when they
// fail; libpng's own messages end up in that line, never on standard error.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "gfx/open_file.h"
#include "gfx/surface.h"

namespace gfx {

// How large an image the loader accepts, checked against the file's header
// before any pixel memory is allocated.
struct ImageLimits {
    int max_side = 16384;                        // pixels, across and down
    std::int64_t max_pixels = 64 * 1024 * 1024;  // width × height
};

// Decodes a PNG file into an opaque surface; an alpha channel or a
// transparent colour in the file is dropped and the colours are kept as they
// are. Every PNG flavour reads: 1- to 16-bit grey, grey + alpha, RGB, RGBA,
// palette with or without transparency, interlaced or not; 16-bit samples
// keep their high byte. The file must be a regular file (a FIFO or a device
// is refused without blocking) that starts with the PNG signature. Peak
// memory is the surface itself: rows are decoded straight into it.
Surface load_opaque_image(const std::filesystem::path& path, const ImageLimits& limits = {});

// The decoder behind load_opaque_image, reading from an open stream at its
// current position; `name` is the file the messages name.
Surface decode_opaque_png(std::FILE* file, const std::filesystem::path& name,
                          const ImageLimits& limits = {});

// `path` opened for decoding, as load_opaque_image opens it: a regular file
// (a FIFO or a device is refused without blocking); throws
// std::runtime_error naming the file.
OpenFile open_image_file(const std::filesystem::path& path);

// A PNG file decoded one row at a time, top to bottom, so that a caller that
// consumes each row as it comes (a scaler making a smaller copy) never holds
// the whole image. The pixels and the refusals are those of
// decode_opaque_png; the constructor reads up to the pixel data.
//
//   gfx::PngRows rows(file, path);
//   for (int y = 0; y < rows.height(); ++y) rows.read_row(line.data());
class PngRows {
  public:
    PngRows(std::FILE* file, const std::filesystem::path& name, const ImageLimits& limits = {});
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    int width() const;
    int height() const;
    // An interlaced file gives its rows only in seven passes over the image:
    // it can be read whole, but not row by row.
    bool interlaced() const;
    // Decodes the next row into `row`, width() opaque pixels. Throws
    // std::logic_error for an interlaced file or past the last row.
    void read_row(std::uint32_t* row);
    // Decodes the whole image (no row may have been read before).
    Surface read_all();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// zlib's compression level for save_png, always with the Sub filter. Fast
// (level 1) encodes a 1280 × 720 frame several times faster than libpng's
// defaults, for files a little larger: proof frames are written often and
// kept briefly. Small (level 6) is for the painting that ships: 6.8 MB where
// stored it takes 25 MB, 0.45 s more to read from an SD card's 40 MB/s
// against some 65 ms of inflating (docs/performance.md).
enum class PngCompression : std::uint8_t { Fast = 1, Small = 6 };

// Writes the surface as an 8-bit RGB PNG, mode 0644 before the umask. The
// file appears complete or not at all, and never through a symlink planted
// beside it: it is written as an unnamed file (O_TMPFILE) and linked into
// place once complete, so even a killed process leaves nothing behind; where
// the file system cannot, under an unpredictable temporary name beside its
// final one, created exclusively, and renamed into place. On failure nothing
// is left.
void save_png(const SurfaceView& surface, const std::filesystem::path& path,
              PngCompression compression = PngCompression::Fast);

}  // namespace gfx
