/*
 * Treats empty like unset on both paths and returns a copy of the text.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace ravelmoor {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

void set_when_unset(const char* name, const char* value) {
    // Overwrites, since a set but empty variable must be replaced.
    if (!environment_value(name)) setenv(name, value, 1);
}

}  // namespace ravelmoor
