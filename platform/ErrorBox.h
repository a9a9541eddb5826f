// What the platform does with an error a handler raises: it reports it in a
// message box and goes on. Handlers are wrapped here, where the platform calls
// them, so that no exception ever passes through its frames (Qt's, or Windows'
// around a window procedure).
#pragma once

#include <exception>
#include <string>

namespace platform {

// A critical box titled with the program's name, the message, and one OK button.
void ShowErrorBox(const std::string& message);

template <class Handler>
void Guarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox("Unknown error");
    }
}

}  // namespace platform
