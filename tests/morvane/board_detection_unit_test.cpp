// Which board is behind the address, its expander identified: each row a module
// on a bus in this process, what MORVANE_WIRING and MORVANE_BACKLIGHT say, how
// many wirings were probed in full, what was read: on a PCF8574, for each wiring
// tried, the port as left, then with RS alone lowered (a controller drives its
// busy flag and counter: "2f 0e" through the common board; twice where nothing
// drives the data pins), and each full probe's two reads (the busy flag and the
// counter's high nibble, then its low: "3e 5e" through the common board is
// 0x35, the address the probe set), and what the detection concluded. No probe
// writes a character.
#include "morvane/kinds/board_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "module_bus.h"
#include "morvane/kinds/module_kinds.h"
#include "wire/hd44780.h"

namespace {

using testing_support::ModuleBus;
using Disagreement = morvane::Disagreement;

constexpr const char* kCustom = "rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=P7";
constexpr const char* kNoRw = "rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3";

struct DetectionRow {
    const char* name;
    const char* module;                 // the module's board
    const char* wiring;                 // MORVANE_WIRING; nullptr: not set
    std::optional<bool> backlightHigh;  // MORVANE_BACKLIGHT
    const char* board;                  // the board to drive
    bool readsBack;
    int probes;         // wirings probed in full
    const char* reads;  // the pins that each read gave
    Disagreement disagreement = Disagreement::none;
    const char* readsBackAs = nullptr;      // for Disagreement::otherWiring
    std::optional<bool> boardLitHigh = {};  // the board's backlight level, when not its wiring's
};

void PrintTo(const DetectionRow& r, std::ostream* os) {
    *os << r.name;
}

wire::Board boardOf(const char* text) {
    return *wire::parseBoard(text).board;
}

class BoardDetectionRows : public ::testing::TestWithParam<DetectionRow> {};

TEST_P(BoardDetectionRows, ProbesTheWiringsAndSaysWhatReadsBack) {
    const DetectionRow& r = GetParam();
    const wire::Board module = boardOf(r.module);
    ModuleBus bus(0x38, module);
    int characters = 0;
    bus.module().controller().onWrite = [&](bool rs, std::uint8_t) { characters += rs; };
    morvane::Settings settings;
    if (r.wiring) {
        settings.board = boardOf(r.wiring);
    }
    settings.backlightActiveHigh = r.backlightHigh;
    int waits = 0;
    const morvane::Detection found =
        morvane::detectBoard(bus, 0x38, morvane::kindOf(module.expander), settings, [&](auto time) {
            EXPECT_EQ(time, wire::hd44780::kReturnHomeTime);
            ++waits;
        });

    ASSERT_TRUE(found.result);
    EXPECT_EQ(found.kind, &morvane::kindOf(module.expander));
    wire::Board expected = boardOf(r.board);
    if (r.boardLitHigh) {
        expected.wiring.backlightActiveHigh = *r.boardLitHigh;
    }
    EXPECT_EQ(wire::boardName(found.board), wire::boardName(expected));
    EXPECT_EQ(found.board, expected);
    EXPECT_EQ(found.readsBack, r.readsBack);
    EXPECT_EQ(found.disagreement, r.disagreement);
    if (r.readsBackAs) {
        EXPECT_EQ(found.readsBackAs, boardOf(r.readsBackAs));
    }
    const auto& transactions = bus.transactions();
    std::string read;
    for (const testing_support::Transaction& t : transactions) {
        if (t.read) {
            if (!read.empty()) {
                read += ' ';
            }
            read += testing_support::transcript(t).substr(4);
        }
    }
    EXPECT_EQ(read, r.reads);
    EXPECT_EQ(waits, r.probes);  // after each probe's first wake-up
    // A board whose RW is tied low takes every fall of E as a write: lowering
    // one wiring's RS may be another's E, and hand it a stray nibble, which the
    // initialisation clears.
    if (morvane::canReadBack(module)) {
        EXPECT_EQ(characters, 0);
    }
    if (std::string(r.reads).empty()) {
        EXPECT_TRUE(transactions.empty()) << testing_support::transcript(transactions);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BoardDetectionRows,
    ::testing::Values(
        // Unset: the named PCF8574 wirings in turn, until one reads back.
        DetectionRow{"CommonFound", "common", nullptr, {}, "common", true, 1, "2f 0e 3e 5e"},
        DetectionRow{"RsESwappedFound",
                     "rs-e-swapped",
                     nullptr,
                     {},
                     "rs-e-swapped",
                     true,
                     1,
                     "2f fe fe 2f 0b 3b 5b"},
        DetectionRow{"DataLowFound",
                     "data-low",
                     nullptr,
                     {},
                     "data-low",
                     true,
                     1,
                     "f2 f2 f2 f2 f2 f2 f2 b0 33 35"},
        // An MCP23008 cannot be read: its one board, nothing probed.
        DetectionRow{"Mcp23008Taken", "mcp23008", nullptr, {}, "mcp23008", false, 0, ""},
        // No named wiring reads back: the common one is driven. No controller
        // drives the data pins of any, so none is probed in full.
        DetectionRow{"AMapOfPinsIsNotFound",
                     kCustom,
                     nullptr,
                     {},
                     "common",
                     false,
                     0,
                     "f2 f2 f2 f2 f2 f2 f2 bf bf"},
        DetectionRow{"NoRwReadsNothingBack",
                     kNoRw,
                     nullptr,
                     {},
                     "common",
                     false,
                     0,
                     "ff fe fe ff fb fb ff bf bf"},
        // Named: probed alone when it can read back, and believed.
        DetectionRow{"CommonNamed", "common", "common", {}, "common", true, 1, "3e 5e"},
        DetectionRow{"AMapNamed", kCustom, kCustom, {}, kCustom, true, 1, "e3 e5"},
        DetectionRow{"NoRwNamed", kNoRw, kNoRw, {}, kNoRw, false, 0, ""},
        DetectionRow{"Mcp23008Named", "mcp23008", "mcp23008", {}, "mcp23008", false, 0, ""},
        // Named wrongly: used all the same, and what reads back is said.
        DetectionRow{"WrongWiringNamed",
                     "data-low",
                     "common",
                     {},
                     "common",
                     false,
                     1 + 1,
                     "f2 f2 08 f2 f2 08 f2 f2 08 30 33 35",
                     Disagreement::otherWiring,
                     "data-low"},
        DetectionRow{"NothingReadsBackAsNamed",
                     kCustom,
                     "common",
                     {},
                     "common",
                     false,
                     1,
                     "f2 f2 08 f2 f2 08 f2 f2 08 3f 3f",
                     Disagreement::nothingReadsBack},
        DetectionRow{"AnMcp23008NamedOnAPcf8574",
                     "common",
                     "mcp23008",
                     {},
                     "mcp23008",
                     false,
                     0,
                     "",
                     Disagreement::otherKind},
        DetectionRow{"APcf8574NamedOnAnMcp23008",
                     "mcp23008",
                     "common",
                     {},
                     "common",
                     false,
                     0,
                     "",
                     Disagreement::otherKind},
        // MORVANE_BACKLIGHT over the wiring's own level.
        DetectionRow{"BacklightLowOnCommon", "common", nullptr, false, "common", true, 1,
                     "2f 0e 3e 5e", Disagreement::none, nullptr, false},
        DetectionRow{"BacklightHighOnDataLow", "data-low", "data-low", true, "data-low", true, 1,
                     "33 35", Disagreement::none, nullptr, true}),
    [](const ::testing::TestParamInfo<DetectionRow>& info) { return info.param.name; });

// One probe through the common board, as the wire carries it: the port read as
// left (0x2f, the controller reading its data since power-on); RW and D4-D7
// raised, then RS lowered alone for one read, which shows the controller's busy
// flag low on D7; RS back, then the port as read. Then the full probe: RS set,
// a wake-up, the wait a return home may need, two more and 4-bit mode, the
// probe's address set, RW high and E pulsed twice with a read while E is high,
// then the port back to writing (P0 RS, P1 RW, P2 E, P3 the backlight, P4-P7
// D4-D7).
TEST(BoardDetectionOnTheWire, OneProbeThroughTheCommonBoard) {
    ModuleBus bus(0x38);
    ASSERT_TRUE(morvane::detectBoard(bus, 0x38, morvane::kindOf(wire::Expander::pcf8574),
                                     morvane::Settings{}, [](auto) {})
                    .readsBack);
    EXPECT_EQ(testing_support::transcript(bus.transactions()),
              "r38 2f\nw38 ff\nw38 fe\nr38 0e\nw38 ff\nw38 2f\n"
              "w38 38 3c 38\n"
              "w38 3c 38 3c 38 2c 28 bc b8 5c 58 fa fe\n"
              "r38 3e\n"
              "w38 fa fe\n"
              "r38 5e\n"
              "w38 fa 08");
}

// A bus that fails on the way ends the detection there, with what failed.
TEST(BoardDetectionOnAFailingBus, EndsAtTheFirstTransaction) {
    ModuleBus bus(0x27);
    const morvane::Detection found = morvane::detectBoard(
        bus, 0x38, morvane::kindOf(wire::Expander::pcf8574), morvane::Settings{}, [](auto) {});
    EXPECT_EQ(found.result.status, morvane::BusStatus::noAnswer);
    EXPECT_EQ(testing_support::transcript(bus.transactions()), "r38 -");
}

}  // namespace
