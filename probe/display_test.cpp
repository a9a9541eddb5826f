#include "probe/display_test.h"

#include <set>
#include <thread>
#include <vector>

#include "morvane/buses/turn.h"
#include "wire/hd44780.h"

namespace probe {

namespace {

using namespace wire::hd44780;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kSetCgramAddress = 0x40;
constexpr std::uint8_t kCgramCharacters = 8;
constexpr std::uint8_t kRowsPerCharacter = 8;
constexpr std::uint8_t kRowDots = 0x1F;  // five dots; the upper bits are plain RAM
constexpr std::array<std::uint8_t, 2> kLineStarts{0x00, 0x40};
constexpr std::uint8_t kLineLength = 40;

std::uint8_t swapped(std::uint8_t value) {
    return static_cast<std::uint8_t>(value << 4 | value >> 4);
}

// A test run on one reader: each step gives up at the first failure.
class Steps {
public:
    Steps(morvane::Link& link, DisplayTest& test)
        : link_(link), reader_(*link.reader()), test_(test) {}

    bool ok() const { return static_cast<bool>(test_.result); }

    std::uint8_t read(bool rs) {
        std::uint8_t value = 0;
        if (ok()) {
            test_.result = reader_.read(rs, value);
        }
        return value;
    }

    // Every DDRAM cell of both lines.
    std::vector<std::uint8_t> ddram() {
        std::vector<std::uint8_t> cells;
        for (const std::uint8_t start : kLineStarts) {
            reader_.instruction(kSetDdramAddress | start);  // loads the data register
            for (int i = 0; i < kLineLength && ok(); ++i) {
                cells.push_back(read(true));
            }
        }
        return cells;
    }

    std::array<std::uint8_t, kRowsPerCharacter> character(std::uint8_t code) {
        std::array<std::uint8_t, kRowsPerCharacter> rows{};
        reader_.instruction(kSetCgramAddress | code * kRowsPerCharacter);
        for (std::uint8_t& row : rows) {
            row = read(true);
        }
        return rows;
    }

    void write(std::uint8_t code, const std::array<std::uint8_t, kRowsPerCharacter>& rows) {
        finish();
        link_.instruction(kSetCgramAddress | code * kRowsPerCharacter);
        for (const std::uint8_t row : rows) {
            link_.data(row);
        }
        flush();
    }

    void instruction(std::uint8_t value) {
        finish();
        link_.instruction(value);
        flush();
    }

    void finish() {
        if (ok()) {
            test_.result = reader_.finish();
        }
    }

private:
    void flush() {
        if (ok()) {
            test_.result = link_.flush();
        }
    }

    morvane::Link& link_;
    morvane::ControllerReader& reader_;
    DisplayTest& test_;
};

// The first CGRAM code that neither it nor its mirror (code + 8) appears in DDRAM.
std::optional<std::uint8_t> unshownCharacter(const std::vector<std::uint8_t>& cells) {
    const std::set<std::uint8_t> shown(cells.begin(), cells.end());
    for (std::uint8_t code = 0; code < kCgramCharacters; ++code) {
        if (!shown.contains(code) && !shown.contains(code + kCgramCharacters)) {
            return code;
        }
    }
    return std::nullopt;
}

void testRam(Steps& steps, DisplayTest& test) {
    const std::vector<std::uint8_t> first = steps.ddram();
    const std::vector<std::uint8_t> second = steps.ddram();
    if (!steps.ok()) {
        return;
    }
    test.readsSteady = first == second;
    test.character = unshownCharacter(first);
    test.everyCodeShown = !test.character;
    if (!test.character) {
        return;
    }
    const auto found = steps.character(*test.character);
    std::array<std::uint8_t, kRowsPerCharacter> pattern{};
    for (std::size_t row = 0; row < pattern.size(); ++row) {
        pattern[row] = static_cast<std::uint8_t>(~found[row] & kRowDots);  // every dot turned
    }
    steps.write(*test.character, pattern);
    const auto after = steps.character(*test.character);
    test.ramHolds = test.nibbleLost = steps.ok();
    for (std::size_t row = 0; row < pattern.size(); ++row) {
        test.ramHolds = test.ramHolds && (after[row] & kRowDots) == pattern[row];
        test.nibbleLost = test.nibbleLost && swapped(after[row]) == pattern[row];
    }
    steps.write(*test.character, found);
    test.putBack = steps.ok() && steps.character(*test.character) == found;
}

// Return Home runs 1.52 ms; the flag is polled until it clears.
void timeReturnHome(Steps& steps, DisplayTest& test) {
    steps.instruction(kReturnHome);
    const auto sent = Clock::now();
    while (steps.ok()) {
        const auto before = Clock::now();
        const bool busy = steps.read(false) & kBusyFlag;
        const auto now = Clock::now();
        test.oneRead = std::chrono::duration_cast<std::chrono::microseconds>(now - before);
        if (!busy) {
            test.busyFor = std::chrono::duration_cast<std::chrono::microseconds>(now - sent);
            return;
        }
        if (now - sent > kBusyGivenUp) {
            test.stillBusy = true;
            return;
        }
    }
}

// Off through a link that takes the other level for lit, then on again.
void blinkBacklight(morvane::Bus& bus, std::uint8_t address, const morvane::ModuleKind& kind,
                    const wire::Board& board, Steps& steps, DisplayTest& test) {
    if (!board.wiring.backlight || !steps.ok()) {
        return;
    }
    wire::Board dark = board;
    dark.wiring.backlightActiveHigh = !board.wiring.backlightActiveHigh;
    const std::unique_ptr<morvane::Link> off = kind.link(bus, address, dark);
    std::uint8_t status = 0;
    test.result = off->reader()->read(false, status);
    if (test.result) {
        test.result = off->reader()->finish();
    }
    std::this_thread::sleep_for(kBacklightOff);
    steps.read(false);
    steps.finish();
    test.backlightSwitched = steps.ok();
}

}  // namespace

DisplayTest testDisplay(morvane::Bus& bus, std::uint8_t address, const morvane::ModuleKind& kind,
                        const morvane::Detection& detection) {
    DisplayTest test;
    test.expander = kind.expander.has_value();
    test.readsBack = detection.readsBack;
    const morvane::Turn unit(bus, address);
    const std::unique_ptr<morvane::Link> link = kind.link(bus, address, detection.board);
    test.readable = test.expander && link->reader() != nullptr;
    if (!test.readable || !detection.readsBack) {
        return test;
    }
    Steps steps(*link, test);
    const std::uint8_t counter = steps.read(false) & kAddressCounterMask;
    testRam(steps, test);
    timeReturnHome(steps, test);
    blinkBacklight(bus, address, kind, detection.board, steps, test);
    steps.instruction(kSetDdramAddress | counter);
    return test;
}

bool foundAFault(const DisplayTest& test) {
    if (!test.result || !test.expander) {
        return !test.result;
    }
    if (test.readable && !test.readsBack) {
        return true;
    }
    if (!test.readable) {
        return false;
    }
    return !test.readsSteady || (test.character && (!test.ramHolds || !test.putBack)) ||
           test.stillBusy;
}

}  // namespace probe
