#include "gfx/kept_surface.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <vector>

#include "gfx/atomic_file.h"

namespace gfx {

namespace {

constexpr std::array<char, 8> TAG = {'R', 'V', 'M', 'K', 'E', 'P', 'T', '1'};

struct Header {
    std::array<char, 8> tag = TAG;
    std::uint32_t key_bytes = 0;  // before the padding to a whole word
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(Header) == 24 && sizeof(Header) % 4 == 0);

constexpr std::size_t WORD = sizeof(std::uint32_t);

// The files of one kind a folder keeps at most: one for each screen size of a
// few monitors, a few megabytes each (33 MB for a 3840 × 2160 surface).
constexpr std::size_t KEPT_FILES_MAX = 4;

// The header and the key, padded with zeros to a whole number of words.
std::vector<unsigned char> head_bytes(std::string_view key, int width, int height) {
    Header header;
    header.key_bytes = static_cast<std::uint32_t>(key.size());
    header.width = width;
    header.height = height;
    const std::size_t padded = (key.size() + WORD - 1) / WORD * WORD;
    std::vector<unsigned char> bytes(sizeof header + padded, 0);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, key.data(), key.size());
    return bytes;
}

class Checksum {
  public:
    void add(const void* data, std::size_t bytes) {
        const auto* at = static_cast<const unsigned char*>(data);
        for (std::size_t offset = 0; offset < bytes; offset += WORD) {
            std::uint32_t word = 0;
            std::memcpy(&word, at + offset, WORD);
            first_ += word;
            second_ += first_;
        }
    }
    std::uint64_t value() const { return first_ ^ (second_ * 0x9E3779B97F4A7C15ULL); }

  private:
    std::uint64_t first_ = 0;
    std::uint64_t second_ = 0;
};

// A descriptor closed with its owner.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// One piece of a row-by-row transfer, each row one piece of the scatter or
// gather list; the kernel takes at most IOV_MAX of them a call.
using Pieces = std::vector<iovec>;

Pieces row_pieces(const SurfaceView& surface) {
    Pieces pieces(static_cast<std::size_t>(surface.height()));
    const std::size_t row_bytes = static_cast<std::size_t>(surface.width()) * WORD;
    for (int y = 0; y < surface.height(); ++y) {
        pieces[static_cast<std::size_t>(y)] = {surface.row(y), row_bytes};
    }
    return pieces;
}

// Moves every byte of `pieces` from or to `fd` at `offset`; false on any
// failure or short transfer (a file that shrank meanwhile, a full disk).
template <typename Transfer>
bool transfer_all(int fd, Pieces pieces, off_t offset, Transfer transfer) {
    std::size_t first = 0;
    while (first < pieces.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t moved = transfer(fd, pieces.data() + first, count, offset);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) return false;
        offset += moved;
        auto left = static_cast<std::size_t>(moved);
        while (first < pieces.size() && left >= pieces[first].iov_len) {
            left -= pieces[first].iov_len;
            ++first;
        }
        if (left > 0) {
            pieces[first].iov_base = static_cast<unsigned char*>(pieces[first].iov_base) + left;
            pieces[first].iov_len -= left;
        }
    }
    return true;
}

bool read_at(int fd, void* data, std::size_t bytes, off_t offset) {
    return transfer_all(fd, {{data, bytes}}, offset, ::preadv);
}

bool write_at(int fd, const void* data, std::size_t bytes, off_t offset) {
    return transfer_all(fd, {{const_cast<void*>(data), bytes}}, offset, ::pwritev);
}

std::string full_key(const KeptSurfaces& kept, std::string_view key) {
    std::string full = kept.key;
    full += '\n';
    full += key;
    return full;
}

bool usable_name(std::string_view name) {
    return !name.empty() && name.size() <= NAME_MAX && name.find('/') == std::string_view::npos &&
           name != "." && name != ".." && name.front() != '.';
}

// The file's length for a key of `key_bytes` and a w × h surface, or 0 when
// it would not fit the file offsets.
std::uint64_t file_bytes(std::size_t head_bytes, int width, int height) {
    const std::uint64_t pixels = std::uint64_t{static_cast<std::uint32_t>(width)} *
                                 static_cast<std::uint32_t>(height) * WORD;
    const std::uint64_t total = head_bytes + pixels + sizeof(std::uint64_t);
    if (total > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
    return total;
}

// Whether the kernel holds nearly all of the file's `length` bytes in its
// page cache, asked without reading them (mincore on a mapping that is never
// touched, so a file cut short meanwhile cannot fault).
bool mostly_in_memory(int fd, std::uint64_t length) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || length > std::numeric_limits<std::size_t>::max()) return false;
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return false;
    const auto page_bytes = static_cast<std::uint64_t>(page);
    std::vector<unsigned char> resident(
        static_cast<std::size_t>((length + page_bytes - 1) / page_bytes));
    const bool asked = ::mincore(mapped, static_cast<std::size_t>(length), resident.data()) == 0;
    ::munmap(mapped, static_cast<std::size_t>(length));
    if (!asked) return false;
    const auto held = static_cast<std::size_t>(std::count_if(
        resident.begin(), resident.end(), [](unsigned char bits) { return (bits & 1) != 0; }));
    return held * 8 >= resident.size() * 7;
}

KeptRead read_checked(const KeptSurfaces& kept, std::string_view name, std::string_view key,
                      int width, int height) {
    if (width <= 0 || height <= 0 || !usable_name(name)) return {};
    const std::filesystem::path path = kept.folder / name;
    // Not following a link keeps a planted one from leading the read
    // elsewhere; O_NONBLOCK keeps a FIFO put there from holding the start.
    const Descriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) return {};
    const std::vector<unsigned char> expected = head_bytes(full_key(kept, key), width, height);
    const std::uint64_t length = file_bytes(expected.size(), width, height);
    struct stat status {};
    if (length == 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || static_cast<std::uint64_t>(status.st_size) != length) {
        return {};
    }
    // From a slow disk (an SD card's 40 MB/s) the file, two to five times
    // the painting's size, takes longer to read than the painting takes to
    // read and decode; so it is read only once it is in memory, after a
    // start has read it or written it. A sound one waits there meanwhile.
    const bool in_memory = mostly_in_memory(file.get(), length);
    std::vector<unsigned char> head(expected.size());
    if (!read_at(file.get(), head.data(), head.size(), 0) || head != expected) return {};
    if (!in_memory) return {std::nullopt, false};
    Surface surface = Surface::create_for_overwrite(width, height, PixelFormat::Opaque);
    std::uint64_t stored = 0;
    const auto pixels_at = static_cast<off_t>(head.size());
    const auto checksum_at = static_cast<off_t>(length - sizeof stored);
    if (!transfer_all(file.get(), row_pieces(surface), pixels_at, ::preadv) ||
        !read_at(file.get(), &stored, sizeof stored, checksum_at)) {
        return {};
    }
    Checksum checksum;
    checksum.add(head.data(), head.size());
    const std::size_t row_bytes = static_cast<std::size_t>(width) * WORD;
    for (int y = 0; y < height; ++y) checksum.add(surface.row(y), row_bytes);
    if (checksum.value() != stored) return {};
    return {std::move(surface), false};
}

// The folder, made when missing; false when it is not a real folder of the
// user's own to write in.
bool ready_folder(const std::filesystem::path& folder) {
    if (folder.empty() || !folder.is_absolute()) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) {
        // The cache's usual parent (~/.cache) may not exist yet either; no
        // further ancestor is made.
        if (::mkdir(folder.parent_path().c_str(), 0700) != 0) return false;
        if (::mkdir(folder.c_str(), 0700) != 0) return false;
    }
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// Removes the oldest files of the kind just written (their names alike up to
// the last '-', as "plate-2509x1411" and "plate-1672x941") beyond
// KEPT_FILES_MAX, so that a host that resizes its window through many sizes
// does not fill the folder with a copy for each. Other names are left alone.
void prune(const std::filesystem::path& folder, std::string_view written) {
    const auto kind = [](std::string_view name) { return name.substr(0, name.rfind('-')); };
    struct Kept {
        std::filesystem::path path;
        std::filesystem::file_time_type written;
    };
    std::vector<Kept> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!usable_name(name) || kind(name) != kind(written) || !entry.is_regular_file(error) ||
            entry.is_symlink(error)) {
            continue;
        }
        files.push_back({entry.path(), entry.last_write_time(error)});
    }
    if (files.size() <= KEPT_FILES_MAX) return;
    std::sort(files.begin(), files.end(),
              [](const Kept& a, const Kept& b) { return a.written > b.written; });
    for (std::size_t index = KEPT_FILES_MAX; index < files.size(); ++index) {
        std::filesystem::remove(files[index].path, error);
    }
}

void write_file(const KeptSurfaces& kept, std::string_view name, std::string_view key,
                const SurfaceView& surface) {
    if (surface.width() <= 0 || surface.height() <= 0 || !usable_name(name)) return;
    if (!ready_folder(kept.folder)) return;
    const std::vector<unsigned char> head =
        head_bytes(full_key(kept, key), surface.width(), surface.height());
    const std::uint64_t length = file_bytes(head.size(), surface.width(), surface.height());
    if (length == 0) return;
    // Past the limit on a file's size, a write would end the program with
    // SIGXFSZ rather than fail.
    rlimit file_size{};
    if (::getrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
        (file_size.rlim_cur != RLIM_INFINITY && file_size.rlim_cur < length)) {
        return;
    }
    const std::filesystem::path path = kept.folder / name;
    TemporaryFile temporary(path);
    OpenFile stream = temporary.open_stream(path);
    const int fd = ::fileno(stream.get());
    Checksum checksum;
    checksum.add(head.data(), head.size());
    const std::size_t row_bytes = static_cast<std::size_t>(surface.width()) * WORD;
    for (int y = 0; y < surface.height(); ++y) checksum.add(surface.row(y), row_bytes);
    const std::uint64_t sum = checksum.value();
    if (!write_at(fd, head.data(), head.size(), 0) ||
        !transfer_all(fd, row_pieces(surface), static_cast<off_t>(head.size()), ::pwritev) ||
        !write_at(fd, &sum, sizeof sum, static_cast<off_t>(length - sizeof sum))) {
        return;  // the temporary file goes with `temporary`
    }
    // A full disk may show only as the file is closed.
    if (std::fclose(stream.release()) != 0) return;
    temporary.commit(path);
    prune(kept.folder, name);
}

}  // namespace

KeptRead read_kept_surface(const KeptSurfaces& kept, std::string_view name, std::string_view key,
                           int width, int height) {
    try {
        return read_checked(kept, name, key, width, height);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

void keep_surface(const KeptSurfaces& kept, std::string_view name, std::string_view key,
                  const SurfaceView& surface) {
    try {
        write_file(kept, name, key, surface);
    } catch (const std::exception&) {
        // A kept surface only saves time; a start without one is as correct.
    }
}

}  // namespace gfx
