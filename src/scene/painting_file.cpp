#include "scene/painting_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "gfx/image_io.h"
#include "gfx/path_text.h"

namespace ravelmoor {

PaintingFile::PaintingFile(std::filesystem::path path)
    : path_(std::move(path)), file_(gfx::open_image_file(path_)) {}

PlatePainting PaintingFile::open() const {
    const int fd = ::fcntl(::fileno(file_.get()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw failure(std::strerror(errno));
    gfx::OpenFile stream(::fdopen(fd, "rb"));
    if (!stream) {
        const int saved_errno = errno;
        ::close(fd);
        throw failure(std::strerror(saved_errno));
    }
    if (std::fseek(stream.get(), 0, SEEK_SET) != 0) throw failure(std::strerror(errno));
    return PlatePainting::open(std::move(stream), path_);
}

std::runtime_error PaintingFile::failure(const char* reason) const {
    return std::runtime_error(gfx::printable_path(path_) + ": " + reason);
}

}  // namespace ravelmoor
