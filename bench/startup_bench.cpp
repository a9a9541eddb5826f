// Start-up of testlcd beside a minimal Qt window, in alternating runs on the
// X server in $DISPLAY: time from exec to the window mapped, and peak memory.
//   startup_bench TESTLCD MINIMAL [ROUNDS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "virtual_bus.h"
#include "x_window.h"

namespace {

struct Run {
    double mappedMs;
    long peakKiB;
};

Run runOnce(testing_support::XConnection& x, const char* program, const char* title,
            const char* argument = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench TESTLCD MINIMAL [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
    // testlcd initialises a display for real: a local virtual bus answers it.
    testing_support::TempDir dir;
    testing_support::VirtualBus bus{dir.file("lcd.sock")};
    ::setenv("MORVANE_DEVICE", bus.path().c_str(), 1);

    testing_support::XConnection x;
    struct Contender {
        const char* name;
        const char* program;
        const char* title;
        const char* argument;
        std::vector<double> time, memory;
    };
    Contender contenders[] = {{"testlcd", argv[1], "Test LCD", nullptr, {}, {}},
                              {"minimal", argv[2], "Minimal", nullptr, {}, {}},
                              {"+ button", argv[2], "Minimal", "text", {}, {}}};
    for (Contender& c : contenders) {
        runOnce(x, c.program, c.title, c.argument);  // warm the caches
    }
    for (int round = 0; round < rounds; ++round) {
        for (Contender& c : contenders) {
            const Run run = runOnce(x, c.program, c.title, c.argument);
            c.time.push_back(run.mappedMs);
            c.memory.push_back(static_cast<double>(run.peakKiB));
        }
    }
    std::printf("%d alternating runs, medians; ratios are testlcd's to each\n", rounds);
    std::printf("%-10s %14s %14s %12s %12s\n", "", "to mapped ms", "peak RSS KiB", "time ratio",
                "memory ratio");
    const Contender& testlcd = contenders[0];
    for (const Contender& c : contenders) {
        std::printf("%-10s %14.1f %14.0f %12.3f %12.3f\n", c.name, median(c.time), median(c.memory),
                    median(testlcd.time) / median(c.time),
                    median(testlcd.memory) / median(c.memory));
    }
    std::printf("(minimal: one empty window; + button: the same with one labelled button)\n");
    return 0;
}
