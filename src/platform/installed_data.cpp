#include "platform/installed_data.h"

#include <string>
#include <system_error>
#include <vector>

#include "gfx/path_text.h"

namespace ravelmoor {

namespace {

bool entry_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

// The directory the running program lies in, or the reason it cannot be read.
struct ProgramDirectory {
    std::filesystem::path path;
    std::string problem;
};

ProgramDirectory program_directory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {{}, "/proc/self/exe: " + error.message()};
    return {program.parent_path(), {}};
}

// Found from the program's own location; without it (no /proc), from the
// prefix the program was built for.
std::vector<std::filesystem::path> plate_candidates(const ProgramDirectory& directory) {
    if (directory.path.empty()) {
        return {std::filesystem::path(RAVELMOOR_INSTALLED_DATA_DIR) / "plate.png"};
    }
    return {
        directory.path / "plate.png",
        // An installed program finds its painting under <prefix>/share, found
        // relative to <prefix>/bin so a moved prefix keeps working.
        directory.path.parent_path() / RAVELMOOR_DATA_SUBDIR / "plate.png",
    };
}

}  // namespace

PlateNotFound::PlateNotFound() : std::runtime_error("plate.png not found beside the program") {}

PlateNotFound::PlateNotFound(const std::string& reason)
    : std::runtime_error("plate.png not found: " + reason) {}

std::optional<std::filesystem::path> find_plate() {
    for (const auto& candidate : plate_candidates(program_directory())) {
        if (entry_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::filesystem::path located_plate() {
    if (std::optional<std::filesystem::path> found = find_plate()) return *found;
    // Read again only to say why nothing was found.
    const ProgramDirectory directory = program_directory();
    if (directory.path.empty()) {
        throw PlateNotFound("the program's own location cannot be read (" + directory.problem +
                            "), and " + gfx::printable_path(RAVELMOOR_INSTALLED_DATA_DIR) +
                            " has none");
    }
    throw PlateNotFound();
}

}  // namespace ravelmoor
