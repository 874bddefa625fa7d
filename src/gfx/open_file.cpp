/*
 * Turns descriptors into owned C streams, with failures thrown as errors that name the path;
 * duplicates pass through adopt_descriptor too.
 */
#include "gfx/open_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gfx/path_text.h"

namespace gfx {

std::runtime_error file_error(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error(printable_path(path) + ": " + what);
}

OpenFile adopt_descriptor(int fd, const char* mode, const std::filesystem::path& path) {
    // errno must still be that of the call that produced `fd`.
    if (fd < 0) throw file_error(path, std::strerror(errno));
    OpenFile file(::fdopen(fd, mode));
    if (!file) {
        // Saved first because close may overwrite errno.
        const int saved_errno = errno;
        ::close(fd);
        throw file_error(path, std::strerror(saved_errno));
    }
    return file;
}

OpenFile stream_on_duplicate(int fd, const char* mode, const std::filesystem::path& path) {
    return adopt_descriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0), mode, path);
}

}  // namespace gfx
