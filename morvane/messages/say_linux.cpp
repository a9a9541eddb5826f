#include <cstdio>

#include "morvane/messages/say.h"

namespace morvane {

void say(const char* text) {
    std::fputs(text, stderr);
}

}  // namespace morvane
