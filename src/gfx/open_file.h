#pragma once

// A C stream closed with its owner, as the image and file code hand them out.
//
//   gfx::OpenFile file(std::fopen(name, "rb"));

#include <cstdio>
#include <memory>

namespace gfx {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace gfx
