// Start-up of testlcd beside a minimal Qt window, in alternating runs on the
// X server in $DISPLAY: time from exec to the window mapped, and peak memory.
// testlcd starts on an instant bus (a local virtual bus), on lcdsim paced at
// 100 kHz with a board that reads back and with one that cannot (RW not wired,
// so every wiring is tried), and on an lcdsim that is stopped (SIGSTOP).
//   startup_bench TESTLCD MINIMAL LCDSIM [ROUNDS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lcdsim_process.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "x_window.h"

namespace {

struct Run {
    double mappedMs;
    long peakKiB;
};

Run runOnce(testing_support::XConnection& x, const char* program, const char* title,
            const char* argument, const std::string& device) {
    ::setenv("MORVANE_DEVICE", device.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // What the library says about the display is not the benchmark's.
        if (!std::freopen("/dev/null", "w", stderr)) {
            ::_exit(127);
        }
        ::execl(program, program, argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto window = x.waitForMapped(title, std::chrono::seconds(20));
    const double mapped =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (window) {
        x.requestClose(*window);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!window) {
        std::fprintf(stderr, "%s: no window\n", program);
        std::exit(1);
    }
    return {mapped, usage.ru_maxrss};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_bench TESTLCD MINIMAL LCDSIM [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;
    // testlcd initialises a display for real: a local virtual bus answers at once.
    testing_support::TempDir dir;
    testing_support::VirtualBus bus{dir.file("lcd.sock")};
    std::filesystem::create_directory(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    const std::vector<std::string> paced{"--no-window", "--bus-speed", "100000"};
    std::vector<std::string> unread = paced;
    unread.insert(unread.end(), {"--wiring", "rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3"});
    testing_support::LcdsimProcess readsBack(argv[3], dir.file("run/reads-back.sock"), paced);
    testing_support::LcdsimProcess cannotRead(argv[3], dir.file("run/cannot-read.sock"), unread);
    testing_support::LcdsimProcess stopped(argv[3], dir.file("run/stopped.sock"), {"--no-window"});
    stopped.stop();

    testing_support::XConnection x;
    struct Contender {
        const char* name;
        const char* program;
        const char* title;
        const char* argument;
        std::string device;
        std::vector<double> time, memory;
    };
    Contender contenders[] = {
        {"testlcd", argv[1], "Test LCD", nullptr, bus.path(), {}, {}},
        {"minimal", argv[2], "Minimal", nullptr, bus.path(), {}, {}},
        {"+ button", argv[2], "Minimal", "text", bus.path(), {}, {}},
        {"100k reads", argv[1], "Test LCD", nullptr, readsBack.socket(), {}, {}},
        {"100k unread", argv[1], "Test LCD", nullptr, cannotRead.socket(), {}, {}},
        {"stopped", argv[1], "Test LCD", nullptr, stopped.socket(), {}, {}},
    };
    for (Contender& c : contenders) {
        runOnce(x, c.program, c.title, c.argument, c.device);  // warm the caches
    }
    for (int round = 0; round < rounds; ++round) {
        for (Contender& c : contenders) {
            const Run run = runOnce(x, c.program, c.title, c.argument, c.device);
            c.time.push_back(run.mappedMs);
            c.memory.push_back(static_cast<double>(run.peakKiB));
        }
    }
    std::printf(
        "%d alternating runs, medians; ratios are each one's to testlcd on an instant bus "
        "and to the one-button window\n",
        rounds);
    std::printf("%-12s %14s %14s %12s %12s %12s\n", "", "to mapped ms", "peak RSS KiB",
                "to testlcd", "to + button", "memory ratio");
    const Contender& testlcd = contenders[0];
    const Contender& button = contenders[2];
    for (const Contender& c : contenders) {
        std::printf("%-12s %14.1f %14.0f %12.3f %12.3f %12.3f\n", c.name, median(c.time),
                    median(c.memory), median(c.time) / median(testlcd.time),
                    median(c.time) / median(button.time),
                    median(c.memory) / median(testlcd.memory));
    }
    std::printf(
        "(testlcd: on an instant local bus; minimal: one empty window; + button: the same with "
        "one labelled button; 100k reads / 100k unread: testlcd on lcdsim at --bus-speed 100000, "
        "a board that reads back / a PCF8574 board with RW not wired; stopped: on an lcdsim "
        "stopped with SIGSTOP)\n");
    return 0;
}
