/*
 * Holds one painting file open and gives out a fresh PlatePainting from it on each open(), after
 * comparing the file's present state with the one recorded by the constructor. Every later check
 * goes through the descriptor, not the path.
 */
#include "scene/painting_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "gfx/image_io.h"
#include "gfx/path_text.h"

namespace ravelmoor {

// The members are initialised in declaration order, which this relies on: file_ opens path_, and
// status() needs file_.
PaintingFile::PaintingFile(std::filesystem::path path, std::optional<gfx::KeptSurfaces> kept)
    : path_(std::move(path)), file_(gfx::open_image_file(path_)), opened_(status()) {
    if (!kept) return;
    // The file as it is: replaced (another inode), or changed in place (the
    // change time, which nobody can set back), it is another painting.
    const auto time = [](const timespec& at) {
        return std::to_string(at.tv_sec) + "." + std::to_string(at.tv_nsec);
    };
    kept->key += "\npainting " + std::to_string(opened_.st_dev) + ":" +
                 std::to_string(opened_.st_ino) + " " + std::to_string(opened_.st_size) + " " +
                 time(opened_.st_mtim) + " " + time(opened_.st_ctim);
    kept_ = std::move(kept);
}

PlatePainting PaintingFile::open() const {
    check_unchanged();
    gfx::OpenFile stream = gfx::stream_on_duplicate(::fileno(file_.get()), "rb", path_);
    // A duplicated descriptor shares its offset with the original, so the last reading may have
    // left it anywhere; each painting starts by rewinding.
    if (std::fseek(stream.get(), 0, SEEK_SET) != 0)
        throw gfx::file_error(path_, std::strerror(errno));
    PlatePainting painting = PlatePainting::open(std::move(stream), path_);
    if (kept_) painting.keep_in(*kept_);
    return painting;
}

void PaintingFile::check_unchanged() const {
    const struct stat now = status();
    // The change time is left out because renaming or unlinking the file alters it too: a painting
    // replaced by a rename leaves the old inode's size and modification time as they were, and the
    // saver goes on with it.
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
