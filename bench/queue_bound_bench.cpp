// The library's queue under 5,000,000 calls of each operation (or N), made
// faster than any display takes them: the most it held, by its own count,
// and the process's peak resident memory added (each operation in a process
// of its own, as the peak only grows). Moves, cursor switches, clears and
// inits are made with no thread taking anything, as behind a stopped display;
// prints, which wait for room, with a thread taking them as fast as it can.
//   queue_bound_bench [N]
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "morvane/api/work_queue.h"

namespace {

using morvane::Work;
using morvane::WorkQueue;

// The process's peak resident memory so far (VmHWM).
long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

struct Operation {
    const char* name;
    std::function<Work(unsigned long)> call;
    bool taken;  // a thread takes the work meanwhile
};

void measure(const Operation& operation, unsigned long calls) {
    const long before = peakKiB();
    WorkQueue queue;
    std::atomic<bool> done = false;
    std::thread taker;
    if (operation.taken) {
        taker = std::thread([&] {
            while (!done) {
                if (queue.take(WorkQueue::Clock::now() + std::chrono::milliseconds(1))) {
                    queue.finished();
                }
            }
        });
    }
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < calls; ++i) {
        queue.put(operation.call(i));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    queue.close();
    if (taker.joinable()) {
        taker.join();
    }
    std::printf("%lu %-11s the queue held at most %7.1f KiB, peak memory +%6ld KiB, %.2f s\n",
                calls, operation.name, static_cast<double>(queue.peakBytes()) / 1024,
                peakKiB() - before, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned long calls = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5'000'000;
    const Operation operations[] = {
        {"LCD_Pos", [](unsigned long i) { return Work::move(i % 2 ? 0x40 : 0x00); }, false},
        {"LCD_Curseur", [](unsigned long i) { return Work::cursor(i % 2); }, false},
        {"LCD_Cls", [](unsigned long) { return Work::clear(); }, false},
        {"LCD_Init", [](unsigned long) { return Work::init({}); }, false},
        {"LCD_Print", [](unsigned long) { return Work::print("x"); }, true},
        // A move before each print: one more queued call a print.
        {"Pos, Print", [](unsigned long i) { return i % 2 ? Work::print("x") : Work::move(0x40); },
         true},
    };
    for (const Operation& operation : operations) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            measure(operation, calls);
            std::fflush(stdout);
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
    }
    return 0;
}
