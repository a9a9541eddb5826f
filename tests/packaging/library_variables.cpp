// Prints the library's settings, one name a line, for the manual page's check.
#include <cstdio>

#include "morvane/finding/variables.h"

int main() {
    for (const std::string_view name : morvane::variables::kAll) {
        std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    }
}
