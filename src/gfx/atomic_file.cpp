#include "gfx/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gfx/path_text.h"

namespace gfx {

namespace {

// Tries at an unused temporary name before giving up. Each name carries
// about 71 random bits, so a clash is already unlikely once.
constexpr int TEMPORARY_NAME_TRIES = 100;
constexpr std::size_t TEMPORARY_SUFFIX_CHARS = 12;

std::runtime_error io_error(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error(printable_path(path) + ": " + what);
}

std::string random_suffix() {
    constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t ALPHABET_SIZE = sizeof(ALPHABET) - 1;
    std::array<unsigned char, TEMPORARY_SUFFIX_CHARS> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error(std::string("cannot draw random bytes: ") + std::strerror(errno));
    }
    std::string suffix;
    // 62 of the 256 byte values land on each character about equally; a
    // slight bias costs nothing here.
    for (const unsigned char byte : bytes) suffix.push_back(ALPHABET[byte % ALPHABET_SIZE]);
    return suffix;
}

// A name beside `path` that nobody can guess in advance.
std::filesystem::path temporary_name_beside(const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    std::string name = ".";
    name += path.filename().string();
    name += ".partial-";
    name += random_suffix();
    temporary.replace_filename(name);
    return temporary;
}

// The temporary names an abrupt end must remove: a descriptor of the
// directory and the name in it, so that neither a changed working directory
// nor a renamed parent sends the removal elsewhere. A few files are written
// at once at most; one found no free slot stays behind only if the process
// ends abruptly while it is written.
struct UnfinishedFile {
    // -1 while free, -2 while being filled in, else the directory's descriptor.
    std::atomic<int> directory{-1};
    std::array<char, NAME_MAX + 1> name{};
};
constexpr int FREE_SLOT = -1;
constexpr int FILLING_SLOT = -2;
std::array<UnfinishedFile, 4> unfinished_files;

int remember_unfinished(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.size() > NAME_MAX) return -1;
    for (std::size_t slot = 0; slot < unfinished_files.size(); ++slot) {
        UnfinishedFile& file = unfinished_files[slot];
        int expected = FREE_SLOT;
        if (!file.directory.compare_exchange_strong(expected, FILLING_SLOT)) continue;
        std::filesystem::path directory = path.parent_path();
        if (directory.empty()) directory = ".";
        const int fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            file.directory = FREE_SLOT;
            return -1;
        }
        file.name.fill('\0');
        name.copy(file.name.data(), name.size());
        file.directory = fd;
        return static_cast<int>(slot);
    }
    return -1;
}

void forget_unfinished(int slot) {
    if (slot < 0) return;
    const int fd = unfinished_files[static_cast<std::size_t>(slot)].directory.exchange(FREE_SLOT);
    if (fd >= 0) ::close(fd);
}

}  // namespace

void remove_unfinished_files() {
    for (UnfinishedFile& file : unfinished_files) {
        const int fd = file.directory.load();
        if (fd >= 0) ::unlinkat(fd, file.name.data(), 0);
    }
}

// Where the file system allows, the file has no name at all until it is
// complete (O_TMPFILE), so a process killed while writing leaves nothing
// behind; elsewhere it is created under an unpredictable name beside the
// final one, exclusively: O_EXCL refuses any existing entry, a symlink
// included, so another user who can write to the directory cannot redirect
// the write. Either is removed unless committed.
TemporaryFile::TemporaryFile(const std::filesystem::path& final_path) {
    std::filesystem::path directory = final_path.parent_path();
    if (directory.empty()) directory = ".";
    fd_ = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    // Linking it into place later goes through /proc unless we may link
    // a descriptor directly; without either, a named file it is.
    if (fd_ >= 0 && ::access(proc_path().c_str(), F_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) return;
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        std::filesystem::path temporary = temporary_name_beside(final_path);
        fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            name_temporary(std::move(temporary));
            return;
        }
        if (errno != EEXIST) throw io_error(final_path, std::strerror(errno));
    }
    throw io_error(final_path, "cannot find an unused temporary name");
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !name_.empty()) ::unlink(name_.c_str());
    forget_temporary();
}

void TemporaryFile::name_temporary(std::filesystem::path path) {
    name_ = std::move(path);
    unfinished_slot_ = remember_unfinished(name_);
}

void TemporaryFile::forget_temporary() {
    forget_unfinished(unfinished_slot_);
    unfinished_slot_ = -1;
}

OpenFile TemporaryFile::open_stream(const std::filesystem::path& final_path) const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw io_error(final_path, std::strerror(errno));
    OpenFile file(::fdopen(fd, "wb"));
    if (!file) {
        const int saved_errno = errno;
        ::close(fd);
        throw io_error(final_path, std::strerror(saved_errno));
    }
    return file;
}

void TemporaryFile::commit(const std::filesystem::path& final_path) {
    if (name_.empty()) {
        // Straight to the final name when it is free; otherwise under a
        // temporary name first, since only a rename replaces an entry.
        if (link_to(final_path)) {
            committed_ = true;
            return;
        }
        if (errno != EEXIST) throw io_error(final_path, std::strerror(errno));
        for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES && name_.empty(); ++attempt) {
            std::filesystem::path temporary = temporary_name_beside(final_path);
            if (link_to(temporary)) {
                name_temporary(std::move(temporary));
            } else if (errno != EEXIST) {
                throw io_error(final_path, std::strerror(errno));
            }
        }
        if (name_.empty()) throw io_error(final_path, "cannot find an unused temporary name");
    }
    if (std::rename(name_.c_str(), final_path.c_str()) != 0) {
        throw io_error(final_path, std::strerror(errno));
    }
    committed_ = true;
    // The name is the final one now, and the file whole.
    forget_temporary();
}

std::string TemporaryFile::proc_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

bool TemporaryFile::link_to(const std::filesystem::path& path) const {
    // AT_EMPTY_PATH needs a capability most users lack; /proc's link to
    // the descriptor serves everyone else.
    if (::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    return ::linkat(AT_FDCWD, proc_path().c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace gfx
