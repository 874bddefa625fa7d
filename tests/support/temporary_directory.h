/*
 * Gives each object a freshly made directory of its own, so tests running at once don't share
 * files.
 */
#pragma once

// A directory under the system's temporary directory, removed with its
// contents when the object dies.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ravelmoor::testing_support {

class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ravelmoor-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would delete the directory while the original still uses it.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace ravelmoor::testing_support
