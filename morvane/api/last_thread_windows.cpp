#include "morvane/api/last_thread.h"

namespace morvane {

// Windows ends the process when main returns, whatever threads are left, and
// the exit's drain runs as the library is detached (morvane/api/process_windows.cpp):
// nothing waits for the library's thread to be the last, and no caller's end
// is watched.
bool isLastThread(const char*) {
    return false;
}

void noteCallingThread() {}

}  // namespace morvane
