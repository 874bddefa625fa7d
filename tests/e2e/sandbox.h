#pragma once

// A copy of the built program in a temporary directory of its own, with a
// small generated painting beside it (or none, or a broken one), so the
// end-to-end tests are fast and do not depend on the shipped painting.

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/process.h"

namespace e2e {

enum class Painting { Generated, Absent };

inline constexpr int TEST_PAINTING_W = 320;  // pixels
inline constexpr int TEST_PAINTING_H = 180;  // pixels

class ProgramSandbox {
  public:
    explicit ProgramSandbox(Painting painting);

    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path program() const { return dir() / "ravelmoor"; }
    std::filesystem::path painting() const { return dir() / "plate.png"; }

    // Runs the program with `args` in the sandbox, `env` changes applied.
    ProcessResult run(const std::vector<std::string>& args, ProcessOptions options = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(120)) const;
    std::vector<std::string> command(const std::vector<std::string>& args) const;

  private:
    TemporaryDirectory dir_;
};

// No display and no video driver chosen: the capture then picks SDL's dummy
// driver itself, and a window opened by mistake fails the run.
ProcessOptions without_display();

// A night-sky gradient with a pale disc and a dark block: enough structure
// that crops and scaling show in the frames.
void write_test_painting(const std::filesystem::path& path, int width, int height);

// The width and height in a PNG file's header; {0, 0} if it is no PNG.
struct PngSize {
    int width = 0;
    int height = 0;
    bool operator==(const PngSize&) const = default;
};
PngSize png_size(const std::filesystem::path& path);

// The names in a directory, sorted.
std::vector<std::string> directory_names(const std::filesystem::path& dir);

// The lines of a text, each without its line end.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace e2e
