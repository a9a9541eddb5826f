// One long LCD_Print through the real library to a local virtual bus: the
// memory it adds at its peak (the caller's text itself not counted), how long
// the call holds the caller, and whether the glass ends as the whole text would
// leave it. One length a run, as the peak only grows:
//   print_bound_bench [MiB]   (64 by default; up to 2, the text is sent whole
//   and the virtual bus's own record of the packets counts too)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "morvane/display/shadow.h"
#include "temp_dir.h"
#include "virtual_bus.h"

namespace {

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

std::vector<std::string> glass(testing_support::VirtualBus& bus) {
    bus.settle();
    std::vector<std::string> rows;
    bus.withModule([&](lcd::Module& m) { rows = m.controller().rows({16, 2}); });
    return rows;
}

// What a controller would show after the whole text, from the counter at 0.
std::vector<std::string> expected(const std::string& text) {
    morvane::Shadow shadow;
    for (const char c : text) {
        shadow.write(static_cast<std::uint8_t>(c));
    }
    std::vector<std::string> rows;
    for (const std::uint8_t start : {0x00, 0x40}) {
        std::string row;
        for (std::uint8_t i = 0; i < 16; ++i) {
            row.push_back(static_cast<char>(*shadow.at(start + i)));
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    const double mebibytes = argc > 1 ? std::atof(argv[1]) : 64;
    testing_support::TempDir dir;
    testing_support::VirtualBus bus{dir.file("lcd.sock")};
    ::setenv("MORVANE_DEVICE", bus.path().c_str(), 1);
    ::unsetenv("MORVANE_ADDRESS");

    // The caller's text, every page touched before the first figure.
    std::string text(static_cast<std::size_t>(mebibytes * (1 << 20)), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('A' + (i * 7 + i / 80) % 26);
    }
    const std::vector<std::string> shows = expected(text);
    LCD_Init(112);
    LCD_Print("x");  // the bus found, the library's thread running
    while (glass(bus)[0][0] != 'x') {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long before = peakKiB();
    LCD_Cls();
    const auto start = std::chrono::steady_clock::now();
    LCD_Print(text.c_str());
    const auto held = std::chrono::steady_clock::now() - start;
    bool same = false;
    for (int i = 0; i < 6000 && !same; ++i) {  // up to 10 minutes for a text sent whole
        same = glass(bus) == shows;
        if (!same) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::printf("LCD_Print of %zu KiB: peak memory +%ld KiB, the call held %.1f ms, the glass %s\n",
                text.size() >> 10, peakKiB() - before,
                std::chrono::duration<double, std::milli>(held).count(),
                same ? "as the whole text leaves it" : "NOT as the whole text leaves it");
    return same ? 0 : 1;
}
