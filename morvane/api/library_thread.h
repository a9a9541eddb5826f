// Starting the library's own thread, as the system allows: on Linux it takes no
// signal (they are the program's, for its own threads) and is named "morvane".
#pragma once

#include <functional>
#include <thread>

namespace morvane {

// Throws std::system_error where no thread can be started.
std::thread startLibraryThread(std::function<void()> run);

}  // namespace morvane
