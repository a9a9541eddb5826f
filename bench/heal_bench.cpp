// The display healing itself, through the real driver library:
// - the idle check's share of a 100 kHz bus: every transaction the library
//   sends to a local virtual bus while the program does nothing, as wire time at
//   100 kHz over the time it idled;
// - the time from lcdsim's Power cycle (F5, pressed with xdotool in the X server
//   in $DISPLAY) to its glass showing the text again, lcdsim paced at 100 kHz.
//   heal_bench LCDSIM [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "lcdsim_process.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/bus_time.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

const std::vector<std::string> kShown{"Heal me         ", "line two        "};

void show() {
    LCD_Init(112);
    LCD_Print("Heal me");
    LCD_Pos(64);
    LCD_Print("line two");
}

void idleShare(std::chrono::seconds idle) {
    testing_support::TempDir dir;
    testing_support::VirtualBus bus{dir.file("lcd.sock")};
    ::setenv("MORVANE_DEVICE", bus.path().c_str(), 1);
    show();
    std::this_thread::sleep_for(500ms);  // the calls above are carried out
    bus.settle();
    bus.clearPackets();
    std::this_thread::sleep_for(idle);
    bus.settle();
    std::uint64_t clocks = 0, bytes = 0;
    const auto packets = bus.packets();
    for (const testing_support::Packet& p : packets) {
        const std::uint64_t carried = p.read ? p.count : p.bytes.size();
        clocks += wire::transactionClocks(1 + carried);
        bytes += 1 + carried;
    }
    const auto wire = wire::wireTime(clocks, 100'000);
    std::printf(
        "idle for %lld s: %zu transactions, %llu bytes; at 100 kHz %.3f ms of wire time, "
        "%.3f %% of the bus\n",
        static_cast<long long>(idle.count()), packets.size(),
        static_cast<unsigned long long>(bytes), ms(wire),
        100.0 * ms(wire) / ms(std::chrono::duration_cast<Clock::duration>(idle)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: heal_bench LCDSIM [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    idleShare(10s);

    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    testing_support::LcdsimProcess lcdsim(argv[1], dir.file("run/lcd.sock"),
                                          {"--bus-speed", "100000"}, true);
    ::setenv("MORVANE_DEVICE", lcdsim.socket().c_str(), 1);
    const auto shown = [](const testing_support::Frame& f) {
        return f.rows == kShown && f.cursor.find("display on") != std::string::npos;
    };
    const auto started = Clock::now();
    show();
    if (!lcdsim.waitForFrame(shown, started, 10s)) {
        std::fprintf(stderr, "the text never reached lcdsim\n");
        return 1;
    }
    const std::string press =
        "xdotool search --sync --name '^lcdsim ' windowfocus --sync %1 key F5";
    std::vector<double> times;
    int healed = 0;
    std::printf("\nlcdsim at 100 kHz, F5 (power cycle), then the text shown again:\n");
    for (int round = 0; round < rounds; ++round) {
        // Each round at another moment of the library's once-a-second check.
        std::this_thread::sleep_for(1500ms + std::chrono::milliseconds(round * 97 % 1000));
        if (std::system(press.c_str()) != 0) {
            std::fprintf(stderr, "xdotool failed\n");
            return 1;
        }
        const auto cycled = Clock::now();
        const auto back = lcdsim.waitForFrame(shown, cycled, 5s);
        if (back) {
            ++healed;
            times.push_back(ms(back->arrived - cycled));
            std::printf("round %2d: %8.1f ms\n", round + 1, times.back());
        } else {
            std::printf("round %2d: not shown again within 5 s\n", round + 1);
            show();  // put it back by hand for the next round
            lcdsim.waitForFrame(shown, Clock::now(), 10s);
        }
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        std::printf("shown again in %d of %d rounds: median %.1f ms, longest %.1f ms\n", healed,
                    rounds, times[times.size() / 2], times.back());
    } else {
        std::printf("shown again in none of %d rounds\n", rounds);
    }
    return 0;
}
