// Finding the backpack's wiring, through the library's five operations on a local
// virtual bus whose module is wired as each row says: what the glass shows after
// LCD_Init and LCD_Print("Hello"), and the one line LCD_Init says.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "library_helpers.h"
#include "library_settings.h"
#include "stderr_capture.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/mcp23017.h"
#include "wire/wiring.h"

namespace {

constexpr const char* kCustom = "rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=P7";
constexpr const char* kNoRw = "rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3";
const std::string kUnread =
    "a backpack answers at 0x38 but no display reads back through it: check the display's "
    "power and wiring (a board without RW wired cannot read back: set MORVANE_WIRING); "
    "driving it as wiring common, backlight on high";
const std::string kAt = "display at 0x38, wiring ";
// An MCP23008 answers only at 0x20-0x27.
const std::string kAt20 = "display at 0x20, wiring ";
// An MCP23008 board: its controller cannot be read, so what it shows is not checked.
const std::string kUnchecked =
    "cannot read back (RW not wired): what it shows is not checked (MORVANE_REFRESH=SECONDS "
    "writes it again that often)";

struct DetectionCase {
    const char* name;
    std::string board;               // the module's wiring, a name or a map
    std::optional<bool> boardLevel;  // the level that lights its backlight, over the wiring's
    const char* wiring;              // MORVANE_WIRING; nullptr: unset
    const char* backlight;           // MORVANE_BACKLIGHT; nullptr: unset
    bool showsText;    // false: the bytes are for another wiring, and the text never shows
    std::string line;  // what LCD_Init says after the device; empty: nothing
    std::uint8_t address = 0x38;
};

void PrintTo(const DetectionCase& c, std::ostream* os) {
    *os << c.name;
}

const DetectionCase kCases[] = {
    {"common_detected", "common", {}, nullptr, nullptr, true, ""},
    {"common_named",
     "common",
     {},
     "common",
     nullptr,
     true,
     kAt + "common (MORVANE_WIRING), backlight on high, reads back"},
    {"rs_e_swapped_detected",
     "rs-e-swapped",
     {},
     nullptr,
     nullptr,
     true,
     kAt + "rs-e-swapped, backlight on high, reads back"},
    {"rs_e_swapped_named",
     "rs-e-swapped",
     {},
     "rs-e-swapped",
     nullptr,
     true,
     kAt + "rs-e-swapped (MORVANE_WIRING), backlight on high, reads back"},
    {"data_low_detected",
     "data-low",
     {},
     nullptr,
     nullptr,
     true,
     kAt + "data-low, backlight on low, reads back"},
    {"data_low_named",
     "data-low",
     {},
     "data-low",
     nullptr,
     true,
     kAt + "data-low (MORVANE_WIRING), backlight on low, reads back"},
    {"mcp23008_detected",
     "mcp23008",
     {},
     nullptr,
     nullptr,
     true,
     kAt20 + "mcp23008, backlight on high, " + kUnchecked,
     0x20},
    {"mcp23008_named",
     "mcp23008",
     {},
     "mcp23008",
     nullptr,
     true,
     kAt20 + "mcp23008 (MORVANE_WIRING), backlight on high, " + kUnchecked,
     0x20},
    {"common_backlight_low", "common", false, nullptr, "low", true,
     kAt + "common, backlight on low (MORVANE_BACKLIGHT), reads back"},
    {"data_low_backlight_high", "data-low", true, "data-low", "high", true,
     kAt + "data-low (MORVANE_WIRING), backlight on high (MORVANE_BACKLIGHT), reads back"},
    {"map_named",
     kCustom,
     {},
     kCustom,
     nullptr,
     true,
     kAt + kCustom + " (MORVANE_WIRING), backlight on high, reads back"},
    {"map_detected", kCustom, {}, nullptr, nullptr, false, kUnread},
    {"cannot_read_back", kNoRw, {}, nullptr, nullptr, true, kUnread},
    {"wrong_named",
     "data-low",
     {},
     "common",
     nullptr,
     false,
     kAt + "common (MORVANE_WIRING), backlight on high, but the read-back disagreed: wiring "
           "data-low reads back"},
    // A wiring of another kind of chip would drive its inputs as outputs: refused.
    {"wrong_expander",
     "mcp23008",
     {},
     "common",
     nullptr,
     false,
     "the expander at 0x20 is an MCP23008, but MORVANE_WIRING=common wires a PCF8574: the "
     "display is not driven (the wirings that fit: mcp23008, or a map of its pins GP0-GP7)",
     0x20},
    // The plate's buttons pull GPA0-GPA4 to ground: as outputs a press would short one.
    {"plate_named_common",
     "mcp23017-plate",
     {},
     "common",
     nullptr,
     false,
     "the expander at 0x20 is an MCP23017, but MORVANE_WIRING=common wires a PCF8574: the "
     "display is not driven (the wirings that fit: mcp23017-plate, or a map of its pins "
     "GPA0-GPA7 and GPB0-GPB7)",
     0x20},
    {"wrong_pcf_named_mcp",
     "common",
     {},
     "mcp23008",
     nullptr,
     false,
     "the expander at 0x38 is a PCF8574, but MORVANE_WIRING=mcp23008 wires an MCP23008: the "
     "display is not driven (the wirings that fit: common, rs-e-swapped, data-low, or a map of "
     "its pins P0-P7)"},
};

wire::Board boardOf(const DetectionCase& c) {
    wire::Board board = *wire::parseBoard(c.board).board;
    if (c.boardLevel) {
        board.wiring.backlightActiveHigh = *c.boardLevel;
    }
    return board;
}

class BoardDetection : public ::testing::TestWithParam<DetectionCase> {
protected:
    void TearDown() override { testing_support::leaveTheLibraryIdle(); }

    std::string firstRow(testing_support::VirtualBus& bus) {
        bus.settle();
        std::string row;
        bus.withModule([&](lcd::Module& m) { row = m.controller().rows({16, 2})[0]; });
        return row;
    }

    testing_support::TempDir dir;
    std::string socket = dir.file("lcd.sock");
};

TEST_P(BoardDetection, ShowsTheTextAndSaysWhatWasFound) {
    const DetectionCase& c = GetParam();
    ASSERT_TRUE(wire::parseBoard(c.board).board) << c.board;
    testing_support::VirtualBus bus{socket, c.address, boardOf(c)};
    namespace variables = morvane::variables;
    testing_support::useLibrarySettings({{variables::kDevice, socket.c_str()},
                                         {variables::kWiring, c.wiring},
                                         {variables::kBacklight, c.backlight}});

    // The library works on its own thread: the glass and the line are waited for.
    const testing_support::StderrCapture capture;
    LCD_Init(c.address * 2);
    LCD_Print("Hello");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (c.showsText && firstRow(bus) != "Hello           " &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string expected = c.line.empty() ? "" : "morvane: " + socket + ": " + c.line + "\n";
    EXPECT_EQ(expected.empty() ? capture.text() : capture.once(expected), expected);
    if (c.showsText) {
        EXPECT_EQ(firstRow(bus), "Hello           ");
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_NE(firstRow(bus), "Hello           ");  // as on a real module: never the text
    }
    if (boardOf(c).expander == wire::Expander::mcp23017) {
        std::uint8_t buttons = 0;
        bus.withModule([&](lcd::Module& m) {
            buttons = m.mcp23017().reg(wire::mcp23017::Kind::iodir, wire::mcp23017::Port::a);
        });
        EXPECT_EQ(buttons & 0x1F, 0x1F) << "a button pin made an output";
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardDetection, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DetectionCase>& info) {
                             return info.param.name;
                         });

}  // namespace
