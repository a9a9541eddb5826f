#include "morvane/api/last_thread.h"

#include <linux/magic.h>
#include <pthread.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace morvane {

namespace {

// A task's state, from proc/self/task/TID/stat: the letter after the name's
// closing parenthesis; Z or X once it has ended. Empty when it cannot be read.
char taskState(const std::string& proc, const std::string& tid) {
    std::ifstream file(proc + "/self/task/" + tid + "/stat");
    std::string line;
    std::getline(file, line);
    const auto end = line.rfind(") ");
    return end == std::string::npos || end + 2 >= line.size() ? '\0' : line[end + 2];
}

bool ended(char state) {
    return state == 'Z' || state == 'X';
}

// proc names this process by the PID it has here: it is a proc of this PID
// namespace (a parent namespace's lists the process under another PID).
bool ownProc(const std::string& proc) {
    struct statfs info {};
    if (::statfs(proc.c_str(), &info) < 0 || info.f_type != PROC_SUPER_MAGIC) {
        return false;
    }
    std::error_code error;
    const auto self = std::filesystem::read_symlink(proc + "/self", error);
    return !error && self.string() == std::to_string(::getpid());
}

// A main thread that left through pthread_exit() stays listed, a zombie,
// until the last thread ends: it is looked at first, as it is nearly always
// running.
bool lastByProc(const std::string& proc) {
    if (!ended(taskState(proc, std::to_string(::getpid())))) {
        return false;
    }
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/self/task", error)) {
        const std::string tid = task.path().filename().string();
        if (tid != self && !ended(taskState(proc, tid))) {
            return false;
        }
    }
    return !error;
}

// The threads that called, each counted until its end, as pthread_exit() and
// a thread's return run its keys' destructors (exit() runs none).
std::atomic<int> callersAlive{0};
std::atomic<bool> mainEnded{false};
pthread_key_t callerKey;
pthread_once_t keyMade = PTHREAD_ONCE_INIT;

void callerEnded(void*) {
    --callersAlive;
    if (::gettid() == ::getpid()) {
        mainEnded = true;
    }
}

[[maybe_unused]] const bool mainNoted = [] {
    if (::gettid() == ::getpid()) {
        noteCallingThread();
    }
    return true;
}();

}  // namespace

void noteCallingThread() {
    ::pthread_once(&keyMade, [] { ::pthread_key_create(&callerKey, callerEnded); });
    static char noted;
    if (!::pthread_getspecific(callerKey) && ::pthread_setspecific(callerKey, &noted) == 0) {
        ++callersAlive;
    }
}

bool isLastThread(const char* proc) {
    if (ownProc(proc)) {
        return lastByProc(proc);
    }
    return mainEnded && callersAlive == 0;
}

}  // namespace morvane
