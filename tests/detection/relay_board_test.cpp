// A relay board where a backpack could be: eight active-low relays on a
// PCF8574. Before a display is known there, the library lowers at most one of
// its pins at a time (N = 1: the PCF8574 check needs one pin to follow a write,
// and the wiring search one pin, RS, low while E is high, to see whether a
// controller drives the data pins), each for one write, one read and the write
// that puts it back, never all eight, and leaves the port as it found it. A
// display beside relay boards is still found and driven.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "module_bus.h"
#include "morvane/finding/discovery.h"
#include "morvane/kinds/board_detection.h"
#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
#include "morvane/kinds/module_kinds.h"
#include "one_adapter_search.h"
#include "port_driver.h"
#include "relay_board.h"
#include "wire/hd44780.h"

namespace {

using testing_support::ModuleBus;
using testing_support::RelayBoard;

std::string hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// What the board went through that a person would see: relays switched by
// more than one pin at a time, for longer than one read, or left switched.
std::vector<std::string> relayFaults(const RelayBoard& board) {
    std::vector<std::string> faults;
    const auto& steps = board.steps;
    const std::uint8_t found = steps.front().latch;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].read) {
            continue;
        }
        const std::uint8_t latch = steps[i].latch;
        const auto lowered = static_cast<std::uint8_t>(found & ~latch);
        if (std::popcount(lowered) > 1) {
            faults.push_back("step " + std::to_string(i) + ": " + hex(latch) + " lowers " +
                             std::to_string(std::popcount(lowered)) + " pins");
        }
        if (latch == 0x00 && found != 0x00) {
            faults.push_back("step " + std::to_string(i) + ": every pin low");
        }
        const auto newly = static_cast<std::uint8_t>(lowered & steps[i - 1].latch);
        const bool putBack = i + 2 < steps.size() && steps[i + 1].read && !steps[i + 2].read &&
                             (steps[i + 2].latch & newly) == newly;
        if (newly && !putBack) {
            faults.push_back("step " + std::to_string(i) + ": " + hex(latch) +
                             " not put back after one read");
        }
    }
    if (board.latch() != found) {
        faults.push_back("left at " + hex(board.latch()) + ", found at " + hex(found));
    }
    return faults;
}

struct RelayRow {
    std::uint8_t address;
    std::uint8_t found;  // the pins as found: 0xFF every relay off
};

void PrintTo(const RelayRow& r, std::ostream* os) {
    *os << hex(r.address) << " found at " << hex(r.found);
}

class RelayBoardRows : public ::testing::TestWithParam<RelayRow> {};

// The identification, then the wiring search that follows it: the board is a
// PCF8574's, no display reads back through it.
TEST_P(RelayBoardRows, OnePinAtATimeForOneReadAndPutBack) {
    const RelayRow& r = GetParam();
    ModuleBus bus(0x50);  // the module where nothing looks
    auto owned = std::make_unique<RelayBoard>(r.address, r.found);
    const RelayBoard& board = *owned;
    bus.addDevice(std::move(owned));

    const morvane::Identification identified = morvane::identifyModule(bus, r.address);
    ASSERT_TRUE(identified.result);
    ASSERT_EQ(identified.kind, &morvane::kindOf(wire::Expander::pcf8574));
    const morvane::Detection detection =
        morvane::detectBoard(bus, r.address, *identified.kind, {}, [](auto) {});
    ASSERT_TRUE(detection.result);
    EXPECT_FALSE(detection.readsBack);
    EXPECT_EQ(detection.board, (wire::Board{}));
    EXPECT_EQ(relayFaults(board), std::vector<std::string>{});
    EXPECT_GT(board.writes(), 0);  // the check was made
}

std::vector<RelayRow> relayRows() {
    std::vector<RelayRow> rows;
    for (const std::uint8_t first : {0x20, 0x38}) {
        for (int offset = 0; offset < 8; ++offset) {
            rows.push_back({static_cast<std::uint8_t>(first + offset), 0xFF});
        }
    }
    // Some relays on: 0x01 is one pin off the port all low, which is a
    // PCA9554's input pointer; 0x00 has no pin to lower.
    for (const RelayRow row :
         {RelayRow{0x20, 0x5A}, RelayRow{0x23, 0x01}, RelayRow{0x38, 0x00}, RelayRow{0x38, 0x01},
          RelayRow{0x39, 0xFE}, RelayRow{0x3C, 0x7F}, RelayRow{0x3E, 0x80}}) {
        rows.push_back(row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Boards, RelayBoardRows, ::testing::ValuesIn(relayRows()));

// The search finds the display at the address asked for, which is detected
// and shows its text; the relay boards beside it get no write at all.
TEST(RelayBoards, ADisplayBesideThemIsFoundAndDriven) {
    ModuleBus bus(0x38);
    testing_support::PortDriver(bus.module()).initialise();  // another program's
    auto at20 = std::make_unique<RelayBoard>(0x20);
    auto at3f = std::make_unique<RelayBoard>(0x3F, 0x7E);
    const RelayBoard& low = *at20;
    const RelayBoard& high = *at3f;
    bus.addDevice(std::move(at20));
    bus.addDevice(std::move(at3f));
    const morvane::System system = testing_support::oneAdapterOver(bus);
    const morvane::Settings settings = testing_support::defaultSettingsLookingAt(0x38);

    const morvane::SearchResult search = morvane::findDisplay(settings, system);
    ASSERT_TRUE(search.bus);
    ASSERT_EQ(search.address, 0x38);
    ASSERT_EQ(search.kind, &morvane::kindOf(wire::Expander::pcf8574));
    const morvane::Detection detection =
        morvane::detectBoard(*search.bus, 0x38, *search.kind, settings, [](auto) {});
    ASSERT_TRUE(detection.result);
    EXPECT_TRUE(detection.readsBack);
    morvane::ExpanderLink link(*search.bus, 0x38, detection.board);
    ASSERT_TRUE(
        morvane::hd44780().initialise(link, true, settings, [&](auto) { return link.flush(); }));
    for (const char c : std::string("Relais")) {
        link.data(static_cast<std::uint8_t>(c));
    }
    ASSERT_TRUE(link.flush());
    EXPECT_EQ(bus.module().controller().rows({16, 2})[0], "Relais          ");
    EXPECT_EQ(low.writes(), 0);
    EXPECT_EQ(high.writes(), 0);
}

// Each PCF8574 wiring is still told, from power-on and from the state a driver
// leaves it in (E and RW low, the backlight on).
struct WiringRow {
    const char* wiring;
    bool used;  // initialised and written to before, by another driver
};

void PrintTo(const WiringRow& r, std::ostream* os) {
    *os << r.wiring << (r.used ? " used" : " at power-on");
}

class DisplayWirings : public ::testing::TestWithParam<WiringRow> {};

TEST_P(DisplayWirings, AreFoundAfterTheOnePinChecks) {
    const WiringRow& r = GetParam();
    const wire::Board board = *wire::namedBoard(r.wiring);
    ModuleBus bus(0x27, board);
    if (r.used) {
        testing_support::PortDriver driver(bus.module());
        driver.initialise();
        driver.text("Hello");
    }
    const morvane::Identification identified = morvane::identifyModule(bus, 0x27);
    ASSERT_EQ(identified.kind, &morvane::kindOf(wire::Expander::pcf8574));
    int characters = 0;
    bus.module().controller().onWrite = [&](bool rs, std::uint8_t) { characters += rs; };
    const morvane::Detection detection =
        morvane::detectBoard(bus, 0x27, *identified.kind, {}, [](auto) {});
    ASSERT_TRUE(detection.result);
    EXPECT_TRUE(detection.readsBack);
    EXPECT_EQ(detection.board, board);
    EXPECT_EQ(characters, 0);  // no character written on the way
}

INSTANTIATE_TEST_SUITE_P(Wirings, DisplayWirings,
                         ::testing::Values(WiringRow{"common", false}, WiringRow{"common", true},
                                           WiringRow{"rs-e-swapped", false},
                                           WiringRow{"rs-e-swapped", true},
                                           WiringRow{"data-low", false},
                                           WiringRow{"data-low", true}));

}  // namespace
