// An installed program finds its painting under <prefix>/share, through the
// executable's own location, so a moved prefix keeps working; a painting
// beside the program still comes first. `cmake --install` and the Debian
// package lay out the program where the screensaver hosts look for it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// Where the hosts look, relative to the prefix, and what the links there
// must say so that the tree stays movable.
struct HostLink {
    const char* path;
    const char* target;
};
constexpr HostLink HOST_LINKS[] = {
    {"libexec/xscreensaver/ravelmoor", "../../bin/ravelmoor"},
    {"lib/mate-screensaver/mate-screensaver/ravelmoor", "../../../bin/ravelmoor"},
};
constexpr const char* HACK_DESCRIPTION = "share/xscreensaver/config/ravelmoor.xml";
constexpr const char* DESKTOP_ENTRY = "share/applications/screensavers/ravelmoor.desktop";
// Shipped for users to copy into their autostart directory, never enabled for all.
constexpr const char* WALLPAPER_ENTRY = "share/ravelmoor/ravelmoor-wallpaper.desktop";
constexpr const char* MANUAL_PAGE = "share/man/man6/ravelmoor.6";

#ifdef RAVELMOOR_BUILDS_PLATE
constexpr bool PAINTED_BUILD = true;
#else
constexpr bool PAINTED_BUILD = false;
#endif

// A program on PATH, or an empty path.
fs::path find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// `cmake --install` of the build tree with a prefix (by default an unusual
// one), staged under DESTDIR as packagers do.
class InstalledTree {
  public:
    static constexpr const char* UNUSUAL_PREFIX = "/opt/ravelmoor-prefix";

    explicit InstalledTree(std::string prefix = UNUSUAL_PREFIX) : prefix_(std::move(prefix)) {
        ProcessOptions options;
        options.env["DESTDIR"] = destdir_.path().string();
        const ProcessResult result =
            run({RAVELMOOR_CMAKE_COMMAND, "--install", RAVELMOOR_BUILD_DIR, "--prefix", prefix_},
                options);
        if (result.status != 0) throw std::runtime_error("cmake --install failed: " + result.err);
    }
    fs::path prefix() const { return destdir_.path() / fs::path(prefix_).relative_path(); }
    fs::path operator/(const fs::path& relative) const { return prefix() / relative; }
    const fs::path& root() const { return destdir_.path(); }

  private:
    std::string prefix_;
    TemporaryDirectory destdir_;
};

// The value of `key` in the [Desktop Entry] group, or nothing.
std::optional<std::string> entry_value(const std::string& entry, const std::string& key) {
    for (const std::string& line : lines_of(entry)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

TEST(InstalledTreeTest, HostLinksAreRelativeAndRunTheProgramWithItsPainting) {
    const InstalledTree installed;
    const fs::path program = installed / "bin/ravelmoor";
    ASSERT_TRUE(fs::is_regular_file(program));
    const fs::path painting = installed / "share/ravelmoor/plate.png";
    if (PAINTED_BUILD) {
        ASSERT_EQ(read_file(painting), read_file(fs::path(RAVELMOOR_BUILD_DIR) / "plate.png"));
    } else {
        // This build paints nothing, so the tree gets a painting of the tests'.
        ASSERT_FALSE(fs::exists(painting));
        fs::create_directories(painting.parent_path());
        write_test_painting(painting, TEST_PAINTING_W, TEST_PAINTING_H);
    }

    for (const HostLink& link : HOST_LINKS) {
        SCOPED_TRACE(link.path);
        const fs::path path = installed / link.path;
        ASSERT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(fs::read_symlink(path), fs::path(link.target));
        EXPECT_EQ(fs::canonical(path), fs::canonical(program));

        // Nothing lies beside the link: the painting is found only through
        // the program's real directory.
        const fs::path out = installed.root() / "capture" / path.parent_path().filename();
        ProcessOptions options;
        options.env["SDL_VIDEODRIVER"] = std::nullopt;
        const ProcessResult result =
            run({path.string(), "--capture", out.string(), "64x36", "1.1"}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "saved frame_1s.png\n");
        EXPECT_EQ(png_size(out / "frame_1s.png"), (PngSize{64, 36}));
    }
}

TEST(InstalledTreeTest, DescriptionsForTheHostsPassTheirCheckers) {
    const InstalledTree installed;
    for (const char* tool : {"xmllint", "groff", "desktop-file-validate"}) {
        ASSERT_FALSE(find_on_path(tool).empty())
            << tool << " is missing (packages libxml2-utils, groff-base, desktop-file-utils)";
    }

    // xscreensaver reads the hack's name, its command line and its options
    // from the description.
    const fs::path xml = installed / HACK_DESCRIPTION;
    // The value of an XPath string expression, without the line end xmllint adds.
    const auto xpath = [&xml](const char* query) {
        std::string value = run({"xmllint", "--nonet", "--xpath", query, xml.string()}).out;
        if (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    };
    const ProcessResult well_formed = run({"xmllint", "--nonet", "--noout", xml.string()});
    EXPECT_EQ(well_formed.status, 0) << well_formed.err;
    EXPECT_EQ(well_formed.err, "");
    EXPECT_EQ(xpath("string(/screensaver/@name)"), "ravelmoor");
    EXPECT_EQ(xpath("string(/screensaver/@_label)"), "Ravelmoor");
    EXPECT_EQ(xpath("string(/screensaver/command/@arg)"), "--root");
    EXPECT_EQ(xpath("string(/screensaver/boolean/@arg-set)"), "--fps");
    EXPECT_NE(xpath("normalize-space(/screensaver/_description)"), "");

    const ProcessResult manual =
        run({"groff", "-man", "-ww", "-z", (installed / MANUAL_PAGE).string()});
    EXPECT_EQ(manual.status, 0);
    EXPECT_EQ(manual.err, "");

    for (const char* path : {DESKTOP_ENTRY, WALLPAPER_ENTRY}) {
        SCOPED_TRACE(path);
        const ProcessResult entry = run({"desktop-file-validate", (installed / path).string()});
        EXPECT_EQ(entry.status, 0) << entry.out;
        // Hints are advice; errors and warnings would keep a host or the
        // session from taking the entry.
        EXPECT_EQ(entry.out.find("error:"), std::string::npos) << entry.out;
        EXPECT_EQ(entry.out.find("warning:"), std::string::npos) << entry.out;
    }
}

// The wallpaper entry starts the desktop background once a user copies it
// into ~/.config/autostart; installing it must start nothing for anyone, so
// no file lands in an autostart directory, whatever the prefix.
TEST(InstalledTreeTest, WallpaperEntryIsShippedButStartsWithNoSession) {
    for (const std::string prefix : {"/usr", "/opt/ravelmoor-prefix"}) {
        SCOPED_TRACE(prefix);
        const InstalledTree installed(prefix);
        const std::string entry = read_file(installed / WALLPAPER_ENTRY);
        EXPECT_EQ(entry_value(entry, "Type"), "Application");
        EXPECT_EQ(entry_value(entry, "Exec"), "ravelmoor --root");
        EXPECT_EQ(entry_value(entry, "TryExec"), "ravelmoor");
        // Not a menu entry, and not a screensaver for the hosts to list.
        EXPECT_EQ(entry_value(entry, "NoDisplay"), "true");
        EXPECT_EQ(entry_value(entry, "Categories"), std::nullopt);
        std::vector<std::string> autostarted;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(installed.root())) {
            const std::string path = fs::relative(file.path(), installed.root()).string();
            if (path.find("autostart") != std::string::npos) autostarted.push_back(path);
        }
        EXPECT_EQ(autostarted, std::vector<std::string>{});
    }
}

// What the hosts need from a tree under any prefix. mate-screensaver runs an
// entry's Exec= only when it finds that program by name in its own fixed
// directories (it refuses an absolute path elsewhere), so the entry names the
// program alone and the link in its directory carries that name.
// xscreensaver-settings finds the description by the program's name too.
TEST(InstalledTreeTest, EntryLinksAndDescriptionAgreeOnTheProgramUnderEachPrefix) {
    for (const std::string prefix : {"/usr/local", "/usr", "/opt/ravelmoor-prefix"}) {
        SCOPED_TRACE(prefix);
        const InstalledTree installed(prefix);
        const std::string entry = read_file(installed / DESKTOP_ENTRY);
        EXPECT_EQ(entry_value(entry, "Exec"), "ravelmoor");
        EXPECT_EQ(entry_value(entry, "TryExec"), "ravelmoor");
        EXPECT_EQ(entry_value(entry, "Categories"), "Screensaver;");
        for (const HostLink& link : HOST_LINKS) {
            SCOPED_TRACE(link.path);
            const fs::path path = installed / link.path;
            EXPECT_EQ(path.filename(), "ravelmoor");
            EXPECT_EQ(fs::read_symlink(path), fs::path(link.target));
            EXPECT_EQ(fs::canonical(path), fs::canonical(installed / "bin/ravelmoor"));
        }
        const std::string description = read_file(installed / HACK_DESCRIPTION);
        EXPECT_NE(description.find("<screensaver name=\"ravelmoor\""), std::string::npos);
        EXPECT_NE(description.find("arg-set=\"--fps\""), std::string::npos);
    }
}

TEST(InstalledTreeTest, DebianPackageHoldsTheTreeUnderUsr) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg"}) {
        if (find_on_path(tool).empty()) GTEST_SKIP() << tool << " is missing (package dpkg-dev)";
    }
    const TemporaryDirectory out;
    const ProcessResult packed =
        run({RAVELMOOR_CPACK_COMMAND, "-G", "DEB", "--config",
             std::string(RAVELMOOR_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.path().string()},
            {}, std::chrono::seconds(240));
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    const std::string architecture = lines_of(run({"dpkg", "--print-architecture"}).out).at(0);
    const fs::path deb = out.path() / ("ravelmoor_1.0_" + architecture + ".deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << packed.out;

    const ProcessResult listing = run({"dpkg-deb", "-c", deb.string()});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> paths;
    for (const std::string& line : lines_of(listing.out)) {
        // "mode owner size date time ./path[ -> target]"
        const std::size_t at = line.find(" ./");
        if (at != std::string::npos && line.back() != '/') paths.push_back(line.substr(at + 1));
    }
    std::vector<std::string> expected = {
        "./usr/bin/ravelmoor",
        "./usr/lib/mate-screensaver/mate-screensaver/ravelmoor -> ../../../bin/ravelmoor",
        "./usr/libexec/xscreensaver/ravelmoor -> ../../bin/ravelmoor",
        "./usr/share/applications/screensavers/ravelmoor.desktop",
        "./usr/share/doc/ravelmoor/changelog.gz",
        "./usr/share/doc/ravelmoor/copyright",
        "./usr/share/man/man6/ravelmoor.6.gz",
        "./usr/share/ravelmoor/ravelmoor-wallpaper.desktop",
        "./usr/share/xscreensaver/config/ravelmoor.xml",
    };
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);

    // The painting is a package of its own, for every architecture, which
    // the program's depends on at its own version.
    const fs::path data_deb = out.path() / "ravelmoor-data_1.0_all.deb";
    const ProcessResult depends = run({"dpkg-deb", "-f", deb.string(), "Depends"});
    if (PAINTED_BUILD) {
        ASSERT_TRUE(fs::is_regular_file(data_deb)) << packed.out;
        EXPECT_EQ(lines_of(run({"dpkg-deb", "-f", data_deb.string(), "Architecture"}).out),
                  std::vector<std::string>{"all"});
        // Without it, a program package of another architecture could not
        // depend on the one painting package.
        EXPECT_EQ(lines_of(run({"dpkg-deb", "-f", data_deb.string(), "Multi-Arch"}).out),
                  std::vector<std::string>{"foreign"});
        // The program's is of one architecture, "no" to dpkg when unset.
        EXPECT_EQ(lines_of(run({"dpkg-deb", "-f", deb.string(), "Multi-Arch"}).out),
                  std::vector<std::string>{"no"});
        const std::string data_listing = run({"dpkg-deb", "-c", data_deb.string()}).out;
        for (const char* path :
             {"./usr/share/ravelmoor/plate.png", "./usr/share/doc/ravelmoor-data/copyright",
              "./usr/share/doc/ravelmoor-data/changelog.gz"}) {
            EXPECT_NE(data_listing.find(std::string(" ") + path + "\n"), std::string::npos)
                << path << " in\n"
                << data_listing;
        }
        EXPECT_NE(depends.out.find("ravelmoor-data (= 1.0)"), std::string::npos) << depends.out;
    } else {
        EXPECT_FALSE(fs::exists(data_deb));
    }
    EXPECT_EQ(lines_of(run({"dpkg-deb", "-f", deb.string(), "Architecture"}).out),
              std::vector<std::string>{architecture});

    // Installed-Size is what lands on disk: the files' sizes in KiB, and at
    // most a KiB for each link or directory, never a link counted as a copy
    // of the program it points to.
    std::uint64_t file_kib = 0;
    std::uint64_t other_entries = 0;
    for (const std::string& line : lines_of(listing.out)) {
        // "mode owner/group size date time ./path"
        std::istringstream fields(line);
        std::string mode;
        std::string owner;
        std::uint64_t size = 0;
        fields >> mode >> owner >> size;
        if (mode.empty()) continue;
        if (mode[0] == '-') {
            file_kib += (size + 1023) / 1024;
        } else {
            ++other_entries;
        }
    }
    const std::uint64_t installed_kib =
        std::stoull(lines_of(run({"dpkg-deb", "-f", deb.string(), "Installed-Size"}).out).at(0));
    EXPECT_GE(installed_kib, file_kib) << listing.out;
    EXPECT_LE(installed_kib, file_kib + other_entries) << listing.out;
    // What native Wayland needs is recommended, not required: through X11
    // the saver does without it.
    const std::string recommends = run({"dpkg-deb", "-f", deb.string(), "Recommends"}).out;
    for (const char* package : {"libegl1", "libegl-mesa0", "libgl1-mesa-dri", "libopengl0"}) {
        EXPECT_NE(recommends.find(package), std::string::npos) << recommends;
        EXPECT_EQ(depends.out.find(package), std::string::npos) << depends.out;
    }
    // Each package says what it is in a synopsis of its own, which apt search shows.
    const auto synopsis = [](const fs::path& package) {
        return lines_of(run({"dpkg-deb", "-f", package.string(), "Description"}).out).at(0);
    };
    EXPECT_NE(synopsis(deb).find("screensaver"), std::string::npos) << synopsis(deb);
    if (PAINTED_BUILD) {
        EXPECT_NE(synopsis(data_deb), synopsis(deb));
        EXPECT_NE(synopsis(data_deb).find("painting"), std::string::npos) << synopsis(data_deb);
        EXPECT_EQ(
            run({"dpkg-deb", "-f", data_deb.string(), "Recommends"}).out.find_first_not_of('\n'),
            std::string::npos);
    }

    // The dependencies come from the libraries the binary really links.
    EXPECT_NE(depends.out.find("libsdl2-2.0-0"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libpng16-16"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libx11-6"), std::string::npos) << depends.out;
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;

    const TemporaryDirectory unpacked;
    ASSERT_EQ(run({"dpkg-deb", "-x", deb.string(), unpacked.path().string()}).status, 0);
    const std::string copyright = read_file(unpacked.path() / "usr/share/doc/ravelmoor/copyright");
    EXPECT_NE(copyright.find("\nCopyright: 2026 Tallowick\nLicense: Expat\n"), std::string::npos)
        << copyright;
}

// Each kind of package made twice from the same build, seconds apart and in
// two folders, with the same SOURCE_DATE_EPOCH: the same bytes, so neither
// the time nor the folder it was made in reaches a package.
TEST(InstalledTreeTest, PackagesAreTheSameBytesWhenMadeAgainWithTheSameSourceDate) {
    struct Kind {
        const char* generator;
        std::vector<const char*> tools;
        const char* extension;
    };
    const std::vector<Kind> kinds = {
        {"DEB", {"dpkg-deb", "dpkg-shlibdeps", "file"}, ".deb"},
        {"RPM", {"rpmbuild"}, ".rpm"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.generator);
        for (const char* tool : kind.tools) {
            if (find_on_path(tool).empty()) GTEST_SKIP() << tool << " is missing";
        }
        std::vector<std::map<std::string, std::string>> made;
        for (const char* folder : {"first", "second-made-later"}) {
            // The second is made in a later second than the first.
            if (!made.empty()) ::sleep(1);
            const TemporaryDirectory out;
            ProcessOptions options;
            // A date long past, unlike the moment either is made.
            options.env["SOURCE_DATE_EPOCH"] = "1700000000";
            const fs::path where = out.path() / folder;
            const ProcessResult packed =
                run({RAVELMOOR_CPACK_COMMAND, "-G", kind.generator, "--config",
                     std::string(RAVELMOOR_BUILD_DIR) + "/CPackConfig.cmake", "-B", where.string()},
                    options, std::chrono::seconds(240));
            ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
            std::map<std::string, std::string> packages;
            for (const fs::directory_entry& file : fs::directory_iterator(where)) {
                if (file.path().extension() == kind.extension) {
                    packages[file.path().filename().string()] = read_file(file.path());
                }
            }
            ASSERT_FALSE(packages.empty()) << packed.out;
            made.push_back(std::move(packages));
        }
        ASSERT_EQ(made[0].size(), made[1].size());
        for (const auto& [name, bytes] : made[0]) {
            ASSERT_TRUE(made[1].count(name)) << name;
            EXPECT_TRUE(bytes == made[1].at(name)) << name << " differs between the two";
        }
    }
}

TEST(InstalledTreeTest, RpmPackageHoldsTheSameTreeAndFindsItsLibraries) {
    for (const char* tool : {"rpmbuild", "rpm"}) {
        if (find_on_path(tool).empty()) GTEST_SKIP() << tool << " is missing (package rpm)";
    }
    const TemporaryDirectory out;
    const ProcessResult packed =
        run({RAVELMOOR_CPACK_COMMAND, "-G", "RPM", "--config",
             std::string(RAVELMOOR_BUILD_DIR) + "/CPackConfig.cmake", "-B", out.path().string()},
            {}, std::chrono::seconds(240));
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    fs::path package;
    fs::path data_package;
    for (const fs::directory_entry& file : fs::directory_iterator(out.path())) {
        const std::string name = file.path().filename().string();
        if (file.path().extension() != ".rpm") continue;
        (name.rfind("ravelmoor-data-", 0) == 0 ? data_package : package) = file.path();
    }
    ASSERT_FALSE(package.empty()) << packed.out;
    EXPECT_EQ(package.filename().string().rfind("ravelmoor-1.0-", 0), 0u) << package;
    // The painting in a noarch package of its own, as in the Debian packages.
    if (PAINTED_BUILD) {
        ASSERT_FALSE(data_package.empty()) << packed.out;
        const ProcessResult data = run({"rpm", "-qp", "--nosignature", "--qf",
                                        "%{ARCH}\n[%{FILENAMES}\n]", data_package.string()});
        EXPECT_EQ(data.out.rfind("noarch\n", 0), 0u) << data.out;
        EXPECT_NE(data.out.find("/usr/share/ravelmoor/plate.png\n"), std::string::npos) << data.out;
    } else {
        EXPECT_TRUE(data_package.empty()) << data_package;
    }

    const auto query = [&package](const std::string& format) {
        const ProcessResult result =
            run({"rpm", "-qp", "--nosignature", "--qf", format, package.string()});
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    // Every file and link, with where each link points; the directories the
    // package owns, apart.
    std::vector<std::string> paths;
    std::vector<std::string> owned_directories;
    for (const std::string& line :
         lines_of(query("[%{FILEMODES:perms} %{FILENAMES} %{FILELINKTOS}\n]"))) {
        const std::size_t name_start = line.find(' ') + 1;
        std::string rest = line.substr(name_start);
        if (!rest.empty() && rest.back() == ' ') rest.pop_back();
        const std::size_t space = rest.find(' ');
        const std::string name = rest.substr(0, space);
        if (line[0] == 'd') {
            owned_directories.push_back(name);
        } else if (space == std::string::npos) {
            paths.push_back(name);
        } else {
            paths.push_back(name + " -> " + rest.substr(space + 1));
        }
    }
    std::vector<std::string> expected = {
        "/usr/bin/ravelmoor",
        "/usr/lib/mate-screensaver/mate-screensaver/ravelmoor -> ../../../bin/ravelmoor",
        "/usr/libexec/xscreensaver/ravelmoor -> ../../bin/ravelmoor",
        "/usr/share/applications/screensavers/ravelmoor.desktop",
        "/usr/share/doc/ravelmoor/copyright",
        "/usr/share/man/man6/ravelmoor.6.gz",
        "/usr/share/ravelmoor/ravelmoor-wallpaper.desktop",
        "/usr/share/xscreensaver/config/ravelmoor.xml",
    };
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    // Only its own directories: the hosts' and the system's belong to them.
    // The data directory holds the wallpaper's entry as well as the painting,
    // so the program's package owns it beside the painting's.
    std::vector<std::string> expected_directories = {"/usr/share/doc/ravelmoor",
                                                     "/usr/share/ravelmoor"};
    std::sort(owned_directories.begin(), owned_directories.end());
    EXPECT_EQ(owned_directories, expected_directories);

    EXPECT_EQ(query("%{LICENSE}"), "MIT");
    if (PAINTED_BUILD) {
        EXPECT_NE(query("[%{REQUIRENAME} %{REQUIREVERSION}\n]").find("ravelmoor-data 1.0\n"),
                  std::string::npos);
    }
    // rpmbuild read the requirements off the binary's dynamic section.
    const std::string requires_ = query("[%{REQUIRENAME}\n]");
    for (const char* library : {"libSDL2-2.0.so.0()(64bit)", "libpng16.so.16()(64bit)",
                                "libX11.so.6()(64bit)", "libc.so.6()(64bit)"}) {
        EXPECT_NE(requires_.find(std::string(library) + "\n"), std::string::npos)
            << library << " in\n"
            << requires_;
    }
    // What rpmlint asks of the header: a packager, a summary that starts
    // with a capital, and the history from data/changelog rather than
    // CPack's stand-in.
    EXPECT_NE(query("%{PACKAGER}").find('<'), std::string::npos) << query("%{PACKAGER}");
    const std::string summary = query("%{SUMMARY}");
    ASSERT_FALSE(summary.empty());
    EXPECT_TRUE(summary[0] >= 'A' && summary[0] <= 'Z') << summary;
    // (rpm lists them sorted.)
    EXPECT_EQ(query("[%{RECOMMENDNAME}\n]"), "libglvnd-opengl\nmesa-dri-drivers\nmesa-libEGL\n");
    if (PAINTED_BUILD) {
        // The painting's own summary and description, in lines rpmlint takes.
        const auto data_query = [&data_package](const std::string& format) {
            return run({"rpm", "-qp", "--nosignature", "--qf", format, data_package.string()}).out;
        };
        const std::string data_summary = data_query("%{SUMMARY}");
        ASSERT_FALSE(data_summary.empty());
        EXPECT_TRUE(data_summary[0] >= 'A' && data_summary[0] <= 'Z') << data_summary;
        EXPECT_NE(data_summary, summary);
        for (const std::string& line : lines_of(data_query("%{DESCRIPTION}"))) {
            EXPECT_LE(line.size(), 79u) << line;
        }
        EXPECT_EQ(data_query("[%{RECOMMENDNAME}\n]"), "");
    }
    const std::string changelog = query("[%{CHANGELOGNAME}\n%{CHANGELOGTEXT}\n]");
    EXPECT_NE(changelog.find("> - 1.0-1\n- First release"), std::string::npos) << changelog;
}

}  // namespace
}  // namespace e2e
