#include <windows.h>

#include <cstdio>

#include "morvane/messages/say.h"

namespace morvane {

void say(const char* text) {
    ::OutputDebugStringA(text);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

}  // namespace morvane
