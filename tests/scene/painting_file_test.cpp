/*
 * Checks that a start which keeps prepared pictures on disk shows the same pixels as one that
 * decodes the painting afresh. The fixture writes two paintings of equal size into a temporary
 * directory and records what two screen sizes sample without a kept folder. The tests then open
 * the painting with that folder and compare. One shows that the kept picture really replaces
 * decoding, by damaging the PNG itself. The last damages the kept file or its folder in many ways,
 * starts twice after each, and inspects what is left on disk.
 */
#include "scene/painting_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/image_io.h"
#include "support/generated_painting.h"
#include "support/temporary_directory.h"

namespace ravelmoor {
namespace {

namespace fs = std::filesystem;
using testing_support::generated_painting;
using testing_support::TemporaryDirectory;

// A screen that samples a copy of the 400 × 240 painting, and one that
// samples the painting itself.
constexpr int COPY_W = 160;
constexpr int COPY_H = 90;
constexpr int FULL_W = 400;
constexpr int FULL_H = 240;

// Sizes are compared first, so the loops never index past the end of the smaller surface.
bool same_pixels(const gfx::SurfaceView& a, const gfx::SurfaceView& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.row(y)[x] != b.row(y)[x]) return false;
        }
    }
    return true;
}

// A file that cannot be opened reads as an empty string rather than as an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller's next step.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a camera on a w × h screen samples, the way the saver opens the
// painting: taken over from an opened painting.
gfx::Surface sampled(const PaintingFile& file, int w, int h) {
    // The opened painting is a temporary that ends with this statement, so the caller gets a
    // surface of its own.
    return gfx::Surface::copy_of(*file.open().take_for_screen(w, h).pixels);
}

class KeptCopyTest : public testing::Test {
  protected:
    void SetUp() override {
        gfx::save_png(generated_painting(FULL_W, FULL_H), painting());
        // Another picture of the same size, as a replaced painting would be.
        gfx::Surface other = generated_painting(FULL_W, FULL_H);
        // Only the size stays in common with plate.png. Equal sizes give kept files of equal
        // names, which lets one painting's file be put in the other's place.
        other.fill(gfx::Rgb{40, 90, 200});
        gfx::save_png(other, directory_.path() / "other.png");
        for (const auto& [w, h] : {std::pair{COPY_W, COPY_H}, {FULL_W, FULL_H}}) {
            // Opened without a kept folder, so these are plain decodes. Index 0 is the 160 × 90
            // screen and index 1 the 400 × 240 one; the tests rely on that order.
            expected_.push_back(sampled(PaintingFile(painting()), w, h));
        }
    }

    fs::path painting() const { return directory_.path() / "plate.png"; }
    // Not created here: the first start that keeps something has to make it.
    fs::path folder() const { return directory_.path() / "cache" / "ravelmoor"; }
    gfx::KeptSurfaces kept() const { return {folder(), "this build"}; }

    TemporaryDirectory directory_;
    std::vector<gfx::Surface> expected_;
};

TEST_F(KeptCopyTest, ASecondStartReadsWhatTheFirstKeptAndShowsTheSamePicture) {
    const std::vector<std::pair<int, int>> screens = {{COPY_W, COPY_H}, {FULL_W, FULL_H}};
    // Start 0 begins with no kept folder; start 1 finds what start 0 left there.
    for (int start = 0; start < 2; ++start) {
        for (std::size_t index = 0; index < screens.size(); ++index) {
            const auto [w, h] = screens[index];
            EXPECT_TRUE(
                same_pixels(sampled(PaintingFile(painting(), kept()), w, h), expected_[index]))
                << w << "x" << h << ", start " << start;
        }
    }
}

TEST_F(KeptCopyTest, WhatIsKeptIsReadInsteadOfDecoding) {
    // A painting whose pixel data is damaged behind a sound header shows the
    // picture kept under its key, and fails to decode without it: the kept
    // copy is really what a start samples.
    const gfx::KeptSurfaces by_hand{folder(), "by hand"};
    PlatePainting first = PlatePainting::open(painting());
    // Both openings are given the same folder and key before they take their picture, so the
    // second can find what the first kept.
    first.keep_in(by_hand);
    first.take_for_screen(COPY_W, COPY_H);
    const std::string png = contents(painting());
    const fs::path broken = directory_.path() / "broken.png";
    std::string damaged = png;
    // Flipping one bit always changes the byte, and the length stays as it was.
    damaged[png.size() / 2] = static_cast<char>(damaged[png.size() / 2] ^ 0x10);
    write(broken, damaged);
    PlatePainting opened = PlatePainting::open(broken);
    opened.keep_in(by_hand);
    EXPECT_TRUE(same_pixels(*opened.take_for_screen(COPY_W, COPY_H).pixels, expected_[0]));
    // The same broken file, this time without keep_in, has nothing to fall back on.
    EXPECT_THROW(PlatePainting::open(broken).take_for_screen(COPY_W, COPY_H), std::runtime_error);
}

// Every way the kept file of the copy can be found damaged, or its folder
// unusable: the picture is that of a start without one, nothing is written
// outside the folder, and what is written there is whole.
TEST_F(KeptCopyTest, ADamagedKeptFileOnlyCostsTime) {
    const PreparedSize size = prepared_size(FULL_W, FULL_H, COPY_W, COPY_H);
    ASSERT_LT(size.width, FULL_W);
    const fs::path file =
        folder() / ("plate-" + std::to_string(size.width) + "x" + std::to_string(size.height));
    sampled(PaintingFile(painting(), kept()), COPY_W, COPY_H);
    // Confirms that the name built above is the one a start really uses; otherwise the damage
    // below would miss its target.
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string whole = contents(file);
    const fs::path outside = directory_.path() / "outside";

    struct Damage {
        const char* what;
        std::function<void(const fs::path& file)> apply;
    };
    // The offset is captured by value because it ends with this call, while the whole file's bytes
    // outlive every use of the returned function.
    const auto flip_at = [&](std::size_t at) {
        return [at, &whole](const fs::path& path) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
            write(path, bytes);
        };
    };
    const std::vector<Damage> damages = {
        {"missing", [](const fs::path& path) { fs::remove(path); }},
        {"empty", [](const fs::path& path) { write(path, ""); }},
        {"cut short by one byte",
         [&](const fs::path& path) { write(path, whole.substr(0, whole.size() - 1)); }},
        {"cut at half",
         [&](const fs::path& path) { write(path, whole.substr(0, whole.size() / 2)); }},
        {"longer", [&](const fs::path& path) { write(path, whole + "more"); }},
        {"garbage of the same length",
         [&](const fs::path& path) {
             std::string bytes(whole.size(), '\0');
             for (std::size_t at = 0; at < bytes.size(); ++at) {
                 // A fixed pattern, the same on each run: the first bytes are 7, 138 and 18 (2 ×
                 // 131 + 7 = 269, less 251).
                 bytes[at] = static_cast<char>((at * 131 + 7) % 251);
             }
             write(path, bytes);
         }},
        {"a changed tag", flip_at(0)},
        {"a changed size in the header", flip_at(12)},
        {"a changed key", flip_at(30)},
        {"one changed pixel", flip_at(whole.size() / 2)},
        {"a changed checksum", flip_at(whole.size() - 1)},
        {"kept for another painting",
         [&](const fs::path& path) {
             const fs::path aside = directory_.path() / "aside";
             // Same key and same picture size, but other pixels: the file is well formed and
             // carries the expected name, yet belongs to other.png.
             sampled(PaintingFile(directory_.path() / "other.png", {{aside, kept().key}}), COPY_W,
                     COPY_H);
             fs::copy_file(aside / path.filename(), path, fs::copy_options::overwrite_existing);
             fs::remove_all(aside);
         }},
        {"a link to a file outside",
         [&](const fs::path& path) {
             // The link leads to a valid copy, so a start that wrote through it would change a
             // file outside the folder.
             write(outside, whole);
             fs::remove(path);
             fs::create_symlink(outside, path);
         }},
        {"a folder in its place",
         [](const fs::path& path) {
             fs::remove(path);
             fs::create_directory(path);
         }},
        {"a FIFO in its place",
         [](const fs::path& path) {
             fs::remove(path);
             // The name must be free for mkfifo. An ordinary open for reading blocks on a FIFO
             // without a writer, so a start that waited on it would hang here.
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         }},
        {"unreadable", [](const fs::path& path) { fs::permissions(path, fs::perms::none); }},
        {"the folder a file",
         [&](const fs::path&) {
             fs::remove_all(folder());
             write(folder(), "not a folder");
         }},
        {"the folder a link",
         [&](const fs::path&) {
             fs::create_directory(outside);
             fs::remove_all(folder());
             fs::create_directory_symlink(outside, folder());
         }},
        {"the folder read-only",
         [&](const fs::path&) {
             // Entries can still be listed and opened, but none can be created, renamed or
             // deleted.
             fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        fs::remove_all(directory_.path() / "cache");
        fs::remove_all(outside);
        // A first start keeps the copy, then it is damaged.
        sampled(PaintingFile(painting(), kept()), COPY_W, COPY_H);
        damage.apply(file);
        const std::string outside_before = fs::is_regular_file(outside) ? contents(outside) : "";
        // The first start meets the damage, the second whatever the first made of it.
        for (int start = 0; start < 2; ++start) {
            EXPECT_TRUE(same_pixels(sampled(PaintingFile(painting(), kept()), COPY_W, COPY_H),
                                    expected_[0]))
                << "start " << start;
        }
        if (fs::is_regular_file(outside)) {
            EXPECT_TRUE(contents(outside) == outside_before) << "written through a link";
        }
        // is_directory follows links, so a linked folder has to be ruled out separately.
        if (fs::is_directory(folder()) && !fs::is_symlink(folder())) {
            for (const auto& entry : fs::directory_iterator(folder())) {
                const std::string name = entry.path().filename().string();
                EXPECT_EQ(name.find(".partial"), std::string::npos) << "left behind: " << name;
                if (entry.is_regular_file() && !fs::is_symlink(entry.path()) &&
                    entry.path() == file) {
                    // Comparing inside EXPECT_TRUE keeps the file's raw bytes out of the failure
                    // message.
                    EXPECT_TRUE(contents(file) == whole) << "not written whole";
                }
            }
        }
        fs::permissions(directory_.path(), fs::perms::owner_all);
        // Deleting a folder's entries needs write permission on it, so the read-only case is
        // undone before anything has to remove the kept file.
        if (fs::exists(folder())) fs::permissions(folder(), fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace ravelmoor
