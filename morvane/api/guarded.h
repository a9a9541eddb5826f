// Runs library work so that no exception leaves it: a failure is said on
// stderr, and the caller goes on. The library never exits or aborts.
#pragma once

#include <cstdio>
#include <exception>

#include "wire/printable.h"

namespace morvane {

template <class Operation>
void guarded(Operation&& operation) noexcept {
    try {
        operation();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvane: %s\n", wire::printable(error.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "morvane: unexpected failure\n");
    }
}

}  // namespace morvane
