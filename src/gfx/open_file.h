#pragma once

// A C stream closed with its owner, as the image and file code hand them out,
// and the one way they are made from a descriptor.
//
//   gfx::OpenFile file = gfx::adopt_descriptor(::open(...), "rb", path);
//   gfx::OpenFile again = gfx::stream_on_duplicate(::fileno(file.get()), "rb", path);

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace gfx {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The error for a file: "<path>: <what>", the path made printable.
std::runtime_error file_error(const std::filesystem::path& path, const std::string& what);

// A stream that owns `fd` from now on. When the descriptor is not valid or no
// stream can be made, throws file_error(path, the reason), with `fd` closed.
OpenFile adopt_descriptor(int fd, const char* mode, const std::filesystem::path& path);

// A stream on a descriptor of its own for the open file `fd` (closed with
// the stream, close-on-exec); `fd` stays open. They share the file offset.
// Throws file_error(path, the reason) when either cannot be made.
OpenFile stream_on_duplicate(int fd, const char* mode, const std::filesystem::path& path);

}  // namespace gfx
