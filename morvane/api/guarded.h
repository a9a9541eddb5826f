// Runs library work so that no exception leaves it: a failure is said
// (morvane/messages/say.h), and the caller goes on. The library never exits or aborts.
#pragma once

#include <exception>

#include "morvane/messages/say.h"
#include "wire/printable.h"

namespace morvane {

template <class Operation>
void guarded(Operation&& operation) noexcept {
    try {
        operation();
    } catch (const std::exception& error) {
        try {
            say(("morvane: " + wire::printable(error.what()) + "\n").c_str());
        } catch (...) {
        }
    } catch (...) {
        say("morvane: unexpected failure\n");
    }
}

}  // namespace morvane
