/*
 * Stores generated paintings with keep_surface, reads them back with read_kept_surface, and checks
 * both the returned result and the files left in a temporary folder. A read ends in one of three
 * ways: a surface with keep false, no surface with keep true (the caller should write one), or no
 * surface with keep false (a sound file is there but not in memory). The tests share no state, but
 * the order of steps inside a test matters, since page cache, links and file times decide what a
 * later call sees.
 */
#include "gfx/kept_surface.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fork_child.h"
#include "support/generated_painting.h"
#include "support/temporary_directory.h"

namespace gfx {
namespace {

namespace fs = std::filesystem;
using ravelmoor::testing_support::fork_child;
using ravelmoor::testing_support::generated_painting;
using ravelmoor::testing_support::TemporaryDirectory;

// Sizes are compared first so that row(y)[x] stays in range for both views. Going through row()
// leaves any padding at the end of a row out of the comparison.
bool same_pixels(const SurfaceView& a, const SurfaceView& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.row(y)[x] != b.row(y)[x]) return false;
        }
    }
    return true;
}

// The order of directory_iterator is unspecified, so a caller expecting several entries must sort.
// Dot files are listed too, so a leftover temporary file would show. A missing folder throws.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

// A file that cannot be opened gives an empty string, not an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KeptSurface, ReadsBackWhatWasKeptForItsKeyAndSizeAlone) {
    const TemporaryDirectory directory;
    const KeptSurfaces kept{directory.path() / "kept", "build 1"};
    // 7 pixels wide: rows padded in memory, packed in the file.
    const Surface surface = generated_painting(7, 5);
    keep_surface(kept, "plate-7x5", "copy", surface);
    const KeptRead read = read_kept_surface(kept, "plate-7x5", "copy", 7, 5);
    ASSERT_TRUE(read.surface.has_value());
    EXPECT_TRUE(same_pixels(*read.surface, surface));
    EXPECT_FALSE(read.keep);

    struct Other {
        const char* what;
        KeptSurfaces kept;
        const char* name;
        const char* key;
        int width;
        int height;
    };
    // Each row changes one thing about the request. 5x7 has the same 35 pixels as 7x5, so the
    // length of the pixel data cannot tell them apart. The name with "../kept/" resolves to the
    // very file just written, so a miss there shows that the name itself was refused.
    for (const Other& other : {
             Other{"another build", {kept.folder, "build 2"}, "plate-7x5", "copy", 7, 5},
             Other{"another key", kept, "plate-7x5", "copy sharpened", 7, 5},
             Other{"another width", kept, "plate-7x5", "copy", 5, 7},
             Other{"another size", kept, "plate-7x5", "copy", 7, 4},
             Other{"another name", kept, "plate-8x5", "copy", 7, 5},
             Other{"a name leaving the folder", kept, "../kept/plate-7x5", "copy", 7, 5},
         }) {
        const KeptRead other_read =
            read_kept_surface(other.kept, other.name, other.key, other.width, other.height);
        EXPECT_FALSE(other_read.surface) << other.what;
        EXPECT_TRUE(other_read.keep) << other.what;
    }
}

TEST(KeptSurface, ASoundFileOnlyOnTheDiskIsNeitherReadNorWrittenAgain) {
    const TemporaryDirectory directory;
    const KeptSurfaces kept{directory.path() / "kept", "k"};
    const fs::path file = kept.folder / "plate-64x64";
    keep_surface(kept, "plate-64x64", "copy", generated_painting(64, 64));
    {
        // Written out, its pages can be dropped from the page cache, unless
        // the file system lives there (tmpfs).
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        const auto length = static_cast<std::size_t>(fs::file_size(file));
        // Mapping a file does not read it in, so mincore can report on its pages without changing
        // the answer.
        void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        // mincore fills one byte per page. The division rounds up: 5000 bytes give 2 pages, plus 1
        // spare. Pages larger than 4096 bytes need fewer entries, so the vector still suffices.
        std::vector<unsigned char> resident((length + 4095) / 4096 + 1);
        // The result is held back until the mapping and descriptor are released, because a failed
        // ASSERT returns from the test at once.
        const bool asked = ::mincore(mapped, length, resident.data()) == 0;
        ::munmap(mapped, length);
        ::close(fd);
        ASSERT_TRUE(asked);
        // The lowest bit of an entry says whether that page is resident; the first page stands for
        // the file.
        if ((resident[0] & 1) != 0) GTEST_SKIP() << "this file system keeps its files in memory";
    }
    // Must run before contents() below, which pulls the file into the page cache.
    const KeptRead cold = read_kept_surface(kept, "plate-64x64", "copy", 64, 64);
    EXPECT_FALSE(cold.surface);
    // Unlike a plain miss, keep stays false: the file is sound, so writing it again would be
    // wasted work.
    EXPECT_FALSE(cold.keep);
    // Read as any file is read, it is in memory for the next start.
    EXPECT_FALSE(contents(file).empty());
    const KeptRead warm = read_kept_surface(kept, "plate-64x64", "copy", 64, 64);
    ASSERT_TRUE(warm.surface.has_value());
    EXPECT_TRUE(same_pixels(*warm.surface, generated_painting(64, 64)));
}

TEST(KeptSurface, MakesItsFolderPrivateAndLeavesOnlyTheFile) {
    const TemporaryDirectory directory;
    // ~/.cache itself may be missing; nothing above it is made.
    const fs::path folder = directory.path() / "cache" / "ravelmoor";
    // Two levels are missing here, "cache" and "ravelmoor", and both are made. The second call
    // below lacks three, so not even the topmost may appear.
    keep_surface({folder, "k"}, "plate-3x2", "copy", generated_painting(3, 2));
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(entries(folder), std::vector<fs::path>{folder / "plate-3x2"});

    keep_surface({directory.path() / "a" / "b" / "ravelmoor", "k"}, "plate-3x2", "copy",
                 generated_painting(3, 2));
    EXPECT_FALSE(fs::exists(directory.path() / "a"));
}

TEST(KeptSurface, NeverWritesThroughALink) {
    const TemporaryDirectory directory;
    const fs::path elsewhere = directory.path() / "elsewhere";
    fs::create_directory(elsewhere);
    { std::ofstream(elsewhere / "precious") << "precious"; }
    // The folder itself a link: nothing is kept, nothing lands where it points.
    fs::create_directory_symlink(elsewhere, directory.path() / "linked");
    keep_surface({directory.path() / "linked", "k"}, "plate-3x2", "copy", generated_painting(3, 2));
    EXPECT_EQ(entries(elsewhere), std::vector<fs::path>{elsewhere / "precious"});

    // The file a link, even to a sound kept file: it is not read but
    // replaced, and what it pointed at is unchanged.
    const fs::path folder = directory.path() / "kept";
    // Same key, name and size as the read below, so the link is the one reason left for that read
    // to fail. It comes after the check of `elsewhere` above, as it adds a file there.
    keep_surface({elsewhere, "k"}, "plate-3x2", "copy", generated_painting(3, 2));
    const std::string target = contents(elsewhere / "plate-3x2");
    fs::create_directory(folder);
    fs::create_symlink(elsewhere / "plate-3x2", folder / "plate-3x2");
    EXPECT_FALSE(read_kept_surface({folder, "k"}, "plate-3x2", "copy", 3, 2).surface);
    keep_surface({folder, "k"}, "plate-3x2", "copy", generated_painting(3, 2));
    EXPECT_TRUE(contents(elsewhere / "plate-3x2") == target);
    // is_symlink looks at the entry itself without following it.
    EXPECT_FALSE(fs::is_symlink(folder / "plate-3x2"));
    EXPECT_TRUE(read_kept_surface({folder, "k"}, "plate-3x2", "copy", 3, 2).surface);
}

TEST(KeptSurface, AFileLargerThanTheProcessMayWriteIsNotStarted) {
    // Past RLIMIT_FSIZE the kernel ends a writer with SIGXFSZ, whose default
    // action kills: a full disk's cousin must cost the file, not the program.
    const TemporaryDirectory directory;
    const KeptSurfaces kept{directory.path() / "kept", "k"};
    // The limit is lowered in a child because a lowered hard limit cannot in general be raised
    // again, and a signal would otherwise end the whole test program.
    const pid_t child = fork_child();
    if (child == 0) {
        // At 4 bytes a pixel, 64x64 needs 16384 bytes, four times this limit.
        const rlimit limit{4096, 4096};
        // Status 2 marks a failed setup, apart from the 0 of a finished run. _exit runs no
        // destructors, so `directory` is left to the parent.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        keep_surface(kept, "plate-64x64", "copy", generated_painting(64, 64));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // entries() throws on a missing folder, so this also needs the folder to have been made before
    // the write was given up.
    EXPECT_TRUE(entries(kept.folder).empty());
}

TEST(KeptSurface, KeepsTheFourNewestFilesOfAKind) {
    // A host resizing its window through many sizes leaves a copy for each.
    const TemporaryDirectory directory;
    const KeptSurfaces kept{directory.path() / "kept", "k"};
    fs::create_directory(kept.folder);
    { std::ofstream(kept.folder / "notes") << "the user's own"; }
    keep_surface(kept, "other-1x2", "copy", generated_painting(1, 2));
    // An hour back, widths 2 to 7 get times from start + 2 to start + 7 minutes, all in the past.
    // A file just written therefore counts as the newest while keep_surface runs.
    const fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int width = 2; width <= 7; ++width) {
        const std::string name = "plate-" + std::to_string(width) + "x2";
        keep_surface(kept, name, "copy", generated_painting(width, 2));
        // Told apart by their times, not by how fast the loop runs.
        fs::last_write_time(kept.folder / name, start + std::chrono::minutes(width));
    }
    std::vector<fs::path> left = entries(kept.folder);
    std::sort(left.begin(), left.end());
    // Of the six plates, widths 2 and 3 are the oldest and must be gone. "notes" and "other-1x2"
    // are not of the plate kind, so they neither count towards the four nor get removed.
    EXPECT_EQ(left, (std::vector<fs::path>{kept.folder / "notes", kept.folder / "other-1x2",
                                           kept.folder / "plate-4x2", kept.folder / "plate-5x2",
                                           kept.folder / "plate-6x2", kept.folder / "plate-7x2"}));
}

}  // namespace
}  // namespace gfx
