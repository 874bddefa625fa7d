#pragma once

// Writing a file so that it appears whole under its name or not at all, and
// never through a link someone planted: the bytes go to a file that has no
// name yet (O_TMPFILE) or an unpredictable one created exclusively beside
// the final name, and only a complete file is given the final name.
//
//   TemporaryFile temporary(path);
//   OpenFile file = temporary.open_stream(path);
//   ... write and close `file`, checking every step ...
//   temporary.commit(path);  // without it, the destructor removes the file

#include <filesystem>
#include <string>

#include "gfx/open_file.h"

namespace gfx {

class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& final_path);
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // A stream on the file, with a descriptor of its own; ours stays open
    // for the commit.
    OpenFile open_stream(const std::filesystem::path& final_path) const;

    // Gives the complete file its final name, replacing what was there.
    void commit(const std::filesystem::path& final_path);

  private:
    std::string proc_path() const;
    // Gives the file its temporary name `path`, where an abrupt end can find it.
    void name_temporary(std::filesystem::path path);
    void forget_temporary();
    // Links the unnamed file at `path`; false with errno set if it cannot.
    bool link_to(const std::filesystem::path& path) const;

    int fd_ = -1;
    std::filesystem::path name_;  // empty while the file has no name
    int unfinished_slot_ = -1;    // where remove_unfinished_files() finds the name, or -1
    bool committed_ = false;
};

// Removes the temporary names of the files still being written, for a
// process that must end at once (_exit after a signal) and would otherwise
// leave a partial file behind where the file system has no O_TMPFILE. Only
// async-signal-safe calls, so a signal handler may use it; the temporary
// files are then no use to anyone, and the process must not go on.
void remove_unfinished_files();

}  // namespace gfx
