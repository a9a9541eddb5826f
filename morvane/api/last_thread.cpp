#include "morvane/api/last_thread.h"

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvane {

namespace {

// A task's state, from /proc/self/task/TID/stat: the letter after the name's
// closing parenthesis; Z or X once it has ended. Empty when it cannot be read.
char taskState(const std::string& tid) {
    std::ifstream file("/proc/self/task/" + tid + "/stat");
    std::string line;
    std::getline(file, line);
    const auto end = line.rfind(") ");
    return end == std::string::npos || end + 2 >= line.size() ? '\0' : line[end + 2];
}

bool ended(char state) {
    return state == 'Z' || state == 'X';
}

}  // namespace

// A main thread that left through pthread_exit() stays listed, a zombie,
// until the last thread ends: it is looked at first, as it is nearly always
// running.
bool isLastThread() {
    if (!ended(taskState(std::to_string(::getpid())))) {
        return false;
    }
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string tid = task.path().filename().string();
        if (tid != self && !ended(taskState(tid))) {
            return false;
        }
    }
    return !error;
}

}  // namespace morvane
