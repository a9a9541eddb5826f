// Calls the driver library's operations named on the command line, in order:
//   drive_display init print:Hello pos:64 cursor:1 pause cls
// pause waits for a line on stdin before going on: the calls before it are
// carried out meanwhile, so that a later Cls finds nothing queued to drop.
// sleep:S waits S seconds (the library idles meanwhile).
// repeat:N:STEP,STEP... makes those calls (init, cls, pos, print, cursor) N times.
// The ways a program ends or splits, each going on with the steps after it:
//   exit-in-thread  ends the program with exit() from a thread of its own;
//   fork            the child goes on; the parent makes no call after it, waits
//                   for it and ends as it did;
//   daemon          daemon(1, 1): the parent leaves at once through _exit;
//   pthread-exit    a thread goes on, then says on stdout when it ended (in
//                   nanoseconds of the real-time clock); main leaves through
//                   pthread_exit;
//   at-exit:TEXT    an exit handler clears the display and prints TEXT;
//   on-destruction:TEXT  a global object's destructor prints TEXT on line 2;
//   exit-by-signal  the next call is interrupted, as soon as it holds a lock of
//                   the library's, by a signal whose handler calls exit(), as
//                   handlers that are not async-signal-safe do.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"

namespace {

std::string atExitText;

// exit-by-signal: armed, on the thread that armed it, until the signal is raised.
std::atomic<bool> signalArmed = false;
thread_local bool armedHere = false;

using MutexCall = int(pthread_mutex_t*);

}  // namespace

// The library's locks, seen from the program: once armed, the signal comes as
// soon as the next call holds one (the C library's own locks are not these).
extern "C" __attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* mutex) {
    static MutexCall* real = nullptr;  // no guarded static: its guard may lock
    if (!real) {
        real = reinterpret_cast<MutexCall*>(::dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    }
    const int result = real(mutex);
    if (result == 0 && armedHere && signalArmed.exchange(false)) {
        ::raise(SIGALRM);
    }
    return result;
}

namespace {

// Destroyed after main, with the program's other globals.
struct Farewell {
    std::string text;
    ~Farewell() {
        if (!text.empty()) {
            LCD_Pos(64);
            LCD_Print(text.c_str());
        }
    }
} farewell;

void sayGoodbye() {
    LCD_Cls();
    LCD_Print(atExitText.c_str());
}

struct Steps {
    int argc;
    char** argv;
};

int run(int first, int argc, char** argv);

void* runInThread(void* steps) {
    const auto* s = static_cast<const Steps*>(steps);
    run(0, s->argc, s->argv);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("thread ended at %lld\n",
                static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    return nullptr;
}

int run(int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i) {
        const std::string step = argv[i];
        const auto colon = step.find(':');
        const std::string name = step.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (name == "init") {
            LCD_Init(argument.empty() ? 112 : std::atoi(argument.c_str()));
        } else if (name == "cls") {
            LCD_Cls();
        } else if (name == "pos") {
            LCD_Pos(std::atoi(argument.c_str()));
        } else if (name == "print") {
            LCD_Print(argument.c_str());
        } else if (name == "cursor") {
            LCD_Curseur(static_cast<uint8_t>(std::atoi(argument.c_str())));
        } else if (name == "exit-in-thread") {
            std::thread([] { std::exit(0); }).join();
        } else if (name == "repeat") {
            const auto times = std::strtoul(argument.c_str(), nullptr, 10);
            std::vector<std::string> calls;
            std::istringstream list(argument.substr(argument.find(':') + 1));
            for (std::string call; std::getline(list, call, ',');) {
                calls.push_back(call);
            }
            std::vector<char*> pointers;
            for (std::string& call : calls) {
                pointers.push_back(call.data());
            }
            for (unsigned long n = 0; n < times; ++n) {
                if (const int failed = run(0, static_cast<int>(pointers.size()), pointers.data())) {
                    return failed;
                }
            }
        } else if (name == "sleep") {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argument.c_str())));
        } else if (name == "fork") {
            const pid_t child = ::fork();
            if (child < 0) {
                return 1;
            }
            if (child > 0) {
                int status = 0;
                ::waitpid(child, &status, 0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            }
        } else if (name == "daemon") {
            if (::daemon(1, 1) < 0) {
                return 1;
            }
        } else if (name == "pthread-exit") {
            static Steps rest;
            rest = {argc - i - 1, argv + i + 1};
            pthread_t thread;
            if (::pthread_create(&thread, nullptr, runInThread, &rest) != 0) {
                return 1;
            }
            ::pthread_exit(nullptr);
        } else if (name == "at-exit") {
            atExitText = argument;
            std::atexit(sayGoodbye);
        } else if (name == "exit-by-signal") {
            ::signal(SIGALRM, [](int) { std::exit(0); });
            armedHere = true;
            signalArmed = true;
        } else if (name == "on-destruction") {
            farewell.text = argument;
        } else if (name == "pause") {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin)) {
                return 1;
            }
        } else {
            std::fprintf(stderr, "drive_display: unknown step %s\n", argv[i]);
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run(1, argc, argv);
}
