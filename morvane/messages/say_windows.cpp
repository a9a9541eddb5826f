#include <windows.h>

#include "morvane/messages/say.h"

namespace morvane {

namespace {

// Straight to the handle, never through the C runtime's stderr: Windows may end
// the library's thread anywhere at the process's exit, and a thread ended
// inside fputs leaves the stream's lock held, on which the runtime's own
// farewell then waits for ever. Each newline goes out as CRLF, as a text-mode
// stream writes it.
void writeLines(HANDLE error, const char* text) {
    char chunk[512];
    std::size_t used = 0;
    const auto flush = [&] {
        DWORD written = 0;
        if (used > 0) {
            ::WriteFile(error, chunk, static_cast<DWORD>(used), &written, nullptr);
        }
        used = 0;
    };
    for (const char* c = text; *c; ++c) {
        if (used + 2 > sizeof chunk) {
            flush();
        }
        if (*c == '\n') {
            chunk[used++] = '\r';
        }
        chunk[used++] = *c;
    }
    flush();
}

}  // namespace

void say(const char* text) {
    ::OutputDebugStringA(text);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) {
        writeLines(error, text);
    }
}

}  // namespace morvane
