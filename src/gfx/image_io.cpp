#include "gfx/image_io.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/atomic_file.h"
#include "gfx/path_text.h"

namespace gfx {

namespace {

// libpng hands back B, G, R, A bytes (png_set_bgr, filler after), which are
// the surface's 0xAARRGGBB words only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t PNG_SIGNATURE_BYTES = 8;
// The signature, then the header chunk that must come first: its length and
// type (8 bytes), its 13 bytes of data, starting with the width and the
// height, and its CRC (4 bytes).
constexpr std::size_t PNG_HEAD_BYTES = PNG_SIGNATURE_BYTES + 8 + 13 + 4;
constexpr std::size_t PNG_FIRST_CHUNK_TYPE_AT = 12;
constexpr std::size_t PNG_WIDTH_AT = 16;
constexpr std::size_t PNG_HEIGHT_AT = 20;

using File = OpenFile;

std::runtime_error io_error(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error(printable_path(path) + ": " + what);
}

// What libpng's callbacks share with us: the stream and, after a failure,
// libpng's message. Plain data, since libpng's error path leaves by longjmp.
struct PngContext {
    std::FILE* file = nullptr;
    // The file's first bytes, read before libpng starts, which libpng then
    // reads from here.
    std::array<png_byte, PNG_HEAD_BYTES> head{};
    std::size_t head_size = 0;
    std::size_t head_read = 0;
    std::array<char, 200> message{};
    // The bytes the stream holds from where decoding starts, or 0 when that
    // cannot be known; every chunk must end within them.
    std::uint64_t stream_size = 0;
    std::uint64_t delivered = 0;  // bytes handed to libpng so far
    // Where the next chunk's length field starts, past the signature, and
    // that field's bytes as they pass.
    std::uint64_t next_chunk_at = PNG_SIGNATURE_BYTES;
    std::array<png_byte, 4> length_field{};
};

PngContext& context_of_io(png_structp png) {
    return *static_cast<PngContext*>(png_get_io_ptr(png));
}

// Keeps libpng's message for our own one-line diagnostic instead of letting
// libpng print it, then returns to the setjmp of the caller.
[[noreturn]] void keep_png_error(png_structp png, png_const_charp message) {
    auto& context = *static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context.message.data(), context.message.size(), "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a bad ancillary chunk, an odd colour profile) change nothing we
// read or write, so they are dropped rather than printed.
void ignore_png_warning(png_structp, png_const_charp) {}

// libpng sizes a chunk's buffer by the length the chunk declares, before
// reading it (and clears it), so a 44-byte file declaring a 2 GiB text chunk
// would cost 2 GiB. Each length is checked against the bytes the file really
// holds as its field goes past, before libpng acts on it; libpng reads the
// stream strictly in order, so the offsets here are the file's own.
void check_chunk_lengths(png_structp png, PngContext& context, const png_byte* bytes,
                         std::size_t count) {
    const std::uint64_t begin = context.delivered;
    const std::uint64_t end = begin + count;
    context.delivered = end;
    if (context.stream_size == 0) return;
    const auto gather = [&](std::uint64_t field_end) {
        for (std::uint64_t at = std::max(context.next_chunk_at, begin); at < field_end; ++at) {
            context.length_field[static_cast<std::size_t>(at - context.next_chunk_at)] =
                bytes[static_cast<std::size_t>(at - begin)];
        }
    };
    constexpr std::uint64_t LENGTH_BYTES = 4;
    // The length field, the type (4 bytes) and the CRC (4 bytes) beside the data.
    constexpr std::uint64_t CHUNK_FRAME_BYTES = 12;
    while (context.next_chunk_at + LENGTH_BYTES <= end) {
        gather(context.next_chunk_at + LENGTH_BYTES);
        const std::uint64_t chunk_end = context.next_chunk_at + CHUNK_FRAME_BYTES +
                                        png_get_uint_32(context.length_field.data());
        if (chunk_end > context.stream_size) {
            png_error(png, "the file is truncated");
        }
        context.next_chunk_at = chunk_end;
    }
    gather(std::min(end, context.next_chunk_at + LENGTH_BYTES));
}

void read_from_file(png_structp png, png_bytep data, std::size_t length) {
    PngContext& context = context_of_io(png);
    const png_byte* const start = data;
    const std::size_t requested = length;
    const std::size_t from_head = std::min(length, context.head_size - context.head_read);
    std::memcpy(data, context.head.data() + context.head_read, from_head);
    context.head_read += from_head;
    data += from_head;
    length -= from_head;
    if (length > 0 && std::fread(data, 1, length, context.file) != length) {
        png_error(png, std::ferror(context.file) ? std::strerror(errno) : "the file is truncated");
    }
    check_chunk_lengths(png, context, start, requested);
}

void write_to_file(png_structp png, png_bytep data, std::size_t length) {
    PngContext& context = context_of_io(png);
    if (std::fwrite(data, 1, length, context.file) != length) png_error(png, std::strerror(errno));
}

void flush_file(png_structp png) {
    PngContext& context = context_of_io(png);
    if (std::fflush(context.file) != 0) png_error(png, std::strerror(errno));
}

// libpng's read structures, freed however the decoding ends.
class PngReadStruct {
  public:
    explicit PngReadStruct(PngContext& context)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, keep_png_error,
                                      ignore_png_warning)) {
        if (png_ == nullptr) throw std::bad_alloc();
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(png_, &context, read_from_file);
        // Our own limit, checked on the header, gives the clearer message;
        // libpng's default would refuse first, above a million.
        png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        // Every chunk but those the pixels need is skipped unread, in small
        // pieces: text, colour profiles and the rest change nothing we draw,
        // and kept, a compressed one could inflate to megabytes, hundreds of
        // times over in one file.
        png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    }
    ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// The functions that call setjmp hold no C++ object with a destructor, so
// libpng's longjmp skips nothing; each returns false with the context's
// message set when libpng fails.

// Reads the chunks up to the pixel data, checking them; allocates nothing in
// proportion to the image's size.
bool read_png_header(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    return true;
}

// Sets the conversions to B, G, R, A bytes; returns false when libpng fails.
// `passes` becomes the number of interlace passes (1 when not interlaced).
bool prepare_png_rows(png_structp png, png_infop info, int width, int& passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);    // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(png);  // the high byte of 16-bit samples
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
        png_error(png, "unexpected row layout after conversion");
    }
    return true;
}

// Decodes the next row of the current pass into `row`; false when libpng fails.
bool read_png_row(png_structp png, std::uint32_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
    return true;
}

// An alpha channel from the file is dropped: the painting is opaque.
void make_opaque(std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) row[x] |= OPAQUE_ALPHA_BITS;
}

std::runtime_error decode_error(const std::filesystem::path& path, const PngContext& context) {
    return io_error(path, std::string("cannot decode the PNG: ") + context.message.data());
}

std::string size_text(std::uint64_t width, std::uint64_t height) {
    // "×", as U+00D7 in UTF-8.
    return std::to_string(width) + "\xC3\x97" + std::to_string(height);
}

File open_regular_file(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw io_error(path, std::strerror(errno));
    File file(::fdopen(fd, "rb"));
    if (!file) {
        const int saved_errno = errno;
        ::close(fd);
        throw io_error(path, std::strerror(saved_errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw io_error(path, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) {
        throw std::runtime_error(printable_path(path) + " is not a regular file");
    }
    // Reads from a regular file never wait anyway; the flag goes so that
    // nothing later mistakes a short read for the end.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw io_error(path, std::strerror(errno));
    }
    return file;
}

bool encode_png(PngContext& context, const SurfaceView& surface, PngCompression compression,
                std::vector<png_byte>& row_buffer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, keep_png_error,
                                              ignore_png_warning);
    if (png == nullptr) {
        std::snprintf(context.message.data(), context.message.size(), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr)
            std::snprintf(context.message.data(), context.message.size(), "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &context, write_to_file, flush_file);
    png_set_compression_level(png, static_cast<int>(compression));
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

// The bytes from the stream's position to its end, found by seeking; 0 for a
// stream that cannot seek (a pipe).
std::uint64_t bytes_left(std::FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) {
        throw std::runtime_error(std::string("cannot seek in the file: ") + std::strerror(errno));
    }
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

}  // namespace

// libpng's state for one file, kept between rows.
struct PngRows::State {
    explicit State(std::FILE* file) : reader(context) { context.file = file; }
    PngContext context;
    PngReadStruct reader;
    std::filesystem::path name;
    int width = 0;
    int height = 0;
    int passes = 1;
    int rows_read = 0;
};

PngRows::PngRows(std::FILE* file, const std::filesystem::path& name, const ImageLimits& limits) {
    PngContext head;
    head.file = file;
    head.stream_size = bytes_left(file);
    head.head_size = std::fread(head.head.data(), 1, head.head.size(), file);
    if (head.head_size < PNG_SIGNATURE_BYTES ||
        png_sig_cmp(head.head.data(), 0, PNG_SIGNATURE_BYTES) != 0) {
        if (std::ferror(file)) throw io_error(name, std::strerror(errno));
        throw std::runtime_error(printable_path(name) + " is not a PNG file");
    }
    const auto refuse_if_too_large = [&](std::uint64_t width, std::uint64_t height) {
        const auto max_side = static_cast<std::uint64_t>(limits.max_side);
        // The message names the limit the size broke.
        std::string broken;
        if (width > max_side || height > max_side) {
            broken = "more than " + std::to_string(max_side) + " pixels a side";
        } else if (width * height > static_cast<std::uint64_t>(limits.max_pixels)) {
            broken =
                "more than " + std::to_string(limits.max_pixels / (1024 * 1024)) + " megapixels";
        }
        if (!broken.empty()) {
            throw std::runtime_error(printable_path(name) + " is too large (" +
                                     size_text(width, height) + ": " + broken + ")");
        }
    };
    // The size is refused from the header alone, before libpng reads on; a
    // header that is not where it belongs is libpng's to report.
    if (head.head_size == PNG_HEAD_BYTES &&
        std::memcmp(head.head.data() + PNG_FIRST_CHUNK_TYPE_AT, "IHDR", 4) == 0) {
        refuse_if_too_large(png_get_uint_32(head.head.data() + PNG_WIDTH_AT),
                            png_get_uint_32(head.head.data() + PNG_HEIGHT_AT));
    }
    state_ = std::make_unique<State>(file);
    State& state = *state_;
    state.context.stream_size = head.stream_size;
    state.context.head = head.head;
    state.context.head_size = head.head_size;
    state.name = name;
    PngHeader header;
    if (!read_png_header(state.reader.png(), state.reader.info(), header)) {
        throw decode_error(name, state.context);
    }
    refuse_if_too_large(header.width, header.height);
    state.width = static_cast<int>(header.width);
    state.height = static_cast<int>(header.height);
    if (!prepare_png_rows(state.reader.png(), state.reader.info(), state.width, state.passes)) {
        throw decode_error(name, state.context);
    }
}

PngRows::~PngRows() = default;

int PngRows::width() const { return state_->width; }
int PngRows::height() const { return state_->height; }
bool PngRows::interlaced() const { return state_->passes > 1; }

void PngRows::read_row(std::uint32_t* row) {
    State& state = *state_;
    if (state.passes > 1 || state.rows_read >= state.height) {
        throw std::logic_error("no next row to read in order");
    }
    if (!read_png_row(state.reader.png(), row)) throw decode_error(state.name, state.context);
    make_opaque(row, state.width);
    ++state.rows_read;
}

Surface PngRows::read_all() {
    State& state = *state_;
    if (state.rows_read != 0) throw std::logic_error("rows were read one by one already");
    // Every pixel is decoded into the surface, so it is not cleared first.
    Surface image = Surface::create_for_overwrite(state.width, state.height, PixelFormat::Opaque);
    // An interlaced file is read in its seven passes into the same rows, each
    // pass filling in its own pixels, so no second buffer is needed.
    for (int pass = 0; pass < state.passes; ++pass) {
        for (int y = 0; y < state.height; ++y) {
            std::uint32_t* row = image.row(y);
            if (!read_png_row(state.reader.png(), row)) {
                throw decode_error(state.name, state.context);
            }
            if (pass == state.passes - 1) make_opaque(row, state.width);
        }
    }
    state.rows_read = state.height;
    return image;
}

Surface decode_opaque_png(std::FILE* file, const std::filesystem::path& name,
                          const ImageLimits& limits) {
    return PngRows(file, name, limits).read_all();
}

OpenFile open_image_file(const std::filesystem::path& path) {
    File file = open_regular_file(path);
    // The file is read whole soon after. Asked for now, it comes in from slow
    // storage while the program starts its display, and ahead of the decoder
    // rather than a piece at a time as it asks; a kernel that declines only
    // leaves the reads as they were.
    static_cast<void>(::posix_fadvise(::fileno(file.get()), 0, 0, POSIX_FADV_WILLNEED));
    return file;
}

Surface load_opaque_image(const std::filesystem::path& path, const ImageLimits& limits) {
    const File file = open_regular_file(path);
    return decode_opaque_png(file.get(), path, limits);
}

void save_png(const SurfaceView& surface, const std::filesystem::path& path,
              PngCompression compression) {
    TemporaryFile temporary(path);
    File file = temporary.open_stream(path);
    PngContext context;
    context.file = file.get();
    std::vector<png_byte> row_buffer(static_cast<std::size_t>(surface.width()) * 3);
    const bool encoded = encode_png(context, surface, compression, row_buffer);
    // A full disk often shows only when the buffered tail is written out.
    int write_error = 0;
    if (encoded && (std::fflush(file.get()) != 0 || std::ferror(file.get()))) write_error = errno;
    if (std::fclose(file.release()) != 0 && encoded && write_error == 0) write_error = errno;
    if (!encoded) throw io_error(path, context.message.data());
    if (write_error != 0) throw io_error(path, std::strerror(write_error));
    temporary.commit(path);
}

}  // namespace gfx
