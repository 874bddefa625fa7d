// An installed program finds its painting under <prefix>/share, through the
// executable's own location, so a moved prefix keeps working; a painting
// beside the program still comes first.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/sandbox.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class InstalledPrefix {
  public:
    InstalledPrefix() {
        fs::create_directories(program().parent_path());
        fs::copy_file(RAVELMOOR_BINARY, program());
        fs::create_directories(shared_painting().parent_path());
    }
    fs::path program() const { return prefix_.path() / RAVELMOOR_BIN_SUBDIR / "ravelmoor"; }
    fs::path shared_painting() const {
        return prefix_.path() / RAVELMOOR_DATA_SUBDIR / "plate.png";
    }
    fs::path beside_program() const { return program().parent_path() / "plate.png"; }
    const fs::path& root() const { return prefix_.path(); }

    ProcessResult capture(const fs::path& out) const {
        ProcessOptions options;
        options.env["SDL_VIDEODRIVER"] = std::nullopt;
        return run({program().string(), "--capture", out.string(), "64x36", "1.5"}, options);
    }

  private:
    TemporaryDirectory prefix_;
};

TEST(InstallLayoutTest, PaintingInTheDataDirectoryIsFound) {
    const InstalledPrefix installed;
    write_test_painting(installed.shared_painting(), TEST_PAINTING_W, TEST_PAINTING_H);
    const ProcessResult result = installed.capture(installed.root() / "out");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "saved frame_1s.png\n");
    EXPECT_EQ(png_size(installed.root() / "out" / "frame_1s.png"), (PngSize{64, 36}));
}

TEST(InstallLayoutTest, PaintingBesideTheProgramComesFirst) {
    const InstalledPrefix installed;
    write_test_painting(installed.beside_program(), TEST_PAINTING_W, TEST_PAINTING_H);
    // Anything at all under the data directory's name would be tried second;
    // a directory there fails to decode, so success shows it was never reached.
    fs::create_directories(installed.shared_painting());
    const ProcessResult result = installed.capture(installed.root() / "out");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "saved frame_1s.png\n");
}

TEST(InstallLayoutTest, NoPaintingInEitherPlaceIsReportedAsMissing) {
    const InstalledPrefix installed;
    const ProcessResult result = installed.capture(installed.root() / "out");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "plate.png not found beside the program\n");
    EXPECT_FALSE(fs::exists(installed.root() / "out"));
}

}  // namespace
}  // namespace e2e
