#pragma once

// Reading and defaulting environment variables. An empty value counts as
// none everywhere: SDL reads an empty driver name as "any driver", and libdbus
// an empty bus address as no bus, so an empty value is never passed on as set.

#include <optional>
#include <string>

namespace ravelmoor {

// The variable's value, or nothing when it is unset or empty.
std::optional<std::string> environment_value(const char* name);

// Sets the variable to `value` unless it already has a non-empty value.
void set_when_unset(const char* name, const char* value);

}  // namespace ravelmoor
