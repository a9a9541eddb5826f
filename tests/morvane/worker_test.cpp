// The library's thread over a local virtual bus: the order of the calls kept
// across threads and reconnects, the display healing itself end to end (the
// heal's parts have their tables: heal_test.cpp, controller_check_test.cpp), no
// idle check while work waits, and the exit's drain.
#include "morvane/api/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "library_settings.h"
#include "morvane/finding/variables.h"
#include "port_driver.h"
#include "stderr_capture.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/hd44780.h"
#include "wire/wiring.h"

namespace {

using morvane::Work;
using morvane::Worker;
using testing_support::eventually;
using testing_support::Packet;
using testing_support::StderrCapture;
using testing_support::TempDir;
using testing_support::VirtualBus;
using Rows = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr auto kLimit = 20s;

Rows screen(VirtualBus& bus) {
    bus.settle();
    Rows rows;
    bus.withModule([&](lcd::Module& m) { rows = m.controller().rows({16, 2}); });
    return rows;
}

::testing::AssertionResult Shows(VirtualBus& bus, const Rows& expected) {
    Rows rows;
    if (eventually([&] { return (rows = screen(bus)) == expected; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the glass shows " << ::testing::PrintToString(rows);
}

// Each write of the bus's answer delayed, as on a slow wire.
class SlowBus final : public morvane::Bus {
public:
    SlowBus(std::unique_ptr<morvane::Bus> inner, std::chrono::milliseconds delay)
        : Bus(inner->device()), inner_(std::move(inner)), delay_(delay) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        std::this_thread::sleep_for(delay_);
        return inner_->write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return inner_->read(address, into);
    }

private:
    std::unique_ptr<morvane::Bus> inner_;
    std::chrono::milliseconds delay_;
};

morvane::Display::Finder slowly(std::chrono::milliseconds delay) {
    return [delay](const morvane::Settings& settings) {
        morvane::SearchResult search = morvane::findDisplay(settings);
        if (search.bus) {
            search.bus = std::make_unique<SlowBus>(std::move(search.bus), delay);
        }
        return search;
    };
}

class Library : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::useLibrarySettings({{morvane::variables::kDevice, socket.c_str()}});
    }
    void TearDown() override { testing_support::clearLibrarySettings(); }

    void show(Worker& worker) {
        worker.put(Work::init(morvane::readSettings(112)));
        worker.put(Work::print("Heal me"));
        worker.put(Work::move(64));
        worker.put(Work::print("line two"));
        worker.put(Work::cursor(true));
        ASSERT_TRUE(worker.flush(kLimit));
        ASSERT_TRUE(Shows(*bus, kShown));
    }
    bool underlined() {
        bool on = false;
        bus->withModule([&](lcd::Module& m) { on = m.controller().cursor({16, 2}).underline; });
        return on;
    }

    const Rows kShown{"Heal me         ", "line two        "};
    TempDir dir;
    std::string socket = dir.file("lcd.sock");
    std::unique_ptr<VirtualBus> bus = std::make_unique<VirtualBus>(socket);
};

// Several threads at once: each one's prints arrive in its order, and no
// print's characters are mixed with another's.
TEST_F(Library, KeepsEachThreadsOrderAndEachPrintWhole) {
    Worker worker;
    worker.put(Work::init(morvane::readSettings(112)));
    ASSERT_TRUE(worker.flush(kLimit));
    // What the display took, each print whole: a cell the library moved the
    // counter past (it held that character already) stands for itself.
    std::string received;
    std::string ram(128, ' ');
    std::uint8_t counter = 0;
    const auto next = [](std::uint8_t a) -> std::uint8_t {
        return a == 0x27 ? 0x40 : a == 0x67 ? 0x00 : (a + 1) & 0x7F;
    };
    bus->withModule([&](lcd::Module& m) {
        m.controller().onWrite = [&](bool rs, std::uint8_t value) {
            if (rs) {
                received.push_back(static_cast<char>(value));
                ram[counter] = static_cast<char>(value);
                counter = next(counter);
            } else if (value & wire::hd44780::kSetDdramAddress) {
                const auto to = static_cast<std::uint8_t>(value & 0x7F);
                for (int cell = 0; counter != to && cell < 80; ++cell, counter = next(counter)) {
                    received.push_back(ram[counter]);
                }
                counter = to;
            }
        };
    });
    constexpr int kPrints = 200;
    std::vector<std::thread> callers;
    for (const char who : {'A', 'B', 'C', 'D'}) {
        callers.emplace_back([&worker, who] {
            for (int i = 0; i < kPrints; ++i) {
                const std::string number = std::to_string(1000 + i).substr(1);
                worker.put(Work::print(who + number));
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    ASSERT_TRUE(worker.flush(kLimit));
    bus->settle();
    bus->withModule([&](lcd::Module& m) {
        m.controller().onWrite = nullptr;
        ASSERT_EQ(received.size(), 4u * 4 * kPrints);
        std::map<char, int> next;
        for (std::size_t at = 0; at < received.size(); at += 4) {
            const std::string print = received.substr(at, 4);
            ASSERT_TRUE(std::isupper(static_cast<unsigned char>(print[0]))) << print;
            EXPECT_EQ(std::stoi(print.substr(1)), next[print[0]]++) << print;
        }
    });
}

// The display hangs up (or another takes its place) between two calls: what
// came before shows again, then the rest, in order.
TEST_F(Library, KeepsTheOrderAcrossAReconnect) {
    for (const bool fresh : {false, true}) {
        Worker worker;
        worker.put(Work::init(morvane::readSettings(112)));
        worker.put(Work::print("ab"));
        ASSERT_TRUE(worker.flush(kLimit));
        ASSERT_TRUE(Shows(*bus, {"ab              ", std::string(16, ' ')}));
        if (fresh) {
            bus.reset();
            bus = std::make_unique<VirtualBus>(socket);
        } else {
            bus->closeClients();
        }
        worker.put(Work::move(64));
        worker.put(Work::print("cd"));
        worker.put(Work::print("ef"));
        worker.put(Work::move(2));
        worker.put(Work::print("!"));
        ASSERT_TRUE(worker.flush(kLimit));
        EXPECT_TRUE(Shows(*bus, {"ab!             ", "cdef            "})) << fresh;
    }
}

// A power cut: the idle check finds the controller blank, initialises it
// again and shows what it showed, cursor included; said once a minute at most.
TEST_F(Library, HealsAfterAPowerCycle) {
    Worker worker;
    show(worker);
    const StderrCapture said;
    const std::string line = "morvane: " + socket +
                             ": the display at 0x38 had lost what it showed (power cut or "
                             "glitch?): shown again\n";
    for (int cycle = 0; cycle < 2; ++cycle) {
        bus->withModule([](lcd::Module& m) { m.powerCycle(); });
        EXPECT_TRUE(Shows(*bus, kShown)) << cycle;
        EXPECT_TRUE(eventually([&] { return underlined(); })) << cycle;
        EXPECT_EQ(said.once(line), line) << cycle;
    }
}

// The RGB plate reads back through its MCP23017 too: a power cut, which puts
// the chip back at power-on, heals, with the chip set up again (at 0x20: an
// MCP23017 answers only at 0x20-0x27).
TEST_F(Library, HealsThePlateAfterAPowerCycle) {
    bus.reset();  // the socket is taken anew
    bus = std::make_unique<VirtualBus>(socket, 0x20, wire::kMcp23017PlateBoard);
    Worker worker;
    show(worker);
    const StderrCapture said;
    bus->withModule([](lcd::Module& m) { m.powerCycle(); });
    EXPECT_TRUE(Shows(*bus, kShown));
    EXPECT_TRUE(eventually([&] { return underlined(); }));
    bool white = false;
    bus->withModule([&](lcd::Module& m) { white = m.backlight(); });
    EXPECT_TRUE(white);
}

// A PCF8575 backpack, found with no setting (its two-byte port read at power-on,
// E, RW and RS high), driven through the 8-bit interface, and healed after a
// power cut, which leaves its controller in step through 8 bits.
TEST_F(Library, FindsDrivesAndHealsAPcf8575Backpack) {
    bus.reset();  // the socket is taken anew
    bus = std::make_unique<VirtualBus>(socket, 0x20, wire::kPcf8575Board);
    Worker worker;
    show(worker);
    bool eightBit = false;
    bus->withModule([&](lcd::Module& m) { eightBit = !m.controller().fourBit(); });
    EXPECT_TRUE(eightBit);
    const StderrCapture said;
    bus->withModule([](lcd::Module& m) { m.powerCycle(); });
    EXPECT_TRUE(Shows(*bus, kShown));
    EXPECT_TRUE(eventually([&] { return underlined(); }));
}

// Another program wrote to the display: the check finds it in order, showing
// something else. It is left as it is, said once, however many checks come;
// this program's next call writes from where its own counter was.
TEST_F(Library, LeavesWhatAnotherProgramWroteUntilItsNextCall) {
    Worker worker;
    show(worker);
    const StderrCapture said;
    bus->withModule([](lcd::Module& m) {
        testing_support::PortDriver other(m);
        other.command(0x80);
        other.text("Other");
    });
    const Rows others{"Otherme         ", "line two        "};
    const std::string line =
        "morvane: " + socket +
        ": the display at 0x38 shows what another program wrote: left as it is\n";
    EXPECT_EQ(said.once(line), line);
    std::this_thread::sleep_for(2500ms);  // more checks
    EXPECT_EQ(screen(*bus), others);
    EXPECT_EQ(said.text(), line);
    worker.put(Work::print("!"));
    ASSERT_TRUE(worker.flush(kLimit));
    EXPECT_TRUE(Shows(*bus, {"Otherme         ", "line two!       "}));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(said.text(), line);
}

// No check while work is queued: the work goes first, back to back.
TEST_F(Library, ChecksNothingWhileWorkWaits) {
    Worker worker(slowly(4ms));
    worker.put(Work::init(morvane::readSettings(112)));
    ASSERT_TRUE(worker.flush(kLimit));
    bus->clearPackets();
    for (int i = 0; i < 400; ++i) {  // 1.6 s of work or more
        worker.put(Work::print("x"));
    }
    ASSERT_TRUE(worker.flush(kLimit));
    bus->settle();
    // The idle check reads, and each of its writes sets RW.
    const auto check = [](const Packet& p) {
        return p.read || std::any_of(p.bytes.begin(), p.bytes.end(),
                                     [](std::uint8_t b) { return b & wire::kCommonWiring.rw; });
    };
    const auto packets = bus->packets();
    const auto first = std::find_if_not(packets.begin(), packets.end(), check);
    const auto last = std::find_if_not(packets.rbegin(), packets.rend(), check).base();
    ASSERT_LT(first, last);
    EXPECT_EQ(std::count_if(first, last, check), 0);
    EXPECT_EQ(std::distance(first, last), 400);
}

// At exit the queue is finished for a while; what is left then is dropped,
// and one line says how much.
TEST_F(Library, TheExitFinishesTheQueueOrSaysWhatItDropped) {
    const std::string text(1000, 'x');  // 8 pieces of up to 128 characters
    {
        Worker worker(slowly(50ms));
        worker.put(Work::init(morvane::readSettings(112)));
        worker.put(Work::print(text));
        const StderrCapture said;
        worker.drain(5s);
        EXPECT_EQ(said.text(), "");
        worker.put(Work::print("after the exit"));  // not taken
    }
    bus->settle();
    bus->withModule([](lcd::Module& m) {
        EXPECT_EQ(m.controller().rows({16, 2})[1], std::string(16, 'x'));
    });

    Worker worker(slowly(200ms));
    worker.put(Work::init(morvane::readSettings(112)));
    ASSERT_TRUE(worker.flush(kLimit));
    worker.put(Work::print(text));
    worker.put(Work::move(0));
    const StderrCapture said;
    worker.drain(300ms);
    const std::string line = said.text();
    const std::string start = "morvane: " + socket + ": 2 operations (";
    const std::string end =
        " characters of text) dropped at exit: the display had not taken them after 0.3 s\n";
    ASSERT_EQ(line.substr(0, start.size()), start) << line;
    ASSERT_GT(line.size(), start.size() + end.size()) << line;
    ASSERT_EQ(line.substr(line.size() - end.size()), end) << line;
    const int left = std::stoi(line.substr(start.size()));
    EXPECT_GT(left, 1000 - 3 * 128) << line;
    EXPECT_LT(left, 1000) << line;
}

}  // namespace
