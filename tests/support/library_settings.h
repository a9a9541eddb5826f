// The library's settings as the tests set them: from the library's own list of
// names, so that a setting added there is cleared here too.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "morvane/finding/variables.h"

namespace testing_support {

// Sets one of the library's settings, NAME from morvane::variables; a null
// VALUE leaves it unset.
inline void setLibrarySetting(std::string_view name, const char* value) {
    const std::string variable(name);
    if (value) {
        ::setenv(variable.c_str(), value, 1);
    } else {
        ::unsetenv(variable.c_str());
    }
}

// Unsets every setting the library reads.
inline void clearLibrarySettings() {
    for (const std::string_view name : morvane::variables::kAll) {
        setLibrarySetting(name, nullptr);
    }
}

// Clears every setting, then sets these: {{morvane::variables::kDevice, path}, ...}.
inline void useLibrarySettings(
    std::initializer_list<std::pair<std::string_view, const char*>> settings) {
    clearLibrarySettings();
    for (const auto& [name, value] : settings) {
        setLibrarySetting(name, value);
    }
}

}  // namespace testing_support
