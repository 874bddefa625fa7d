#include "platform/installed_data.h"

#include <system_error>

namespace ravelmoor {

namespace {

bool entry_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

std::filesystem::path program_directory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

std::optional<std::filesystem::path> find_plate() {
    const std::filesystem::path directory = program_directory();
    if (directory.empty()) return std::nullopt;
    const std::filesystem::path candidates[] = {
        directory / "plate.png",
        // An installed program finds its painting under <prefix>/share, found
        // relative to <prefix>/bin so a moved prefix keeps working.
        directory.parent_path() / RAVELMOOR_DATA_SUBDIR / "plate.png",
    };
    for (const auto& candidate : candidates) {
        if (entry_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::filesystem::path located_plate() {
    auto path = find_plate();
    if (!path) throw PlateNotFound();
    return *path;
}

}  // namespace ravelmoor
