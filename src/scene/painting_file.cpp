#include "scene/painting_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "gfx/image_io.h"
#include "gfx/path_text.h"

namespace ravelmoor {

PaintingFile::PaintingFile(std::filesystem::path path)
    : path_(std::move(path)), file_(gfx::open_image_file(path_)), opened_(status()) {}

PlatePainting PaintingFile::open() const {
    check_unchanged();
    gfx::OpenFile stream = gfx::stream_on_duplicate(::fileno(file_.get()), "rb", path_);
    if (std::fseek(stream.get(), 0, SEEK_SET) != 0)
        throw gfx::file_error(path_, std::strerror(errno));
    return PlatePainting::open(std::move(stream), path_);
}

void PaintingFile::check_unchanged() const {
    const struct stat now = status();
    if (now.st_size == opened_.st_size && now.st_mtim.tv_sec == opened_.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec) {
        return;
    }
    throw std::runtime_error(gfx::printable_path(path_) +
                             " was written to while the saver ran; a new painting must "
                             "replace the file, not be copied into it");
}

struct stat PaintingFile::status() const {
    struct stat now {};
    if (::fstat(::fileno(file_.get()), &now) != 0)
        throw gfx::file_error(path_, std::strerror(errno));
    return now;
}

}  // namespace ravelmoor
