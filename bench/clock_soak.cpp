// Clock mode left running: the real window and driver library against a local
// virtual bus, for N minutes (10 by default). Prints how far each tick interval
// is from 20 s, the drift at the end, and resident memory at start and end.
//   clock_soak [MINUTES]
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Application.h"
#include "Unit1.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/hd44780.h"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char* argv[]) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing_support::TempDir dir;
    testing_support::VirtualBus bus{dir.file("lcd.sock")};
    ::setenv("MORVANE_DEVICE", bus.path().c_str(), 1);

    // Each tick starts with the move to address 0; the library's idle checks
    // between ticks read the controller and put its counter back where the line ends.
    std::vector<std::chrono::steady_clock::time_point> ticks;
    bus.withModule([&](lcd::Module& m) {
        m.controller().onWrite = [&](bool rs, std::uint8_t value) {
            if (!rs && value == (wire::hd44780::kSetDdramAddress | 0x00)) {
                ticks.push_back(std::chrono::steady_clock::now());
            }
        };
    });
    platform::TApplication application(argc, argv);
    application.CreateForm(Form1);
    const long memoryAtStart = residentKiB();

    long memoryAfterFirstTick = 0;
    QTimer::singleShot(0, [] { Form1->Button7->click(); });
    QTimer::singleShot(1'000, [&] { memoryAfterFirstTick = residentKiB(); });
    QTimer::singleShot(static_cast<int>(minutes * 60'000) + 1'000,
                       [] { QCoreApplication::quit(); });
    application.Run();
    const long memoryAtEnd = residentKiB();

    bus.settle();
    bus.withModule([](lcd::Module& m) { m.controller().onWrite = nullptr; });
    if (ticks.size() < 2) {
        std::fprintf(stderr, "fewer than two ticks\n");
        return 1;
    }
    const double period = 20'000.0;
    double sum = 0, worst = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double interval =
            std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count();
        std::printf("interval %2zu: %+.3f ms\n", i, interval - period);
        sum += std::abs(interval - period);
        worst = std::max(worst, std::abs(interval - period));
    }
    const std::size_t n = ticks.size() - 1;
    const double drift =
        std::chrono::duration<double, std::milli>(ticks.back() - ticks.front()).count() -
        static_cast<double>(n) * period;
    std::printf("clock mode for %.1f min: %zu ticks after the first\n", minutes, n);
    std::printf("interval deviation from 20 s: mean %.2f ms, max %.2f ms\n", sum / n, worst);
    std::printf("drift at the end: %+.2f ms after %zu intervals\n", drift, n);
    std::printf("resident memory: %ld KiB at start, %ld KiB after the first tick, %ld KiB at end\n",
                memoryAtStart, memoryAfterFirstTick, memoryAtEnd);
    return 0;
}
