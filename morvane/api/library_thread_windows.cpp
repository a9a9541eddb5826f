#include "morvane/api/library_thread.h"

namespace morvane {

// Windows has no signals to keep from it.
std::thread startLibraryThread(std::function<void()> run) {
    return std::thread(std::move(run));
}

}  // namespace morvane
