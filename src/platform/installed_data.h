#pragma once

// Where the files the program ships with are found: beside the program in a
// build tree, else in the data directory of the prefix it is installed
// under, worked out from the program's own real location so that the
// screensaver hosts' links to it and a moved prefix keep working.
//
//   const std::filesystem::path plate = located_plate();  // or PlateNotFound

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace ravelmoor {

// Thrown when no painting is found; the program reports it and exits with 1.
class PlateNotFound : public std::runtime_error {
  public:
    PlateNotFound();
    // "plate.png not found: <reason>", where more than its absence is known.
    explicit PlateNotFound(const std::string& reason);
};

// The painting beside the running program, else in the installed data
// directory; the first path at which anything exists, or none. Where the
// program's own location cannot be read (no /proc), the data directory of
// the prefix it was built for.
std::optional<std::filesystem::path> find_plate();

// find_plate()'s path; throws PlateNotFound when there is none.
std::filesystem::path located_plate();

}  // namespace ravelmoor
