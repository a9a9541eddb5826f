// Where the library's lines go: stderr on Linux; on Windows the debugger's
// output (OutputDebugString) always, and stderr as well where the process has
// one (a window program has none).
#pragma once

namespace morvane {

// text: whole lines, each ending in a newline.
void say(const char* text);

}  // namespace morvane
