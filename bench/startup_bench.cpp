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

Run runOnce(testing_support::XConnection& x, const char* program, const char* title) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program, program, static_cast<char*>(nullptr));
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
    std::vector<double> timeTestlcd, timeMinimal, memoryTestlcd, memoryMinimal;
    runOnce(x, argv[1], "Test LCD");  // warm the caches for both
    runOnce(x, argv[2], "Minimal");
    for (int round = 0; round < rounds; ++round) {
        const Run a = runOnce(x, argv[1], "Test LCD");
        const Run b = runOnce(x, argv[2], "Minimal");
        timeTestlcd.push_back(a.mappedMs);
        memoryTestlcd.push_back(static_cast<double>(a.peakKiB));
        timeMinimal.push_back(b.mappedMs);
        memoryMinimal.push_back(static_cast<double>(b.peakKiB));
    }
    std::printf("%d alternating runs, medians\n", rounds);
    std::printf("%-10s %14s %14s\n", "", "to mapped ms", "peak RSS KiB");
    std::printf("%-10s %14.1f %14.0f\n", "testlcd", median(timeTestlcd), median(memoryTestlcd));
    std::printf("%-10s %14.1f %14.0f\n", "minimal", median(timeMinimal), median(memoryMinimal));
    std::printf("%-10s %14.3f %14.3f\n", "ratio", median(timeTestlcd) / median(timeMinimal),
                median(memoryTestlcd) / median(memoryMinimal));
    return 0;
}
